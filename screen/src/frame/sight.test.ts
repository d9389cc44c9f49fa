// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandCall } from '../bridge/commands';
import type { EventHandler } from '../bridge/page_interface';
import { FrameLoop, type LoopHost } from '../map/frame_loop';
import { rebaseClock } from '../map/world_clock';
import { LauncherStore } from '../store';
import { snapshotFixture } from '../../test/support/snapshot_fixtures';
import { boot } from './boot';
import { Layout } from './layout';
import { Navigation } from './navigation';
import { ScreenState } from './screen_state.svelte';
import { PageSight, VISIBILITY_EVENT, windowVisible, type SightDocument } from './sight';

// The launcher's side of the bridge: it records who listens and sends events to them.
function fakeBridge(o: { refuse?: boolean } = {}) {
  const handlers = new Map<string, Set<EventHandler<unknown>>>();
  return {
    handlers,
    invoke: <T>(...[cmd]: CommandCall) => (cmd === 'get_snapshot' ? Promise.resolve(snapshotFixture(1) as T) : Promise.resolve(null as T)),
    listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
      if (o.refuse) return Promise.reject(new Error('the launcher interface is not available'));
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler as EventHandler<unknown>);
      return Promise.resolve(() => set.delete(handler as EventHandler<unknown>));
    },
    emit(event: string, payload: unknown) {
      for (const h of [...(handlers.get(event) ?? [])]) h({ event, payload });
    },
    listening: (event: string) => handlers.get(event)?.size ?? 0,
  };
}

// A document the test hides and shows.
function fakeDocument() {
  const target = new EventTarget();
  const doc = {
    hidden: false,
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
    set(hidden: boolean) {
      doc.hidden = hidden;
      target.dispatchEvent(new Event('visibilitychange'));
    },
  };
  return doc;
}

// Lets the listen promises settle.
const settle = () => new Promise<void>((done) => setTimeout(done, 0));

describe('the launcher\'s visibility event', () => {
  it.each<[string, unknown, boolean | null]>([
    ['visible', { visible: true }, true],
    ['out of sight', { visible: false }, false],
    ['a word that is not a boolean', { visible: 'no' }, null],
    ['a number', { visible: 0 }, null],
    ['no word', {}, null],
    ['null', null, null],
    ['a bare boolean', false, null],
  ])('reads %s', (_name, payload, read) => {
    expect(windowVisible(payload)).toBe(read);
  });
});

describe('page sight', () => {
  type Step = ['doc', boolean] | ['launcher', unknown];
  // Steps, then whether the page is hidden after each, and the changes seen after each.
  it.each<[string, Step[], boolean[], (boolean[])[]]>([
    [
      'the launcher hides the window and shows it again',
      [['launcher', { visible: false }], ['launcher', { visible: true }]],
      [true, false],
      [[false], [false, true]],
    ],
    [
      'the launcher says the same twice: one change',
      [['launcher', { visible: false }], ['launcher', { visible: false }]],
      [true, true],
      [[false], [false]],
    ],
    [
      'a minimised window stays hidden when the launcher speaks of it as seen',
      [['doc', true], ['launcher', { visible: true }], ['doc', false]],
      [true, true, false],
      [[false], [false], [false, true]],
    ],
    [
      'out of sight by the launcher, then minimised and restored: still out of sight',
      [['launcher', { visible: false }], ['doc', true], ['doc', false], ['launcher', { visible: true }]],
      [true, true, true, false],
      [[false], [false], [false], [false, true]],
    ],
    [
      'a malformed word changes nothing',
      [['launcher', { visible: false }], ['launcher', { visible: 'yes' }], ['launcher', null]],
      [true, true, true],
      [[false], [false], [false]],
    ],
  ])('%s', async (_name, steps, hidden, changes) => {
    const doc = fakeDocument();
    const bridge = fakeBridge();
    const sight = new PageSight(doc as SightDocument, bridge);
    const seen: boolean[] = [];
    sight.onChange((s) => seen.push(s));
    await settle();
    expect(bridge.listening(VISIBILITY_EVENT)).toBe(1);
    steps.forEach((step, i) => {
      if (step[0] === 'doc') doc.set(step[1]);
      else bridge.emit(VISIBILITY_EVENT, step[1]);
      expect(sight.hidden(), `after step ${i}`).toBe(hidden[i]);
      expect(seen, `after step ${i}`).toEqual(changes[i]);
    });
  });

  it.each<[string, boolean]>([
    ['is not there', false],
    ['does not listen', true],
  ])('follows the document alone when the launcher %s, and logs a refusal', async (_name, present) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const doc = fakeDocument();
    const sight = new PageSight(doc as SightDocument, present ? fakeBridge({ refuse: true }) : null);
    const shown = vi.fn();
    sight.onShown(shown);
    await settle();
    doc.set(true);
    expect(sight.hidden()).toBe(true);
    doc.set(false);
    expect(sight.hidden()).toBe(false);
    expect(shown).toHaveBeenCalledTimes(1);
    if (present) {
      expect(log).toHaveBeenCalledTimes(1);
      expect(log.mock.calls[0]![0]).toBe('window visibility: listening to "window-visibility" failed');
      expect(String(log.mock.calls[0]![1])).toContain('the launcher interface is not available');
    } else {
      expect(log).not.toHaveBeenCalled();
    }
    log.mockRestore();
  });

  it('stops listening when the last follower leaves, and forgets the launcher\'s word', async () => {
    const doc = fakeDocument();
    const bridge = fakeBridge();
    const sight = new PageSight(doc as SightDocument, bridge);
    const a = vi.fn();
    const b = vi.fn();
    const stopA = sight.onChange(a);
    const stopB = sight.onChange(b);
    await settle();
    bridge.emit(VISIBILITY_EVENT, { visible: false });
    stopA();
    expect(bridge.listening(VISIBILITY_EVENT)).toBe(1);
    stopB();
    expect(bridge.listening(VISIBILITY_EVENT)).toBe(0);
    expect(sight.hidden()).toBe(false);
    doc.set(true);
    expect([a.mock.calls, b.mock.calls]).toEqual([[[false]], [[false]]]);
  });

  it('holds the store\'s views back while the launcher says nobody can see the window', async () => {
    const bridge = fakeBridge();
    const sight = new PageSight(fakeDocument() as SightDocument, bridge);
    const store = new LauncherStore({ bridge, now: () => 0, rebaseClock, visibility: sight });
    await store.connect();
    await settle();
    expect(store.snapshot?.seq).toBe(1);
    bridge.emit(VISIBILITY_EVENT, { visible: false });
    bridge.emit('snapshot', snapshotFixture(2));
    expect(store.snapshot?.seq).toBe(1);
    bridge.emit(VISIBILITY_EVENT, { visible: true });
    expect(store.snapshot?.seq).toBe(2);
  });
});

