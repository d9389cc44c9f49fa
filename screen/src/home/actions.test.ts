// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PLACEHOLDER_MODS_JOB } from '../store';
import type { ModsJob } from '../texts';
import { HomeActions, checkCallsign, enterPlays, keySkips, nextServerId, pointerSkips, refusalWords, type HomeNav, type HomeStore } from './actions';

describe('checkCallsign', () => {
  it.each([
    ['33 letters', 'a'.repeat(33), { kind: 'error', error: 'TOO_LONG' }],
    ['32 letters', 'a'.repeat(32), { kind: 'set', name: 'a'.repeat(32) }],
    ['32 letters outside the basic plane', '😀'.repeat(32), { kind: 'set', name: '😀'.repeat(32) }],
    ['a double quote', 'Sa"sha', { kind: 'error', error: 'BAD_CHARACTER' }],
    ['a backslash', 'Sa\\sha', { kind: 'error', error: 'BAD_CHARACTER' }],
    ['a control character', 'Sa\u0007sha', { kind: 'error', error: 'BAD_CHARACTER' }],
    ['spaces around', '  Ghost  ', { kind: 'set', name: 'Ghost' }],
    ['all spaces', '    ', { kind: 'clear' }],
  ])('%s', (_name, raw, check) => {
    expect(checkCallsign(raw)).toEqual(check);
  });
});

describe('refusalWords', () => {
  it.each([
    ['the reason line', { why: 'Steam is not running', play: 'Play' }, 'Steam is not running'],
    ['its own label while checking', { why: '', play: 'Checking…' }, 'Checking…'],
    ['its own label without a reason line', { play: 'In game' }, 'In game'],
    ['a blank reason', { why: '  ', play: 'Starting…' }, 'Starting…'],
    ['nothing', {}, ''],
  ])('%s', (_name, tx, words) => {
    expect(refusalWords(tx)).toBe(words);
  });
});

describe('nextServerId', () => {
  const three = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  it.each([
    [three, 'a', 'b'],
    [three, 'c', 'a'],
    [three, null, 'a'],
    [three, 'gone', 'a'],
    [[{ id: 'a' }], 'a', null],
    [[], null, null],
  ])('from %o at %s goes to %s', (servers, selected, next) => {
    expect(nextServerId(servers, selected)).toBe(next);
  });
});

describe('keys and pointer presses', () => {
  function keyOn(tag: string, init: KeyboardEventInit, attrs: Record<string, string> = {}) {
    const el = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
    document.body.append(el);
    const event = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, ...init });
    el.addEventListener('keydown', () => {}, { once: true });
    el.dispatchEvent(event);
    return event;
  }
  const home = { rest: true, home: true };

  it.each([
    ['on the page', 'div', {}, {}, home, true],
    ['in a field', 'input', {}, {}, home, false],
    ['in the language list', 'div', {}, { role: 'listbox' }, home, false],
    ['on the address to open by hand', 'span', {}, { role: 'textbox', tabindex: '0' }, home, false],
    ['on a button', 'button', {}, {}, home, false],
    ['with Shift', 'div', { shiftKey: true }, {}, home, false],
    ['held down', 'div', { repeat: true }, {}, home, false],
    ['during the entry', 'div', {}, {}, { rest: false, home: true }, false],
    ['on another screen', 'div', {}, {}, { rest: true, home: false }, false],
  ])('Enter %s plays: %s', (_name, tag, init, attrs, place, plays) => {
    expect(enterPlays(keyOn(tag, init, attrs), place)).toBe(plays);
  });

  it('skips the entry with any fresh key and with a press outside controls', () => {
    expect(keySkips(new KeyboardEvent('keydown', { key: 'Enter' }), false)).toBe(true);
    expect(keySkips(new KeyboardEvent('keydown', { key: 'a', repeat: true }), false)).toBe(false);
    expect(keySkips(new KeyboardEvent('keydown', { key: 'a' }), true)).toBe(false);
    const div = document.createElement('div');
    const button = document.createElement('button');
    const inner = document.createElement('span');
    button.append(inner);
    document.body.append(div, button);
    const press = (target: Element) => {
      const event = new MouseEvent('pointerdown', { bubbles: true });
      target.dispatchEvent(event);
      return event;
    };
    expect(pointerSkips(press(div), false)).toBe(true);
    expect(pointerSkips(press(inner), false)).toBe(false);
    expect(pointerSkips(press(div), true)).toBe(false);
  });
});

