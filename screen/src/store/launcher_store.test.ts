// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bridge } from '../bridge/bridge';
import type { EventHandler } from '../bridge/page_interface';
import {
  HOME_TEXTS,
  LANGUAGES,
  logPlace,
  noticeText,
  PAGE_TEXTS,
  TEXTS,
  type ModsJobItem,
  type Problem,
  type Texts,
} from '../texts';
import {
  modFixture,
  modsJobFixture,
  readinessFixture,
  serverFixture,
  settingsFixture,
  snapshotFixture,
} from '../../test/support/snapshot_fixtures';
import facts from './launcher_facts.json';
import { LauncherStore, SIGN_IN_WAIT_MINUTES, signInNote } from './launcher_store.svelte';
import { PLACEHOLDER_LAUNCHER } from './placeholders';
import type { SignIn, Snapshot } from './snapshot';
import type { StoreDeps } from './store_deps';
import type { ClockRebase } from './world_clock';

interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

// A launcher that records every call and answers each command as the test says: a fixed answer,
// a failure, or a promise the test settles later.
class FakeBridge implements Bridge {
  calls: Call[] = [];
  handlers = new Map<string, EventHandler<unknown>>();
  answers = new Map<string, (args: Record<string, unknown>) => Promise<unknown>>();
  listenResult: Promise<void> = Promise.resolve();
  pending = new Map<string, Pending>();

  invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const answer = this.answers.get(cmd);
    return (answer ? answer(args) : Promise.resolve(null)) as Promise<T>;
  }

  listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
    this.calls.push({ cmd: `listen:${event}`, args: {} });
    return this.listenResult.then(() => {
      this.handlers.set(event, handler as EventHandler<unknown>);
      return () => this.handlers.delete(event);
    });
  }

  answer(cmd: string, value: unknown) {
    this.answers.set(cmd, () => Promise.resolve(value));
  }
  refuse(cmd: string, error: unknown) {
    this.answers.set(cmd, () => Promise.reject(error));
  }
  hold(cmd: string) {
    this.answers.set(
      cmd,
      () => new Promise((resolve, reject) => this.pending.set(cmd, { resolve, reject })),
    );
  }
  emit(event: string, payload: unknown) {
    this.handlers.get(event)?.({ event, payload });
  }
  names(): string[] {
    return this.calls.map((c) => c.cmd);
  }
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

let stores: LauncherStore[] = [];
let clock = 1_000_000;
let bridge: FakeBridge;

function makeStore(deps: Partial<StoreDeps> = {}) {
  const store = new LauncherStore({
    bridge,
    now: () => clock,
    preferredLanguages: () => ['de-AT'],
    ...deps,
  });
  stores.push(store);
  return store;
}

beforeEach(() => {
  bridge = new FakeBridge();
  clock = 1_000_000;
});

afterEach(() => {
  for (const s of stores) s.dispose();
  stores = [];
  vi.restoreAllMocks();
});

