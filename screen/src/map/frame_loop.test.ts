import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameLoop, homeCovered, REST_FRAME_MS, RESTING_SETTLE_TICKS, type LoopHost, type TickFacts } from './frame_loop';

// Display frames every 16 ms on the fake clock.
const FRAME_MS = 16;

function setup(facts: Partial<TickFacts<number>> = {}) {
  const state = { hidden: false, fail: false, facts: { resting: false, still: false, rest: false, covered: false, key: 'k', ...facts } };
  const reports: string[] = [];
  const host: LoopHost = {
    now: () => Date.now(),
    requestFrame: (cb) => setTimeout(cb, FRAME_MS) as unknown as number,
    cancelFrame: (id) => clearTimeout(id),
    setTimer: (cb, ms) => setTimeout(cb, ms) as unknown as number,
    clearTimer: (id) => clearTimeout(id),
    hidden: () => state.hidden,
    report: (message) => reports.push(message),
  };
  const updates: number[] = [];
  const painted: number[] = [];
  const loop = new FrameLoop<number>(host, {
    update(r) {
      if (state.fail) throw new TypeError('bad snapshot');
      updates.push(r);
      return { frame: r, ...state.facts };
    },
  });
  loop.addFramePainter(0, (r) => painted.push(r));
  // As the page's boot does once it shows the scene.
  loop.resetClock();
  return { state, loop, updates, painted, reports };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('frame loop scheduling', () => {
  it('draws at real time zero until its clock starts, and from then on the time since', () => {
    const seen: number[] = [];
    const host: LoopHost = {
      now: () => Date.now(),
      requestFrame: () => 0,
      cancelFrame: () => {},
      setTimer: () => 0,
      clearTimer: () => {},
      hidden: () => false,
      report: () => {},
    };
    const loop = new FrameLoop<number>(host, {
      update: (r) => (seen.push(r), { frame: r, resting: false, still: false, rest: false, covered: false, key: 'k' }),
    });
    vi.advanceTimersByTime(5000);
    loop.requestFrames(true);
    vi.advanceTimersByTime(5000);
    loop.requestFrames(true);
    expect(loop.clockStarted).toBe(false);
    loop.resetClock();
    vi.advanceTimersByTime(250);
    loop.requestFrames(true);
    expect([seen, loop.clockStarted]).toEqual([[0, 0, 0.25], true]);
  });

  it('ticks and paints on every display frame while the scene moves', () => {
    const { loop, updates, painted } = setup();
    loop.requestFrames();
    vi.advanceTimersByTime(160);
    expect(updates).toHaveLength(10);
    expect(painted).toEqual(updates);
  });

  it('schedules nothing while the page is hidden, and starts again when asked', () => {
    const { state, loop, updates } = setup();
    loop.requestFrames();
    vi.advanceTimersByTime(32);
    state.hidden = true;
    vi.advanceTimersByTime(16);
    const seen = updates.length;
    vi.advanceTimersByTime(5000);
    expect(updates).toHaveLength(seen);
    expect(loop.pending).toBe(false);
    state.hidden = false;
    loop.requestFrames();
    vi.advanceTimersByTime(32);
    expect(updates.length).toBe(seen + 2);
  });

  it('only updates the model once a second while the game runs', () => {
    const { loop, updates, painted } = setup({ resting: true });
    loop.requestFrames();
    vi.advanceTimersByTime(16 + 3000);
    expect(updates).toHaveLength(4);
    // The home as it stands, until what it shows has settled; nothing after it while nothing
    // shown changes.
    expect(painted).toEqual(updates.slice(0, 1 + RESTING_SETTLE_TICKS));
    vi.advanceTimersByTime(5000);
    expect(painted).toHaveLength(1 + RESTING_SETTLE_TICKS);
  });

  it('paints forced frames while the game runs: the first one, and the one when it stops resting', () => {
    const { state, loop, updates, painted } = setup({ resting: true });
    loop.requestFrames(true);
    expect(painted).toHaveLength(1);
    // The frames that let it settle, then none.
    vi.advanceTimersByTime(3000 + 1000 * RESTING_SETTLE_TICKS);
    expect(painted).toHaveLength(1 + RESTING_SETTLE_TICKS);
    state.facts.resting = false;
    loop.requestFrames(true);
    expect(painted).toHaveLength(2 + RESTING_SETTLE_TICKS);
    expect(painted.at(-1)).toBe(updates.at(-1));
  });

  it('while the game runs paints a frame whose shown state changed, and the next ones until it settled, then rests again', () => {
    const { state, loop, updates, painted } = setup({ resting: true, key: 'entry' });
    loop.requestFrames(true);
    expect(painted).toHaveLength(1);
    // The home reaches rest: that frame is painted on the next tick, and the frames that follow
    // until it settled; then nothing.
    vi.advanceTimersByTime(1000 * RESTING_SETTLE_TICKS);
    state.facts.key = 'rest';
    vi.advanceTimersByTime(1000);
    const changed = updates.length - 1;
    expect(painted.at(-1)).toBe(updates[changed]);
    vi.advanceTimersByTime(10_000);
    expect(painted.slice(-(1 + RESTING_SETTLE_TICKS))).toEqual(updates.slice(changed, changed + 1 + RESTING_SETTLE_TICKS));
    expect(painted).toHaveLength(2 * (1 + RESTING_SETTLE_TICKS));
  });

  it('ticks four times a second when static at rest and paints only what changed', () => {
    const { state, loop, updates, painted } = setup({ still: true, rest: true });
    loop.requestFrames();
    vi.advanceTimersByTime(16 + 1000);
    expect(updates).toHaveLength(5);
    expect(painted).toHaveLength(1);
    state.facts.key = 'other';
    vi.advanceTimersByTime(250);
    expect(painted).toHaveLength(2);
    loop.requestFrames(true);
    expect(painted).toHaveLength(3);
  });

  it('at rest paints one frame per grain pattern, from a timer rather than every display frame', () => {
    const { loop, updates, painted } = setup({ rest: true });
    const frames = vi.spyOn(globalThis, 'setTimeout');
    loop.requestFrames();
    vi.advanceTimersByTime(16 + 1000);
    // The first tick waits for a display frame, the rest follow the rate.
    expect(updates).toHaveLength(1 + Math.floor(1000 / REST_FRAME_MS));
    expect(painted).toEqual(updates);
    const gaps = painted.slice(1).map((r, i) => Math.round((r - painted[i]!) * 1000));
    expect(new Set(gaps)).toEqual(new Set([REST_FRAME_MS]));
    expect(REST_FRAME_MS).toBeGreaterThanOrEqual(1000 / 24);
    // No display-frame requests (16 ms) in between.
    expect(frames.mock.calls.filter(([, ms]) => ms === FRAME_MS)).toHaveLength(1);
  });

  it('at rest paints as seldom as the model asks', () => {
    const { loop, updates } = setup({ rest: true, restFrameMs: 400 });
    loop.requestFrames();
    vi.advanceTimersByTime(16 + 2000);
    expect(updates).toHaveLength(1 + 5);
    expect(updates.slice(1).map((r, i) => Math.round((r - updates[i]!) * 1000))).toEqual([400, 400, 400, 400, 400]);
  });

  it('keeps every display frame through the entry and slows down once it is over', () => {
    const { state, loop, updates } = setup({ rest: false });
    loop.requestFrames();
    vi.advanceTimersByTime(16 * 10);
    expect(updates).toHaveLength(10);
    state.facts.rest = true;
    vi.advanceTimersByTime(16);
    const atRest = updates.length;
    vi.advanceTimersByTime(REST_FRAME_MS * 10);
    expect(updates.length - atRest).toBe(10);
  });

  it('counts the rest rate from tick to tick, so a slow frame does not stretch it', () => {
    const { loop, updates } = setup({ rest: true });
    let slow = true;
    loop.addFramePainter(1, () => {
      // One frame that takes 30 ms of the page's time.
      if (slow) vi.setSystemTime(Date.now() + 30);
      slow = false;
    });
    loop.requestFrames();
    vi.advanceTimersByTime(16);
    const first = updates.at(-1)!;
    vi.advanceTimersByTime(REST_FRAME_MS - 30);
    expect(updates).toHaveLength(2);
    expect(Math.round((updates[1]! - first) * 1000)).toBe(REST_FRAME_MS);
  });

  it('paints a covered frame at most every 29 ms', () => {
    const { loop, updates, painted } = setup({ covered: true, rest: true });
    loop.requestFrames();
    vi.advanceTimersByTime(16 * 12);
    expect(updates).toHaveLength(12);
    expect(painted).toHaveLength(6);
  });

  it('paints a covered frame no more often than the rest rate the model asks for', () => {
    const { loop, updates, painted } = setup({ covered: true, rest: true, restFrameMs: 400 });
    loop.requestFrames();
    vi.advanceTimersByTime(16 * 50);
    expect(updates).toHaveLength(50);
    expect(painted).toHaveLength(2);
  });

  it('paints a covered static frame only when its key changed', () => {
    const { state, loop, painted } = setup({ covered: true, rest: true, still: true });
    loop.requestFrames();
    vi.advanceTimersByTime(16 + 1000);
    expect(painted).toHaveLength(1);
    state.facts.key = 'switched';
    vi.advanceTimersByTime(250);
    expect(painted).toHaveLength(2);
  });

  it('keeps a single tick pending however often it is restarted', () => {
    const { loop, updates } = setup();
    loop.requestFrames();
    loop.requestFrames();
    loop.requestFrames();
    vi.advanceTimersByTime(16);
    expect(updates).toHaveLength(1);
  });
});

describe('frame loop painters and failures', () => {
  it('runs painters by order and stops calling a removed one', () => {
    const { loop } = setup();
    const calls: string[] = [];
    loop.addFramePainter(2, () => calls.push('overlay'));
    const remove = loop.addFramePainter(1, () => calls.push('optic'));
    loop.addFramePainter(0, () => calls.push('map'));
    loop.requestFrames(true);
    expect(calls).toEqual(['map', 'optic', 'overlay']);
    remove();
    calls.length = 0;
    loop.requestFrames(true);
    expect(calls).toEqual(['map', 'overlay']);
  });

  it('survives a failing painter and reports each kind of failure once', () => {
    const { loop, painted, reports } = setup();
    loop.addFramePainter(-1, () => {
      throw new Error('no context');
    });
    loop.requestFrames();
    vi.advanceTimersByTime(16 * 5);
    expect(painted).toHaveLength(5);
    expect(reports).toEqual(['frame loop: painter -1 failed']);
  });

  it('keeps ticking after the model update throws', () => {
    const { state, loop, updates, painted, reports } = setup();
    state.fail = true;
    loop.requestFrames();
    vi.advanceTimersByTime(16 * 3);
    expect(painted).toHaveLength(0);
    state.fail = false;
    vi.advanceTimersByTime(16 * 2);
    expect(updates).toHaveLength(2);
    expect(reports).toEqual(['frame loop: the model update failed']);
  });
});

describe('homeCovered', () => {
  it.each([
    [{ rest: true, home: false, reduced: false, sinceSwitch: 219 }, false],
    [{ rest: true, home: false, reduced: false, sinceSwitch: 220 }, true],
    [{ rest: true, home: false, reduced: true, sinceSwitch: 0 }, true],
    [{ rest: false, home: false, reduced: true, sinceSwitch: 500 }, false],
    [{ rest: true, home: true, reduced: true, sinceSwitch: 500 }, false],
  ])('%o is %s', (p, covered) => {
    expect(homeCovered(p)).toBe(covered);
  });
});
