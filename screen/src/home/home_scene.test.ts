// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bridge } from '../bridge/bridge';
import { boot } from '../frame/boot';
import { Layout } from '../frame/layout';
import { Navigation } from '../frame/navigation';
import type { EntryMode } from '../frame/screen_state.svelte';
import { REST_FRAME_MS, browserLoopHost } from '../map/frame_loop';
import { SOFT_REST_FRAME_MS } from '../map/map_layer';
import { rebaseClock } from '../map/world_clock';
import { LauncherStore } from '../store';
import { readinessFixture } from '../../test/support/snapshot_fixtures';
import { homeHarness, homeScreen } from '../../test/support/home_harness';
import { createHome } from './home_scene';

afterEach(() => localStorage.clear());

describe('createHome', () => {
  it('ends the entry when the still map is switched on, and remembers the switch', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.5);
    expect(h.screen.rest).toBe(false);
    h.home.setLight(true);
    expect(h.screen.reduced).toBe(true);
    expect(h.screen.rest).toBe(true);
    expect(localStorage.getItem('launcher.light')).toBe('1');
  });

  it('is at rest from its first frame when the page starts while the game runs', () => {
    const h = homeHarness({ rest: false });
    h.push({ game_running: true, resting: true });
    expect(h.screen.rest).toBe(true);
    expect(h.home.entry.skippedAt).toBe(0);
  });

  it('ends a playing entry when the launcher starts resting', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.5);
    expect(h.screen.rest).toBe(false);
    h.push({ game_running: true, resting: true });
    expect(h.screen.rest).toBe(true);
  });

  it('marks the entry seen and tells that Play can be pressed once the home first reaches rest', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(1);
    expect(localStorage.getItem('launcher.entry.seen')).toBeNull();
    expect(h.rests).toBe(0);
    h.advance(5);
    expect(h.screen.rest).toBe(true);
    expect(localStorage.getItem('launcher.entry.seen')).toBe('1');
    expect(h.rests).toBe(1);
    h.advance(5);
    expect(h.rests).toBe(1);
  });

  it('tells that Play can be pressed at its first frame when there is no entry', () => {
    const h = homeHarness();
    h.push();
    expect(h.screen.rest).toBe(true);
    expect(h.rests).toBe(1);
  });

  // The page comes up (its faces, pictures and first draws) before its boot shows the home: on a
  // busy machine that takes longer than the whole entry.
  it('plays the entry from the moment the boot shows the home, however long the page took to come up', () => {
    const h = homeHarness({ rest: false, shown: false });
    h.push();
    h.advance(10);
    expect([h.screen.t, h.screen.rest, h.rests]).toEqual([0, false, 0]);
    h.home.hooks.resetClock?.();
    h.advance(1);
    expect([h.screen.rest, h.rests]).toEqual([false, 0]);
    h.advance(5);
    expect([h.screen.rest, h.rests]).toEqual([true, 1]);
  });

  it('tells that Play can be pressed only once the boot shows a home without entry', () => {
    const h = homeHarness({ shown: false });
    h.push();
    h.advance(1);
    expect([h.screen.rest, h.rests]).toEqual([true, 0]);
    h.home.hooks.resetClock?.();
    h.update();
    expect(h.rests).toBe(1);
  });

  it('is at rest from the first frame shown when the game ran while the page came up', () => {
    const h = homeHarness({ rest: false, shown: false });
    h.advance(3);
    h.push({ game_running: true, resting: true });
    h.home.hooks.resetClock?.();
    h.update();
    expect(h.screen.rest).toBe(true);
  });

  it('skips the entry on a pointer press outside the controls only', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.2);
    const button = document.createElement('button');
    document.body.append(button);
    const press = (target: Element) => {
      const event = new MouseEvent('pointerdown', { bubbles: true });
      target.addEventListener('pointerdown', (e) => h.home.hooks.onPointer?.(e as PointerEvent), { once: true });
      target.dispatchEvent(event);
    };
    press(button);
    expect(h.home.entry.skippedAt).toBeNull();
    press(document.body);
    expect(h.home.entry.skippedAt).toBeCloseTo(0.2, 9);
    button.remove();
  });

  it('plans the entry from the first answer', () => {
    const h = homeHarness({ rest: false });
    h.advance(0.5);
    h.push({ readiness: readinessFixture() });
    h.advance(0.5);
    expect(h.home.entry.plan.L).toBeCloseTo(2.6, 9);
    expect(h.home.hooks.meta?.()).toMatchObject({ speed: 1, entryMode: 'full' });
    expect(h.home.hooks.entryWindowMs?.()).toBeCloseTo(4050, 6);
  });

  it('at rest paints the GPU map once per grain pattern and the 2D map as seldom as the drift allows', () => {
    const h = homeHarness();
    h.push();
    h.advance(1);
    expect(h.screen.rest).toBe(true);
    expect(h.timers.at(-1)).toBe(REST_FRAME_MS);
    h.screen.tier = 'soft';
    h.advance(1);
    expect(h.timers.at(-1)).toBe(SOFT_REST_FRAME_MS);
  });
});

describe('the start marks of a page that comes up slowly', () => {
  beforeEach(() => {
    vi.useFakeTimers({
      toFake: ['setTimeout', 'clearTimeout', 'Date', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'],
    });
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  const idle: Bridge = { invoke: () => new Promise(() => {}), listen: () => new Promise(() => {}) };

  // The page as it boots in the window, on the fake clock, its map picture taking 8 s to load
  // (longer than the whole entry): the marks in the order the page made them, with their times.
  async function bootSlowly(mode: EntryMode) {
    const marks: { name: string; at: number }[] = [];
    vi.spyOn(performance, 'mark').mockImplementation((name: string) => {
      marks.push({ name, at: Date.now() });
      return undefined as unknown as PerformanceMark;
    });
    const page = homeScreen(mode);
    const store = new LauncherStore({ bridge: idle, now: () => Date.now(), rebaseClock });
    const nav = new Navigation(page, { skipEntry: () => {} });
    const layout = new Layout(() => {}, document, window);
    const home = createHome({ store, page, nav, layout, host: browserLoopHost(window, () => false) });
    const loadPicture = () => new Promise<void>((done) => setTimeout(done, 8000));
    const booting = boot({ state: page, store, hooks: { ...home.hooks, loadPicture }, nav, layout });
    await vi.advanceTimersByTimeAsync(20_000);
    (await booting)();
    home.loop.stop();
    return { marks, entryMs: (home.entry.plan.E / home.entry.speed) * 1000 };
  }

  it('marks the home first and Play a whole entry after it', async () => {
    const { marks, entryMs } = await bootSlowly('full');
    expect(marks.map((m) => m.name)).toEqual(['kovra:home', 'kovra:play']);
    const [home, play] = marks.map((m) => m.at);
    expect(home).toBeGreaterThan(8000);
    // Display frames come every 16 ms on the fake clock: the entry's end falls within one.
    expect(play! - home!).toBeGreaterThanOrEqual(entryMs - 16);
    expect(play! - home!).toBeLessThanOrEqual(entryMs + 16);
  });

  it('without an entry marks Play with the home, not before it', async () => {
    const { marks } = await bootSlowly('off');
    expect(marks.map((m) => m.name)).toEqual(['kovra:home', 'kovra:play']);
    expect(marks[1]!.at - marks[0]!.at).toBeLessThanOrEqual(16);
  });
});