describe('receiving snapshots', () => {
  it.each([
    ['lower', 4, 5],
    ['equal', 5, 5],
    ['higher', 6, 6],
  ])('a %s seq', (_name, seq, held) => {
    const store = makeStore();
    store.receive(snapshotFixture(5));
    store.receive(snapshotFixture(seq, { queue: 9 }));
    expect(store.snapshot?.seq).toBe(held);
  });

  it('keeps the event that came before the older get_snapshot answer', async () => {
    bridge.hold('get_snapshot');
    const store = makeStore();
    const connected = store.connect();
    await settle();
    bridge.emit('snapshot', snapshotFixture(6));
    bridge.pending.get('get_snapshot')?.resolve(snapshotFixture(5));
    await connected;
    expect(store.snapshot?.seq).toBe(6);
  });

  it('takes an event newer than the get_snapshot answer', async () => {
    bridge.answer('get_snapshot', snapshotFixture(5));
    const store = makeStore();
    await store.connect();
    bridge.emit('snapshot', snapshotFixture(6));
    expect(store.snapshot?.seq).toBe(6);
  });

  it('marks the restart warning when it turns on, keeps the mark, and drops it when off', () => {
    const store = makeStore();
    store.receive(snapshotFixture(1));
    expect(store.restartWarningAt).toBe(0);
    store.receive(snapshotFixture(2, { steam_restart_warning: true }));
    expect(store.restartWarningAt).toBe(1_000_000);
    clock += 4_000;
    store.receive(snapshotFixture(3, { steam_restart_warning: true }));
    expect(store.restartWarningAt).toBe(1_000_000);
    store.receive(snapshotFixture(4, { steam_restart_warning: false }));
    expect(store.restartWarningAt).toBe(0);
  });

  it('tells the failure sentences where the log is, as each snapshot says', () => {
    const store = makeStore();
    const file = '/tmp/kovra-launcher.4242.0.log';
    const launcher = (log_elsewhere: string | null, log_lost: boolean) => ({
      launcher: { ...PLACEHOLDER_LAUNCHER, log_elsewhere, log_lost },
    });
    store.receive(snapshotFixture(1, launcher(file, false)));
    expect({ ...logPlace }).toEqual({ elsewhere: file, lost: false });
    store.receive(snapshotFixture(2, launcher(null, true)));
    expect({ ...logPlace }).toEqual({ elsewhere: null, lost: true });
    store.receive(snapshotFixture(3, launcher(null, false)));
    expect({ ...logPlace }).toEqual({ elsewhere: null, lost: false });
  });

  it('marks a warning that is already on in the first snapshot', () => {
    const store = makeStore();
    store.receive(snapshotFixture(1, { steam_restart_warning: true }));
    expect(store.restartWarningAt).toBe(1_000_000);
  });

  it('keeps known sizes while the job runs and forgets them when it stops', () => {
    const item = (id: string, downloaded: number, total: number): ModsJobItem => ({
      id,
      phase: 'DOWNLOADING',
      downloaded,
      total,
    });
    const store = makeStore();
    const running = (items: ModsJobItem[]) => modsJobFixture({ running: true, items });
    store.receive(snapshotFixture(1, { mods_job: running([item('1', 300, 200), item('2', 0, 0)]) }));
    expect([...store.knownSizes]).toEqual([['1', { got: 200, total: 200 }]]);
    store.receive(snapshotFixture(2, { mods_job: running([item('1', 0, 0), item('2', 5, 10)]) }));
    expect(Object.fromEntries(store.knownSizes)).toEqual({
      '1': { got: 200, total: 200 },
      '2': { got: 5, total: 10 },
    });
    store.receive(snapshotFixture(3, { mods_job: modsJobFixture({ running: false }) }));
    expect(store.knownSizes.size).toBe(0);
    store.receive(snapshotFixture(4, { mods_job: running([item('3', 1, 2)]) }));
    store.receive(snapshotFixture(5, { mods_job: null }));
    expect(store.knownSizes.size).toBe(0);
  });

  describe('re-basing the world clock', () => {
    const rebase = vi.fn<ClockRebase>((_previous, worldTime, now) =>
      worldTime
        ? {
            minute: worldTime.minute,
            daySpeed: 1,
            nightSpeed: 1,
            at: now,
            sent: worldTime.minute,
          }
        : null,
    );
    beforeEach(() => rebase.mockClear());

    const withServer = (seq: number, server: ReturnType<typeof serverFixture> | null, id = 'alpha') =>
      snapshotFixture(seq, {
        settings: settingsFixture({ server_id: id }),
        readiness: readinessFixture({ server_id: id, server }),
      });

    it('starts from nothing on the first answer and carries the clock on the same server', () => {
      const store = makeStore({ rebaseClock: rebase });
      store.receive(withServer(1, serverFixture()));
      expect(rebase).toHaveBeenLastCalledWith(null, serverFixture().world_time, 1_000_000);
      expect(store.answeredAt).toBe(1_000_000);
      const first = store.clock;
      clock += 20_000;
      store.receive(withServer(2, serverFixture({ players: 13 })));
      expect(rebase).toHaveBeenLastCalledWith(first, serverFixture().world_time, 1_020_000);
      expect(store.answeredAt).toBe(1_020_000);
    });

    it('leaves the clock and the answer time alone while the answer is unchanged', () => {
      const store = makeStore({ rebaseClock: rebase });
      store.receive(withServer(1, serverFixture()));
      const first = store.clock;
      clock += 20_000;
      store.receive(withServer(2, serverFixture()));
      expect(rebase).toHaveBeenCalledTimes(1);
      expect(store.clock).toBe(first);
      expect(store.answeredAt).toBe(1_000_000);
    });

    it('starts afresh when another server is selected', () => {
      const store = makeStore({ rebaseClock: rebase });
      store.receive(withServer(1, serverFixture()));
      store.receive(withServer(2, serverFixture({ name: 'Beta' }), 'beta'));
      expect(rebase).toHaveBeenLastCalledWith(null, serverFixture().world_time, 1_000_000);
    });

    it('clears the clock when the server no longer answers', () => {
      const store = makeStore({ rebaseClock: rebase });
      store.receive(withServer(1, serverFixture()));
      store.receive(withServer(2, null));
      expect(store.clock).toBeNull();
      expect(store.answeredAt).toBe(1_000_000);
    });

    it('holds no clock when the answer carries no world time', () => {
      const store = makeStore({ rebaseClock: rebase });
      store.receive(withServer(1, serverFixture({ world_time: null })));
      expect(rebase).toHaveBeenLastCalledWith(null, null, 1_000_000);
      expect(store.clock).toBeNull();
    });
  });
});

