// What the user can do on the home view: play, fetch the mods, run the offered fix, set the
// callsign and change the server. Everything goes through the launcher store or the navigation.

import type { ProfileNameError } from '../texts';
import type { Screen } from '../frame/query';
import type { LauncherStore } from '../store';
import type { Copied, FixCommand } from './home_view';

export interface HomeNav {
  go(screen: Screen): Promise<void> | void;
  openSupport(): Promise<void> | void;
}

// The store operations the home view sends.
export type HomeStore = Pick<
  LauncherStore,
  | 'launch'
  | 'downloadMods'
  | 'installUpdate'
  | 'startSteam'
  | 'openDownloads'
  | 'validateGame'
  | 'restartSteam'
  | 'declineSteamRestart'
  | 'copyDiagnostics'
  | 'checkConnection'
  | 'setProfileName'
  | 'selectServer'
  | 'clearError'
  | 'startSignIn'
  | 'modsJob'
  | 'servers'
  | 'server'
>;

export const CALLSIGN_MAX = 32;

export type CallsignCheck =
  | { kind: 'clear' }
  | { kind: 'set'; name: string }
  | { kind: 'error'; error: Exclude<ProfileNameError, 'EMPTY'> };

// The value is trimmed; a blank one clears the callsign without further checks.
export function checkCallsign(raw: string): CallsignCheck {
  const name = raw.trim();
  if (name === '') return { kind: 'clear' };
  if ([...name].length > CALLSIGN_MAX) return { kind: 'error', error: 'TOO_LONG' };
  // Quotes and backslashes would break the game's command line and profile file.
  if (/[\p{Cc}"\\]/u.test(name)) return { kind: 'error', error: 'BAD_CHARACTER' };
  return { kind: 'set', name };
}

// The server after the selected one in list order, wrapping; the first when none is selected.
export function nextServerId(servers: readonly { id: string }[], selected: string | null): string | null {
  if (servers.length < 2) return null;
  const at = servers.findIndex((s) => s.id === selected);
  return servers[(at + 1) % servers.length]!.id;
}

// What a press of the play button says while it can neither play nor fetch the mods: the reason
// line when there is one, else its own label (checking, starting, in game).
export function refusalWords(tx: { why?: string; play?: string }): string {
  const why = (tx.why ?? '').trim();
  return why !== '' ? why : (tx.play ?? '').trim();
}

// Controls whose own Enter and clicks belong to them.
const OWN_ENTER =
  'button, a, input, select, textarea, label, [role="listbox"], [role="option"], [role="textbox"], option';
const OWN_POINTER = 'button, a, input, select, textarea';

function inside(target: EventTarget | null, selector: string): boolean {
  return target instanceof Element && target.closest(selector) !== null;
}

export interface EnterPlace {
  rest: boolean;
  home: boolean;
}

export function enterPlays(event: KeyboardEvent, place: EnterPlace): boolean {
  if (event.key !== 'Enter' || event.repeat) return false;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  if (!place.rest || !place.home) return false;
  return !inside(event.target, OWN_ENTER);
}

export function keySkips(event: KeyboardEvent, rest: boolean): boolean {
  return !rest && !event.repeat;
}

export function pointerSkips(event: PointerEvent | MouseEvent, rest: boolean): boolean {
  return !rest && !inside(event.target, OWN_POINTER);
}

export interface Timers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const browserTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export const COPIED_MS = 4000;

// The fixes that are one store operation each.
const FIX_OPERATIONS = {
  installUpdate: 'installUpdate',
  startSteam: 'startSteam',
  openDownloads: 'openDownloads',
  validateGame: 'validateGame',
  restartSteam: 'restartSteam',
  keepSteam: 'declineSteamRestart',
} as const satisfies Record<Exclude<FixCommand, 'copyDiagnostics' | 'openMods' | 'openSupport'>, keyof HomeStore>;

// The home's own actions with the little state they keep between presses.
export class HomeActions {
  private inFlight = false;
  copied: Copied = null;
  private copiedTimer: unknown = null;
  // The fix button had the focus when a Steam restart was asked for.
  restartFocus = false;

  constructor(
    private readonly store: HomeStore,
    private readonly nav: HomeNav,
    private readonly timers: Timers = browserTimers,
    private readonly onCopied: (copied: Copied) => void = () => {},
  ) {}

  get launching(): boolean {
    return this.inFlight;
  }

  // Starts the game when it can; a second press while a launch is in flight does nothing.
  async play(playOn: boolean): Promise<void> {
    if (!playOn || this.inFlight) return;
    this.inFlight = true;
    try {
      await this.store.launch();
    } finally {
      this.inFlight = false;
    }
  }

  async press(flags: { playOn: boolean; modsAction: boolean }): Promise<void> {
    if (!flags.modsAction) return this.play(flags.playOn);
    void this.nav.go('mods');
    const job = this.store.modsJob;
    if (!job.running && !job.steam_starting) await this.store.downloadMods();
  }

  async fix(cmd: FixCommand, focusInFix = false): Promise<void> {
    if (cmd === 'copyDiagnostics') return this.copy();
    if (cmd === 'openMods') return this.nav.go('mods');
    if (cmd === 'openSupport') return this.nav.openSupport();
    if (cmd === 'restartSteam') this.restartFocus = focusInFix;
    await this.store[FIX_OPERATIONS[cmd]]();
  }

  async diagnose(): Promise<void> {
    void this.nav.openSupport();
    await this.store.checkConnection();
  }

  private async copy(): Promise<void> {
    const result = await this.store.copyDiagnostics();
    this.setCopied(result === true ? 'copied' : result === null ? null : 'failed');
  }

  private setCopied(copied: Copied): void {
    if (this.copiedTimer !== null) this.timers.clear(this.copiedTimer);
    this.copiedTimer = null;
    this.copied = copied;
    this.onCopied(copied);
    if (copied !== null) {
      this.copiedTimer = this.timers.set(() => {
        this.copiedTimer = null;
        this.copied = null;
        this.onCopied(null);
      }, COPIED_MS);
    }
  }

  async changeServer(): Promise<void> {
    const next = nextServerId(this.store.servers, this.store.server?.id ?? null);
    if (next !== null) await this.store.selectServer(next);
  }
}