class FakeStore {
  calls: string[] = [];
  modsJob: ModsJob = PLACEHOLDER_MODS_JOB;
  servers = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  server: { id: string } | null = { id: 'c' };
  launchGate: Promise<boolean> = Promise.resolve(true);
  copyResults: (true | string | null)[] = [];
  private op(name: string) {
    return () => {
      this.calls.push(name);
      return Promise.resolve(true);
    };
  }
  launch = () => {
    this.calls.push('launch');
    return this.launchGate;
  };
  downloadMods = this.op('downloadMods');
  installUpdate = this.op('installUpdate');
  startSteam = this.op('startSteam');
  openDownloads = this.op('openDownloads');
  validateGame = this.op('validateGame');
  restartSteam = this.op('restartSteam');
  declineSteamRestart = this.op('declineSteamRestart');
  checkConnection = this.op('checkConnection');
  startSignIn = this.op('startSignIn');
  clearError = () => this.calls.push('clearError');
  setProfileName = (name: string | null) => {
    this.calls.push(`setProfileName:${name}`);
    return Promise.resolve(true);
  };
  selectServer = (id: string) => {
    this.calls.push(`selectServer:${id}`);
    return Promise.resolve(true);
  };
  copyDiagnostics = () => {
    this.calls.push('copyDiagnostics');
    const result = this.copyResults.length > 0 ? this.copyResults.shift()! : true;
    return Promise.resolve(result);
  };
}

function setup() {
  const store = new FakeStore();
  const went: string[] = [];
  const nav: HomeNav = { go: (s) => void went.push(s), openSupport: () => void went.push('support') };
  const shown: (string | null)[] = [];
  const actions = new HomeActions(store as unknown as HomeStore, nav, undefined, (c) => shown.push(c));
  return { store, went, actions, shown };
}

describe('HomeActions', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('sends nothing for a second play press while the launch is in flight', async () => {
    const { store, actions } = setup();
    let settle!: (ok: boolean) => void;
    store.launchGate = new Promise((resolve) => (settle = resolve));
    const first = actions.play(true);
    await actions.play(true);
    expect(store.calls).toEqual(['launch']);
    settle(false);
    await first;
    await actions.play(true);
    expect(store.calls).toEqual(['launch', 'launch']);
  });

  it('does not launch while play is off', async () => {
    const { store, actions } = setup();
    await actions.play(false);
    expect(store.calls).toEqual([]);
  });

  it.each<[string, Partial<ModsJob>, string[]]>([
    ['an idle job', {}, ['downloadMods']],
    ['a running job', { running: true }, []],
    ['Steam starting', { steam_starting: true }, []],
  ])('opens the mods screen for the mods action with %s', async (_name, job, calls) => {
    const { store, went, actions } = setup();
    store.modsJob = { ...PLACEHOLDER_MODS_JOB, ...job };
    await actions.press({ playOn: false, modsAction: true });
    expect(went).toEqual(['mods']);
    expect(store.calls).toEqual(calls);
  });

  it.each([
    ['installUpdate', ['installUpdate'], []],
    ['startSteam', ['startSteam'], []],
    ['openDownloads', ['openDownloads'], []],
    ['validateGame', ['validateGame'], []],
    ['restartSteam', ['restartSteam'], []],
    ['keepSteam', ['declineSteamRestart'], []],
    ['openMods', [], ['mods']],
    ['openSupport', [], ['support']],
  ] as const)('runs the fix %s', async (cmd, calls, went) => {
    const s = setup();
    await s.actions.fix(cmd);
    expect(s.store.calls).toEqual(calls);
    expect(s.went).toEqual(went);
  });

  it('opens the support section and checks the connection for diagnostics', async () => {
    const { store, went, actions } = setup();
    await actions.diagnose();
    expect(went).toEqual(['support']);
    expect(store.calls).toEqual(['checkConnection']);
  });

  it('shows the copy outcome for 4 s, restarted by a later copy', async () => {
    const { store, actions, shown } = setup();
    store.copyResults = [true, 'the report'];
    await actions.fix('copyDiagnostics');
    expect(actions.copied).toBe('copied');
    vi.advanceTimersByTime(3000);
    await actions.fix('copyDiagnostics');
    expect(actions.copied).toBe('failed');
    vi.advanceTimersByTime(3999);
    expect(actions.copied).toBe('failed');
    vi.advanceTimersByTime(1);
    expect(actions.copied).toBeNull();
    expect(shown).toEqual(['copied', 'failed', null]);
  });

  it('shows nothing when the diagnostics could not be fetched', async () => {
    const { store, actions } = setup();
    store.copyResults = [null];
    await actions.fix('copyDiagnostics');
    expect(actions.copied).toBeNull();
  });

  it('changes to the next server, wrapping', async () => {
    const { store, actions } = setup();
    await actions.changeServer();
    expect(store.calls).toEqual(['selectServer:a']);
  });
});