describe('while the page is hidden', () => {
  // A page the test hides and shows.
  function visibility() {
    const v = {
      hidden: false,
      shown: [] as (() => void)[],
      show() {
        v.hidden = false;
        for (const f of v.shown) f();
      },
    };
    return {
      v,
      deps: {
        visibility: {
          hidden: () => v.hidden,
          onShown: (f: () => void) => {
            v.shown.push(f);
            return () => v.shown.splice(v.shown.indexOf(f), 1);
          },
        },
      },
    };
  }
  const running = (id: string, downloaded: number, total: number) =>
    modsJobFixture({ running: true, items: [{ id, phase: 'DOWNLOADING', downloaded, total }] });

  it('leaves the views alone and shows the newest in one step, as noted when each arrived', async () => {
    const { v, deps } = visibility();
    const rebase = vi.fn<ClockRebase>((_previous, worldTime, now) =>
      worldTime ? { minute: worldTime.minute, daySpeed: 1, nightSpeed: 1, at: now, sent: 0 } : null,
    );
    bridge.answer('get_snapshot', snapshotFixture(1));
    const store = makeStore({ ...deps, rebaseClock: rebase });
    await store.connect();
    const answered = store.answeredAt;
    v.hidden = true;

    clock = 2_000_000;
    bridge.emit(
      'snapshot',
      snapshotFixture(2, {
        steam_restart_warning: true,
        mods_job: running('a', 5, 10),
        readiness: readinessFixture({ server: serverFixture({ players: 13 }) }),
      }),
    );
    clock = 2_004_000;
    bridge.emit(
      'snapshot',
      snapshotFixture(3, {
        steam_restart_warning: true,
        mods_job: running('b', 1, 4),
        readiness: readinessFixture({ server: serverFixture({ players: 13 }) }),
      }),
    );
    expect(store.snapshot?.seq).toBe(1);
    expect(store.restartWarningAt).toBe(0);
    expect(store.knownSizes.size).toBe(0);
    expect(store.answeredAt).toBe(answered);

    clock = 2_600_000;
    v.show();
    expect(store.snapshot?.seq).toBe(3);
    // The warning counts down from when it came, the server answered when its answer came.
    expect(store.restartWarningAt).toBe(2_000_000);
    expect(store.answeredAt).toBe(2_000_000);
    expect(store.clock?.at).toBe(2_000_000);
    expect(Object.fromEntries(store.knownSizes)).toEqual({ a: { got: 5, total: 10 }, b: { got: 1, total: 4 } });
    // Shown ever after until hidden again.
    bridge.emit('snapshot', snapshotFixture(4));
    expect(store.snapshot?.seq).toBe(4);
  });

  it('takes the first snapshot at once, and an older one never replaces an unseen one', async () => {
    const { v, deps } = visibility();
    v.hidden = true;
    bridge.answer('get_snapshot', snapshotFixture(5));
    const store = makeStore(deps);
    await store.connect();
    expect(store.snapshot?.seq).toBe(5);
    bridge.emit('snapshot', snapshotFixture(7));
    bridge.emit('snapshot', snapshotFixture(6));
    v.show();
    expect(store.snapshot?.seq).toBe(7);
  });

  it('stops following the page once disposed', async () => {
    const { v, deps } = visibility();
    const store = makeStore(deps);
    await store.connect();
    expect(v.shown).toHaveLength(1);
    store.dispose();
    expect(v.shown).toHaveLength(0);
  });
});

describe('modsPercent', () => {
  const item = (id: string, phase: ModsJobItem['phase'], downloaded: number, total: number) => ({
    id,
    phase,
    downloaded,
    total,
  });
  it.each<[string, ModsJobItem[], number | null]>([
    ['one done without a size and one at 50 of 200', [item('1', 'DONE', 0, 0), item('2', 'DOWNLOADING', 50, 200)], 25],
    ['one still subscribing without a size', [item('1', 'SUBSCRIBING', 0, 0)], null],
    ['only failed items', [item('1', 'FAILED', 10, 20)], null],
    ['a failed item beside one at half', [item('1', 'FAILED', 0, 0), item('2', 'DOWNLOADING', 5, 10)], 50],
    ['a done item counted whole', [item('1', 'DONE', 3, 10), item('2', 'QUEUED', 0, 10)], 50],
    ['more downloaded than the total', [item('1', 'DOWNLOADING', 300, 200)], 100],
    ['no items', [], null],
  ])('%s', (_name, items, percent) => {
    const store = makeStore();
    store.receive(snapshotFixture(1, { mods_job: modsJobFixture({ running: true, items }) }));
    expect(store.modsPercent).toBe(percent);
  });

  it('counts an item whose total fell to 0 with its last known size', () => {
    const store = makeStore();
    const job = (downloaded: number, total: number) =>
      modsJobFixture({ running: true, items: [item('1', 'INSTALLING', downloaded, total), item('2', 'DOWNLOADING', 0, 100)] });
    store.receive(snapshotFixture(1, { mods_job: job(100, 100) }));
    store.receive(snapshotFixture(2, { mods_job: job(0, 0) }));
    expect(store.modsPercent).toBe(50);
  });

  it('is unknown without a snapshot', () => {
    expect(makeStore().modsPercent).toBeNull();
  });
});

