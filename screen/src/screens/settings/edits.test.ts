import { describe, expect, it } from 'vitest';
import type { Language } from '../../texts';
import {
  SENT_EDITS,
  SettingsEdits,
  callsignToSend,
  type EditPorts,
  type EditValues,
  type SentEdit,
  type Section,
} from './edits.svelte';

const BASE: EditValues = {
  language: null,
  callsign: 'Survivor',
  autoUpdate: false,
  autoRestartSteam: false,
  autoDownloadMods: true,
  ruRelay: false,
  vpnBypass: false,
  light: false,
  entry: 'short',
};

// Ports that record every step, with the launcher's settings taking each sent value as it would.
function harness(fail: Partial<Record<SentEdit, string>> = {}) {
  const current: EditValues = { ...BASE };
  const log: string[] = [];
  let error: string | null = null;
  const opened: Section[] = [];
  const sender =
    <K extends SentEdit>(key: K, take: (value: EditValues[K]) => void) =>
    async (value: EditValues[K]) => {
      log.push(`${key}=${JSON.stringify(value)}`);
      error = null;
      if (fail[key] !== undefined) {
        error = fail[key]!;
        return false;
      }
      take(value);
      return true;
    };
  const ports: EditPorts = {
    current: () => ({ ...current }),
    send: {
      language: sender('language', (v) => (current.language = v)),
      callsign: sender('callsign', (v) => (current.callsign = callsignToSend(v) ?? '')),
      autoUpdate: sender('autoUpdate', (v) => (current.autoUpdate = v)),
      autoRestartSteam: sender('autoRestartSteam', (v) => (current.autoRestartSteam = v)),
      autoDownloadMods: sender('autoDownloadMods', (v) => (current.autoDownloadMods = v)),
      ruRelay: sender('ruRelay', (v) => (current.ruRelay = v)),
      vpnBypass: sender('vpnBypass', (v) => (current.vpnBypass = v)),
    },
    setLight: (on) => {
      log.push(`light=${on}`);
      current.light = on;
    },
    writeEntry: (mode) => {
      log.push(`entry=${mode}`);
      current.entry = mode;
    },
    languageApplied: (language: Language | null) => log.push(`shown=${language}`),
    faultText: (fault) => `fault ${fault}`,
    commandError: () => error,
    clearError: () => {
      error = null;
    },
    openSection: (section) => opened.push(section),
    settled: () => log.push('settled'),
  };
  const edits = new SettingsEdits(ports);
  return { edits, current, log, opened, error: () => error };
}

describe('what counts as a change', () => {
  it.each([
    ['a switch set to a new value', (e: SettingsEdits) => e.stage('autoUpdate', true), 1],
    ['a switch set back to the current value', (e: SettingsEdits) => e.stage('autoUpdate', false), 0],
    [
      'a switch changed and changed back',
      (e: SettingsEdits) => {
        e.stage('ruRelay', true);
        e.stage('ruRelay', false);
      },
      0,
    ],
    ['the system default chosen when it is already the choice', (e: SettingsEdits) => e.stage('language', null), 0],
    ['a language chosen', (e: SettingsEdits) => e.stage('language', 'de'), 1],
    ['the callsign typed as it is', (e: SettingsEdits) => e.stage('callsign', 'Survivor'), 0],
    // The callsign compares as typed: trailing spaces are a change.
    ['the callsign with a trailing space', (e: SettingsEdits) => e.stage('callsign', 'Survivor '), 1],
    ['an entry mode', (e: SettingsEdits) => e.stage('entry', 'off'), 1],
    [
      'an entry mode while the still map is staged on',
      (e: SettingsEdits) => {
        e.stage('entry', 'off');
        e.stage('light', true);
      },
      1,
    ],
    [
      'every edit at once',
      (e: SettingsEdits) => {
        e.stage('language', 'ru');
        e.stage('callsign', 'Ghost');
        e.stage('autoUpdate', true);
        e.stage('autoRestartSteam', true);
        e.stage('autoDownloadMods', false);
        e.stage('ruRelay', true);
        e.stage('vpnBypass', true);
        e.stage('entry', 'full');
      },
      8,
    ],
  ])('%s', (_name, act, count) => {
    const { edits } = harness();
    act(edits);
    expect(edits.count).toBe(count);
  });

  it('turning the still map on drops the entry change from the count and its value from the control', () => {
    const { edits } = harness();
    edits.stage('entry', 'full');
    expect(edits.count).toBe(1);
    edits.stage('light', true);
    expect(edits.counts('entry')).toBe(false);
    expect(edits.counts('light')).toBe(true);
    expect(edits.count).toBe(1);
  });

  it('a staged value stops counting once the launcher reports the same value', () => {
    const { edits, current } = harness();
    edits.stage('vpnBypass', true);
    expect(edits.count).toBe(1);
    current.vpnBypass = true;
    expect(edits.count).toBe(0);
  });

  it('the control shows the staged value, else the current one', () => {
    const { edits } = harness();
    expect(edits.value('autoDownloadMods')).toBe(true);
    edits.stage('autoDownloadMods', false);
    expect(edits.value('autoDownloadMods')).toBe(false);
  });
});