describe('the frame loop out of sight', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // The page booted as it boots in the window, its loop on the fake clock, and the launcher's
  // bridge in the test's hands.
  async function booted() {
    const bridge = fakeBridge();
    const sight = new PageSight(document, bridge);
    const host: LoopHost = {
      now: () => Date.now(),
      requestFrame: (cb) => setTimeout(cb, 16) as unknown as number,
      cancelFrame: (id) => clearTimeout(id),
      setTimer: (cb, ms) => setTimeout(cb, ms) as unknown as number,
      clearTimer: (id) => clearTimeout(id),
      hidden: () => sight.hidden(),
      report: () => {},
    };
    const ticks: number[] = [];
    const painted: number[] = [];
    // At rest on the home view: a painted frame every 42 ms.
    const loop = new FrameLoop<number>(host, {
      update: (r) => (ticks.push(r), { frame: r, resting: false, still: false, rest: true, covered: false, key: 'k' }),
    });
    loop.addFramePainter(0, (r) => painted.push(r));
    const state = new ScreenState({ screen: 'home', state: 'ready', case: 'none', reduced: false, light: false, entryMode: 'off', tier: 'soft' });
    const store = { lang: 'en' as const, error: null, news: null, snapshot: null, connect: () => {}, setLanguage: async () => true, openCommunity: async () => true };
    const booting = boot({
      state,
      store,
      hooks: {
        startLoop: () => loop.requestFrames(),
        stopLoop: () => loop.stop(),
        redraw: () => loop.requestFrames(true),
        draw: (_t, warm) => {
          if (!warm) loop.requestFrames(true);
        },
      },
      nav: new Navigation(state, { skipEntry: () => {} }),
      layout: new Layout(() => {}, document, window),
      sight,
    });
    await vi.advanceTimersByTimeAsync(100);
    const stop = await booting;
    return { bridge, loop, ticks, painted, stop };
  }

  it('rests while the launcher says nobody can see the window, and paints again once it can', async () => {
    const { bridge, loop, ticks, painted, stop } = await booted();
    vi.advanceTimersByTime(420);
    expect(ticks.length).toBeGreaterThan(5);

    bridge.emit(VISIBILITY_EVENT, { visible: false });
    expect(loop.pending).toBe(false);
    const [seenTicks, seenPainted] = [ticks.length, painted.length];
    vi.advanceTimersByTime(60_000);
    expect([ticks.length, painted.length]).toEqual([seenTicks, seenPainted]);
    // Focus alone does not wake it while the window cannot be seen.
    window.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(60_000);
    expect(ticks.length).toBeLessThanOrEqual(seenTicks + 1);
    expect(loop.pending).toBe(false);

    const before = painted.length;
    bridge.emit(VISIBILITY_EVENT, { visible: true });
    // Back in sight: a frame at once, and the loop runs on.
    expect(painted.length).toBe(before + 1);
    expect(loop.pending).toBe(true);
    vi.advanceTimersByTime(420);
    expect(painted.length).toBeGreaterThan(before + 5);
    stop();
    expect(bridge.listening(VISIBILITY_EVENT)).toBe(0);
  });
});