describe('modsBy', () => {
  const ready = (over: Partial<Snapshot> & { mods?: ReturnType<typeof modFixture>[] } = {}) => {
    const { mods = [modFixture('1', 'READY')], ...rest } = over;
    return snapshotFixture(1, { readiness: readinessFixture({ mods }), ...rest });
  };
  it.each<[string, Snapshot, string]>([
    ['auto download off with every mod ready', ready({ settings: settingsFixture({ auto_download_mods: false }) }), 'ASK'],
    [
      'a rejected passport whatever the settings',
      snapshotFixture(1, {
        settings: settingsFixture({ auto_download_mods: false }),
        readiness: readinessFixture({ passport: { kind: 'REJECTED', error: { code: 'BAD_SIGNATURE' } } }),
      }),
      'UNSIGNED',
    ],
    ['no passport', snapshotFixture(1, { readiness: readinessFixture({ passport: { kind: 'NONE' } }) }), 'UNSIGNED'],
    [
      'a missing mod without consent',
      ready({ settings: settingsFixture({ mods_consent: false }), mods: [modFixture('1', 'MISSING')] }),
      'ASK',
    ],
    ['a missing mod with consent', ready({ mods: [modFixture('1', 'MISSING')] }), 'LAUNCHER'],
    ['a pending update', ready({ mods: [modFixture('1', 'READY'), modFixture('2', 'UPDATE_PENDING')] }), 'LAUNCHER'],
    ['an unknown mod', ready({ mods: [modFixture('1', 'UNKNOWN')] }), 'LAUNCHER'],
    ['only a version mismatch', ready({ mods: [modFixture('1', 'MISMATCH')] }), 'MISMATCH'],
  ])('%s', (_name, snapshot, by) => {
    const store = makeStore();
    store.receive(snapshot);
    expect(store.modsBy).toBe(by);
  });

  it('reads the placeholder readiness until the selected server has its own', () => {
    const store = makeStore();
    store.receive(snapshotFixture(1, { settings: settingsFixture({ server_id: 'beta' }) }));
    expect(store.ready.state).toBe('BOOTING');
    expect(store.modsBy).toBe('UNSIGNED');
    store.receive(
      snapshotFixture(2, {
        settings: settingsFixture({ server_id: 'beta' }),
        readiness: readinessFixture({ server_id: 'beta' }),
      }),
    );
    expect(store.ready.state).toBe('READY');
  });
});

describe('restartOffer', () => {
  const pending = readinessFixture({ notice: { code: 'MODS_UPDATE_PENDING', count: 1 } });
  const offer = (over: Partial<Snapshot>) => snapshotFixture(1, { readiness: pending, ...over });
  it.each<[string, Snapshot, boolean]>([
    ['an idle supported job with items', offer({ mods_job: modsJobFixture({ items: [{ id: '1', phase: 'DONE', downloaded: 1, total: 1 }] }) }), true],
    ['an unsupported job', offer({ mods_job: modsJobFixture({ supported: false }) }), true],
    ['a job with a problem', offer({ mods_job: modsJobFixture({ problem: { kind: 'STALLED' } }) }), true],
    ['an idle supported job without items or problem', offer({}), false],
    ['the automatic restart on', offer({ settings: settingsFixture({ steam_restart_auto: true }), mods_job: modsJobFixture({ supported: false }) }), false],
    ['a restart under way', offer({ steam_restarting: true, mods_job: modsJobFixture({ supported: false }) }), false],
    ['the warning on', offer({ steam_restart_warning: true, mods_job: modsJobFixture({ supported: false }) }), false],
    ['a running job', offer({ mods_job: modsJobFixture({ running: true, problem: { kind: 'STALLED' } }) }), false],
    ['Steam starting', offer({ mods_job: modsJobFixture({ steam_starting: true, supported: false }) }), false],
    ['another notice', snapshotFixture(1, { mods_job: modsJobFixture({ supported: false }) }), false],
    ['no settings', offer({ settings: null, mods_job: modsJobFixture({ supported: false }) }), false],
  ])('%s', (_name, snapshot, offered) => {
    const store = makeStore();
    store.receive(snapshot);
    expect(store.restartOffer).toBe(offered);
  });
});