describe('Apply', () => {
  it('sends the counted edits in their fixed order, then the still map and the entry', async () => {
    const { edits, log } = harness();
    edits.stage('vpnBypass', true);
    edits.stage('entry', 'off');
    edits.stage('autoUpdate', true);
    edits.stage('language', 'pl');
    edits.stage('autoDownloadMods', true); // the current value: not sent
    edits.stage('callsign', '  Ghost  ');
    await edits.apply();
    expect(log).toEqual([
      'language="pl"',
      'shown=pl',
      'callsign="  Ghost  "',
      'autoUpdate=true',
      'vpnBypass=true',
      'entry=off',
      'settled',
    ]);
    expect(edits.staged).toEqual({});
    expect(edits.count).toBe(0);
  });

  it('the still map turned on is switched and the staged entry mode is not written', async () => {
    const { edits, log } = harness();
    edits.stage('entry', 'full');
    edits.stage('light', true);
    await edits.apply();
    expect(log).toEqual(['light=true', 'settled']);
    expect(edits.staged).toEqual({});
  });

  it('a failing language stops Apply: nothing else is sent, both edits stay staged, the error stays', async () => {
    const { edits, log, error } = harness({ language: 'could not save the settings' });
    edits.stage('language', 'de');
    edits.stage('vpnBypass', true);
    edits.stage('light', true);
    await edits.apply();
    expect(log).toEqual(['language="de"']);
    expect(edits.staged).toEqual({ language: 'de', vpnBypass: true, light: true });
    expect(edits.count).toBe(3);
    expect(error()).toBe('could not save the settings');
    expect(edits.applying).toBe(false);
  });

  // Edits before the failure stay applied: each setting is saved on its own.
  it.each(SENT_EDITS.slice(1).map((key, i) => [key, SENT_EDITS.slice(0, i + 1)] as const))(
    'a failure at %s keeps the edits before it applied and the rest staged',
    async (failing, before) => {
      const { edits, log } = harness({ [failing]: 'refused' });
      const staged: Partial<EditValues> = {
        language: 'cs',
        callsign: 'Ghost',
        autoUpdate: true,
        autoRestartSteam: true,
        autoDownloadMods: false,
        ruRelay: true,
        vpnBypass: true,
      };
      for (const [key, value] of Object.entries(staged)) edits.stage(key as SentEdit, value as never);
      await edits.apply();
      expect(log.filter((l) => !l.startsWith('shown')).map((l) => l.split('=')[0])).toEqual([...before, failing]);
      expect(Object.keys(edits.staged)).toEqual(SENT_EDITS.slice(before.length));
    },
  );

  it.each([
    ['33 code points', 'x'.repeat(33), 'fault TOO_LONG'],
    ['33 letters outside the basic plane', '𝔸'.repeat(33), 'fault TOO_LONG'],
    ['a double quote', 'Ghost"', 'fault BAD_CHARACTER'],
    ['a backslash', 'Gh\\ost', 'fault BAD_CHARACTER'],
    ['a control character', 'Gh\u0007ost', 'fault BAD_CHARACTER'],
  ])('a callsign of %s is refused before anything is sent', async (_name, typed, text) => {
    const { edits, log, opened } = harness();
    edits.stage('language', 'de');
    edits.stage('callsign', typed);
    await edits.apply();
    expect(log).toEqual([]);
    expect(edits.callsignError).toBe(text);
    expect(opened).toEqual(['profile']);
    expect(edits.count).toBe(2);
    expect(edits.applying).toBe(false);
  });

  it.each([
    ['32 code points', 'x'.repeat(32), 'x'.repeat(32)],
    ['32 letters outside the basic plane', '𝔸'.repeat(32), '𝔸'.repeat(32)],
    ['padded', '  Ghost ', 'Ghost'],
    ['blank (clears it)', '   ', null],
    ['empty (clears it)', '', null],
  ])('a callsign of %s is sent trimmed', async (_name, typed, sent) => {
    const { edits, current } = harness();
    edits.stage('callsign', typed);
    await edits.apply();
    expect(edits.callsignError).toBeNull();
    expect(current.callsign).toBe(sent ?? '');
    expect(callsignToSend(typed)).toBe(sent);
  });

  it('a callsign the launcher refuses shows its error under the field and opens the profile', async () => {
    const { edits, opened } = harness({ callsign: 'The callsign is empty' });
    edits.stage('callsign', 'Ghost');
    edits.stage('autoUpdate', true);
    await edits.apply();
    expect(edits.callsignError).toBe('The callsign is empty');
    expect(opened).toEqual(['profile']);
    expect(edits.staged).toEqual({ callsign: 'Ghost', autoUpdate: true });
  });

  it('typing clears the callsign error; Cancel drops every staged value', async () => {
    const { edits } = harness();
    edits.stage('callsign', 'x'.repeat(40));
    await edits.apply();
    expect(edits.callsignError).not.toBeNull();
    edits.stage('callsign', 'Ghost');
    expect(edits.callsignError).toBeNull();
    edits.stage('ruRelay', true);
    edits.cancel();
    expect(edits.staged).toEqual({});
    expect(edits.count).toBe(0);
  });

  it('a second Apply while one runs sends nothing', async () => {
    const { edits, log } = harness();
    edits.stage('autoUpdate', true);
    const first = edits.apply();
    expect(edits.applying).toBe(true);
    await edits.apply();
    await first;
    expect(log.filter((l) => l.startsWith('autoUpdate'))).toHaveLength(1);
  });
});
