// The settings screen's staged edits: what the player changed but has not applied yet, how many of
// those count as changes, and Apply, which sends them in a fixed order and stops at the first
// failure. Edits sent before a failure stay applied; the launcher keeps each setting on its own.

import type { EntryMode } from '../../frame/screen_state.svelte';
import { checkCallsign } from '../../home/actions';
import type { Language, ProfileNameError } from '../../texts';

export const SECTIONS = ['general', 'updates', 'profile', 'game', 'support'] as const;
export type Section = (typeof SECTIONS)[number];

export interface EditValues {
  language: Language | null;
  callsign: string;
  autoUpdate: boolean;
  autoRestartSteam: boolean;
  autoDownloadMods: boolean;
  ruRelay: boolean;
  vpnBypass: boolean;
  light: boolean;
  entry: EntryMode;
}

export type EditKey = keyof EditValues;

// The edits the launcher applies, in the order Apply sends them.
export const SENT_EDITS = [
  'language',
  'callsign',
  'autoUpdate',
  'autoRestartSteam',
  'autoDownloadMods',
  'ruRelay',
  'vpnBypass',
] as const satisfies readonly EditKey[];
export type SentEdit = (typeof SENT_EDITS)[number];

const ALL_EDITS: readonly EditKey[] = [...SENT_EDITS, 'light', 'entry'];

export interface EditPorts {
  // The values in force now: the launcher's settings, the still map, the stored entry mode.
  current(): EditValues;
  // Each resolves true when the launcher took the value.
  send: { [K in SentEdit]: (value: EditValues[K]) => Promise<boolean> };
  setLight(on: boolean): void;
  writeEntry(mode: EntryMode): void;
  // After the language was applied: the screen shows it (null: the system's).
  languageApplied(language: Language | null): void;
  faultText(fault: ProfileNameError): string;
  // The store's command error, as shown.
  commandError(): string | null;
  clearError(): void;
  openSection(section: Section): void;
  // Apply is done: the open section's navigation entry takes the focus.
  settled(): void;
}

// What `set_profile_name` receives for a typed callsign: blank clears it.
export function callsignToSend(typed: string): string | null {
  const check = checkCallsign(typed);
  return check.kind === 'set' ? check.name : null;
}

export class SettingsEdits {
  staged: Partial<EditValues> = $state.raw({});
  callsignError: string | null = $state(null);
  applying = $state(false);
  readonly #ports: EditPorts;

  constructor(ports: EditPorts) {
    this.#ports = ports;
  }

  has(key: EditKey): boolean {
    return Object.prototype.hasOwnProperty.call(this.staged, key);
  }

  // What the control shows: the staged value, else the current one.
  value<K extends EditKey>(key: K): EditValues[K] {
    return this.has(key) ? (this.staged[key] as EditValues[K]) : this.#ports.current()[key];
  }

  // A staged value counts while it differs from the current one; the entry mode only while the
  // map moves.
  counts(key: EditKey): boolean {
    if (!this.has(key)) return false;
    if (key === 'entry' && this.value('light')) return false;
    return this.staged[key] !== this.#ports.current()[key];
  }

  get count(): number {
    return ALL_EDITS.filter((key) => this.counts(key)).length;
  }

  stage<K extends EditKey>(key: K, value: EditValues[K]): void {
    this.staged = { ...this.staged, [key]: value };
    if (key === 'callsign') this.callsignError = null;
  }

  #drop(key: EditKey): void {
    if (!this.has(key)) return;
    const next = { ...this.staged };
    delete next[key];
    this.staged = next;
  }

  cancel(): void {
    this.staged = {};
    this.callsignError = null;
    this.#ports.clearError();
  }

  async apply(): Promise<void> {
    if (this.applying) return;
    const ports = this.#ports;
    if (this.counts('callsign')) {
      const check = checkCallsign(this.staged.callsign ?? '');
      if (check.kind === 'error') {
        this.callsignError = ports.faultText(check.error);
        ports.openSection('profile');
        return;
      }
    }
    this.applying = true;
    try {
      for (const key of SENT_EDITS) {
        if (!this.counts(key)) continue;
        if (!(await this.#send(key))) {
          if (key === 'callsign') {
            this.callsignError = ports.commandError();
            ports.openSection('profile');
          }
          return;
        }
      }
      if (this.counts('light')) {
        ports.setLight(this.staged.light === true);
        this.#drop('light');
      }
      const entry = this.staged.entry;
      if (entry !== undefined && !this.value('light')) {
        ports.writeEntry(entry);
        this.#drop('entry');
      }
      this.staged = {};
      this.callsignError = null;
      ports.clearError();
      ports.settled();
    } finally {
      this.applying = false;
    }
  }

  async #send(key: SentEdit): Promise<boolean> {
    const send = this.#ports.send;
    let ok: boolean;
    switch (key) {
      case 'language': {
        const language = this.value('language');
        ok = await send.language(language);
        if (ok) this.#ports.languageApplied(language);
        break;
      }
      case 'callsign':
        ok = await send.callsign(this.value('callsign'));
        break;
      default:
        ok = await send[key](this.value(key));
    }
    if (ok) this.#drop(key);
    return ok;
  }
}