describe('restartIn', () => {
  it('counts 15 s from the warning down to 0, never below, and is null when off', () => {
    const store = makeStore();
    expect(store.restartIn()).toBeNull();
    store.receive(snapshotFixture(1, { steam_restart_warning: true }));
    expect(store.restartIn()).toBe(15);
    expect(store.restartIn(clock + 1)).toBe(15);
    expect(store.restartIn(clock + 1_000)).toBe(14);
    expect(store.restartIn(clock + 14_001)).toBe(1);
    expect(store.restartIn(clock + 15_000)).toBe(0);
    expect(store.restartIn(clock + 60_000)).toBe(0);
    store.receive(snapshotFixture(2, { steam_restart_warning: false }));
    expect(store.restartIn(clock + 1_000)).toBeNull();
  });
});

describe('the command wrapper', () => {
  it('clears the held error when a command starts, and tells success', async () => {
    const store = makeStore();
    bridge.refuse('launch', 'boom');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await store.launch()).toBe(false);
    expect(store.error).not.toBeNull();
    bridge.hold('start_steam');
    const started = store.startSteam();
    expect(store.error).toBeNull();
    bridge.pending.get('start_steam')?.resolve(null);
    expect(await started).toBe(true);
    expect(store.error).toBeNull();
  });

  it('shows a problem as its notice and logs nothing', async () => {
    const store = makeStore();
    store.receive(snapshotFixture(1));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const problem: Problem = { code: 'ACTION_FAILED', action: 'START_STEAM', detail: 'no steam.exe' };
    bridge.refuse('start_steam', problem);
    expect(await store.startSteam()).toBe(false);
    expect(store.error).toBe(noticeText('en', problem, 'Alpha'));
    expect(store.error).not.toBe(TEXTS.en.bridgeFailed);
    expect(log).not.toHaveBeenCalled();
  });

  it('shows a plain text as the generic failure and logs it once', async () => {
    const store = makeStore();
    store.receive(snapshotFixture(1));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.refuse('select_server', 'Command select_server not found');
    expect(await store.selectServer('beta')).toBe(false);
    expect(store.error).toBe(TEXTS.en.bridgeFailed);
    expect(store.error).toBe(TEXTS.en.bridgeFailed);
    expect(log).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith('Command select_server not found');
    store.clearError();
    expect(store.error).toBeNull();
  });

  it('keeps the held error across new snapshots', async () => {
    const store = makeStore();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.refuse('launch', 'boom');
    await store.launch();
    store.receive(snapshotFixture(2));
    expect(store.error).toBe(TEXTS.en.bridgeFailed);
  });

  it('shows the sign-in address to open by hand, and no other command or cleared error takes it', async () => {
    const store = makeStore();
    const address = 'https://site.example/auth/launcher/start?port=4100&state=s';
    bridge.answer('sign_in', address);
    expect(await store.startSignIn()).toBe(true);
    expect(store.error).toBe(TEXTS[store.lang].signInByHand(address));
    expect(store.error).toContain(address);
    expect(store.errorAddress).toBe(address);
    store.receive(snapshotFixture(2));
    expect(store.error).toBe(TEXTS[store.lang].signInByHand(address));
    // Play, a setting, the callsign form: the attempt runs on, and so does its address.
    await store.launch();
    await store.setAutoUpdate(true);
    store.clearError();
    expect(store.errorAddress).toBe(address);

    bridge.answer('sign_in', null);
    await store.startSignIn();
    expect(store.error).toBeNull();
  });

  describe('the sign-in sentence follows the attempt the snapshot shows', () => {
    const address = 'https://site.example/auth/launcher/start?port=4100&state=s';
    const signIn = (over: Partial<SignIn>): Partial<Snapshot> => ({
      sign_in: { available: true, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null, ...over },
    });
    // A store that saw attempt 2 end, then asked for a sign-in answered with the address.
    async function handedOut() {
      const store = makeStore();
      store.receive(snapshotFixture(1, signIn({ attempt: 2, phase: 'EXPIRED' })));
      bridge.answer('sign_in', address);
      await store.startSignIn();
      return store;
    }
    type Said = (t: Texts) => string | null;
    const byHand: Said = (t) => t.signInByHand(address);

    it.each<[string, Partial<SignIn>, Said, string | null]>([
      ['not yet shown by the snapshot', { attempt: 2, phase: 'EXPIRED' }, byHand, address],
      ['still opening', { attempt: 3, phase: 'OPENING' }, byHand, address],
      ['waiting for the address', { attempt: 3, phase: 'BY_HAND' }, byHand, address],
      ['opened late by the browser', { attempt: 3, phase: 'BROWSER' }, byHand, address],
      ['signed in', { attempt: 3, phase: 'ENDED', state: 'SIGNED_IN' }, () => null, null],
      ['stopped by a sign-out', { attempt: 3, phase: 'ENDED' }, () => null, null],
      ['expired', { attempt: 3, phase: 'EXPIRED' }, (t) => t.signInEnded.EXPIRED(10, 'Sign in through Steam'), null],
      ['refused on the site', { attempt: 3, phase: 'ENDED', problem: 'DENIED' }, (t) => t.signInEnded.DENIED('Sign in through Steam'), null],
      ['failed', { attempt: 3, phase: 'ENDED', problem: 'FAILED' }, (t) => t.signInEnded.FAILED('Sign in through Steam'), null],
    ])('%s', async (_name, shown, said, address) => {
      const store = await handedOut();
      store.receive(snapshotFixture(2, signIn(shown)));
      expect(store.error).toBe(said(store.t));
      expect(store.errorAddress).toBe(address);
    });

    // Whatever clears the held error while the attempt runs (Play, a setting applied, the callsign
    // form, a story opened) leaves its address; once the snapshot tells how the attempt ended, that
    // sentence is a message like a failure, which the next command or clearing drops.
    it.each<[string, (store: LauncherStore) => Promise<unknown>]>([
      ['clearing the error', async (store) => store.clearError()],
      ['another command', (store) => store.launch()],
      ['a failed command', (store) => store.setAutoUpdate(true)],
    ])('stays through %s while its attempt runs, and goes with it once the attempt ended', async (_name, act) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      bridge.refuse('set_auto_update', 'boom');
      const store = await handedOut();
      const held = () => store.openByHand?.address ?? null;
      await act(store);
      expect(held()).toBe(address);
      store.receive(snapshotFixture(2, signIn({ attempt: 3, phase: 'OPENING' })));
      await act(store);
      expect(held()).toBe(address);
      store.receive(snapshotFixture(3, signIn({ attempt: 3, phase: 'BY_HAND' })));
      await act(store);
      expect(held()).toBe(address);
      store.clearError();
      expect(store.errorAddress).toBe(address);
      expect(store.error).toBe(store.t.signInByHand(address));
      store.receive(snapshotFixture(4, signIn({ attempt: 3, phase: 'EXPIRED' })));
      expect(store.error).toBe(store.t.signInEnded.EXPIRED(10, 'Sign in through Steam'));
      await act(store);
      store.clearError();
      expect(held()).toBeNull();
      expect(store.error).toBeNull();
    });

    it('shows a failure over the running attempt\'s sentence, which comes back once it is cleared', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const store = await handedOut();
      bridge.refuse('launch', 'boom');
      await store.launch();
      expect(store.error).toBe(store.t.bridgeFailed);
      expect(store.failureText).toBe(store.t.bridgeFailed);
      expect(store.errorAddress).toBeNull();
      store.clearError();
      expect(store.failureText).toBeNull();
      expect(store.errorAddress).toBe(address);
    });

    it('goes at once when the player is signed in, and stays gone after a sign-out', async () => {
      const store = await handedOut();
      store.receive(snapshotFixture(2, signIn({ attempt: 3, phase: 'BY_HAND' })));
      expect(store.errorAddress).toBe(address);
      store.receive(snapshotFixture(3, signIn({ attempt: 3, phase: 'ENDED', state: 'SIGNED_IN' })));
      expect(store.error).toBeNull();
      // A sign-out from elsewhere (the key refused by the site) brings nothing back.
      store.receive(snapshotFixture(4, signIn({ attempt: 3, phase: 'ENDED' })));
      expect(store.error).toBeNull();
    });

    // The sentences that send the player back name the button as both screens show it, and the
    // wait as the launcher holds it (its own test holds it to the same file).
    it.each(LANGUAGES)('%s: an ended attempt names the sign-in button and the wait as they are', (lang) => {
      expect(SIGN_IN_WAIT_MINUTES * 60).toBe(facts.sign_in_wait_seconds);
      const held = { address, after: 2 };
      const ended = (over: Partial<SignIn>) =>
        signInNote({ available: true, state: 'SIGNED_OUT', problem: null, attempt: 3, phase: 'ENDED', ...over }, held, lang);
      const button = HOME_TEXTS[lang].steam;
      expect(PAGE_TEXTS[lang].o.steamIn).toBe(button);
      const expired = ended({ phase: 'EXPIRED' })!.text;
      expect(expired).toContain(button);
      expect(expired).toContain(`${SIGN_IN_WAIT_MINUTES}\u00a0`);
      expect(ended({ problem: 'DENIED' })!.text).toContain(button);
      expect(ended({ problem: 'FAILED' })!.text).toContain(button);
    });

    it('says that the browser is being opened while its opener has not answered', async () => {
      const store = makeStore();
      bridge.hold('sign_in');
      void store.startSignIn();
      store.receive(snapshotFixture(1, signIn({ attempt: 1, phase: 'OPENING' })));
      expect(store.error).toBe(store.t.signInOpening);
      expect(store.errorAddress).toBeNull();
      store.receive(snapshotFixture(2, signIn({ attempt: 1, phase: 'BROWSER' })));
      expect(store.error).toBeNull();
    });

    it("keeps only the last sign-in's address", async () => {
      const store = makeStore();
      bridge.hold('sign_in');
      void store.startSignIn();
      const first = bridge.pending.get('sign_in')!;
      void store.startSignIn();
      const second = bridge.pending.get('sign_in')!;
      second.resolve(`${address}2`);
      await settle();
      first.resolve(`${address}1`);
      await settle();
      expect(store.errorAddress).toBe(`${address}2`);
    });
  });

  it('sends a second command while the first is in flight', async () => {
    const store = makeStore();
    bridge.hold('launch');
    void store.launch();
    void store.launch();
    expect(bridge.names().filter((n) => n === 'launch')).toHaveLength(2);
  });

  it('sends each operation with its command name and argument keys', async () => {
    const store = makeStore();
    store.receive(snapshotFixture(1, { settings: settingsFixture({ language: 'pl' }) }));
    const rows: Array<[() => Promise<unknown>, string, Record<string, unknown>]> = [
      [() => store.markNewsRead(['a', 'b']), 'mark_news_read', { ids: ['a', 'b'] }],
      [() => store.openNews('n1'), 'open_news', { id: 'n1', language: 'pl' }],
      [() => store.startSignIn(), 'sign_in', { language: 'pl' }],
      [() => store.signOut(), 'sign_out', {}],
      [() => store.selectServer('beta'), 'select_server', { id: 'beta' }],
      [() => store.setProfileName(null), 'set_profile_name', { name: null }],
      [() => store.setLanguage(null), 'set_language', { language: null }],
      [() => store.launch(), 'launch', {}],
      [() => store.startSteam(), 'start_steam', {}],
      [() => store.restartSteam(), 'restart_steam', {}],
      [() => store.declineSteamRestart(), 'decline_steam_restart', {}],
      [() => store.setAutoRestartSteam(true), 'set_auto_restart_steam', { on: true }],
      [() => store.downloadMods(), 'download_mods', {}],
      [() => store.setAutoDownloadMods(false), 'set_auto_download_mods', { on: false }],
      [() => store.openWorkshop('123'), 'open_workshop', { modId: '123' }],
      [() => store.checkConnection(), 'check_connection', {}],
      [() => store.fixAsAdmin('FIREWALL'), 'fix_as_admin', { fix: 'FIREWALL' }],
      [() => store.checkModFiles('123'), 'check_mod_files', { modId: '123' }],
      [() => store.redownloadMod('123'), 'redownload_mod', { modId: '123' }],
      [() => store.openCommunity('INVITE'), 'open_community', { place: 'INVITE' }],
      [() => store.validateGame(), 'validate_game', {}],
      [() => store.openDownloads(), 'open_downloads', {}],
      [() => store.openLog(), 'open_log', {}],
      [() => store.openConfig(), 'open_config', {}],
      [() => store.installUpdate(), 'install_update', {}],
      [() => store.checkUpdate(), 'check_update', {}],
      [() => store.setAutoUpdate(true), 'set_auto_update', { on: true }],
      [() => store.setRuRelay(true), 'set_ru_relay', { on: true }],
      [() => store.setBattleyeRelay(false), 'set_battleye_relay', { on: false }],
      [() => store.setVpnBypass(true), 'set_vpn_bypass', { on: true }],
      [() => store.refreshNews(), 'refresh_news', { force: false }],
    ];
    for (const [run, cmd, args] of rows) {
      bridge.calls = [];
      await run();
      expect(bridge.calls).toEqual([{ cmd, args }]);
    }
  });

  it('ignores a failed news refresh', async () => {
    const store = makeStore();
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.refuse('refresh_news', 'offline');
    await store.refreshNews(true);
    expect(bridge.calls).toEqual([{ cmd: 'refresh_news', args: { force: true } }]);
    expect(store.error).toBeNull();
    expect(log).not.toHaveBeenCalled();
  });
});

describe('connect', () => {
  it('asks for the snapshot only once the listener is in place, and only once', async () => {
    let placed!: () => void;
    bridge.listenResult = new Promise<void>((resolve) => (placed = resolve));
    bridge.answer('get_snapshot', snapshotFixture(3));
    const store = makeStore();
    const connected = store.connect();
    void store.connect();
    await settle();
    expect(bridge.names()).toEqual(['listen:snapshot', 'set_tray_language']);
    placed();
    await connected;
    expect(store.snapshot?.seq).toBe(3);
    await settle();
    expect(bridge.names().slice(0, 3)).toEqual(['listen:snapshot', 'set_tray_language', 'get_snapshot']);
    // The snapshot chose English over the detected German.
    expect(bridge.calls.at(-1)).toEqual({ cmd: 'set_tray_language', args: { language: 'en' } });
    expect(store.connected).toBe(true);
  });

  it('sends nothing more when listening fails, and holds the failure', async () => {
    bridge.listenResult = Promise.reject('no events');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = makeStore();
    await store.connect();
    expect(bridge.names()).not.toContain('get_snapshot');
    expect(store.error).toBe(TEXTS.de.bridgeFailed);
    expect(log).toHaveBeenCalledWith('no events');
  });

  it('holds a failed get_snapshot', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.refuse('get_snapshot', 'not ready');
    const store = makeStore();
    await store.connect();
    expect(store.error).toBe(TEXTS.de.bridgeFailed);
    expect(log).toHaveBeenCalledTimes(1);
  });

  it('tells the tray the detected language at once and every later change, only logging failures', async () => {
    bridge.refuse('set_tray_language', 'no tray');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = makeStore();
    await store.connect();
    await settle();
    const sent = () =>
      bridge.calls.filter((c) => c.cmd === 'set_tray_language').map((c) => c.args.language);
    expect(sent()).toEqual(['de']);
    store.receive(snapshotFixture(1, { settings: settingsFixture({ language: 'uk' }) }));
    await settle();
    store.receive(snapshotFixture(2, { settings: settingsFixture({ language: 'uk' }), queue: 4 }));
    await settle();
    store.receive(snapshotFixture(3, { settings: settingsFixture({ language: null }) }));
    await settle();
    expect(sent()).toEqual(['de', 'uk', 'de']);
    await settle();
    expect(store.error).toBeNull();
    expect(log.mock.calls).toEqual(Array(3).fill(['tray: setting its language failed', 'no tray']));
  });
});

describe('without the launcher', () => {
  it('reads the generic failure and keeps its placeholders', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = new LauncherStore({ preferredLanguages: () => ['ru'] });
    stores.push(store);
    await store.connect();
    expect(store.error).toBe(TEXTS.ru.bridgeFailed);
    expect(log).toHaveBeenCalledTimes(1);
    expect(store.snapshot).toBeNull();
    expect(store.ready.state).toBe('BOOTING');
    expect(store.modsJob.running).toBe(false);
    expect(store.autoDownloadMods).toBe(true);
    expect(await store.launch()).toBe(false);
  });
});

describe('copyDiagnostics', () => {
  const REPORT = 'KOVRA diagnostics\nline two';
  let writeText: ReturnType<typeof vi.fn>;
  let execCommand: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    execCommand = vi.fn(() => true);
    Object.defineProperty(document, 'execCommand', { value: execCommand, configurable: true });
    bridge.answer('get_diagnostics', REPORT);
  });
  afterEach(() => {
    Reflect.deleteProperty(navigator, 'clipboard');
    Reflect.deleteProperty(document, 'execCommand');
  });

  it('puts the report on the clipboard', async () => {
    expect(await makeStore().copyDiagnostics()).toBe(true);
    expect(writeText).toHaveBeenCalledWith(REPORT);
    expect(execCommand).not.toHaveBeenCalled();
  });

  it.each<[string, () => unknown, true | string]>([
    ['copies', () => true, true],
    ['refuses', () => false, REPORT],
    ['throws', () => {
      throw new Error('no copy');
    }, REPORT],
  ])('falls back to a selection copy that %s, and removes its text area', async (_name, copy, result) => {
    writeText.mockImplementation(() => Promise.reject(new Error('denied')));
    let seen: HTMLTextAreaElement | null = null;
    execCommand.mockImplementation(() => {
      seen = document.querySelector('textarea');
      return copy();
    });
    expect(await makeStore().copyDiagnostics()).toBe(result);
    expect(seen).not.toBeNull();
    expect(seen!.value).toBe(REPORT);
    expect(seen!.readOnly).toBe(true);
    expect(document.querySelector('textarea')).toBeNull();
  });

  it('holds a failed report like a failed command and gives null', async () => {
    const store = makeStore();
    bridge.refuse('get_diagnostics', { code: 'ACTION_FAILED', action: 'OPEN_LOG', detail: 'x' });
    expect(await store.copyDiagnostics()).toBeNull();
    expect(store.error).not.toBeNull();
    expect(writeText).not.toHaveBeenCalled();
  });

  it('does not count a failed clipboard as an error', async () => {
    writeText.mockImplementation(() => Promise.reject(new Error('denied')));
    execCommand.mockImplementation(() => false);
    const store = makeStore();
    await store.copyDiagnostics();
    expect(store.error).toBeNull();
  });
});
