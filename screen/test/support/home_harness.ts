// A home view wired as the page wires it, over a fake launcher that records every command and a
// hand-driven clock, for the component tests.

import type { Bridge } from '../../src/bridge/bridge';
import { ScreenState, type EntryMode } from '../../src/frame/screen_state.svelte';
import type { LoopHost } from '../../src/map/frame_loop';
import { rebaseClock } from '../../src/map/world_clock';
import { LauncherStore, type Snapshot } from '../../src/store';
import { snapshotFixture } from './snapshot_fixtures';
import type { HomeNav, Timers } from '../../src/home/actions';
import { createHome } from '../../src/home/home_scene';

export interface Sent {
  cmd: string;
  args: Record<string, unknown>;
}

// The screen state of a page opened on home with the GPU map, in English.
export function homeScreen(entryMode: EntryMode): ScreenState {
  return new ScreenState({
    screen: 'home',
    state: 'ready',
    case: 'none',
    reduced: false,
    light: false,
    entryMode,
    tier: 'gpu',
    lang: 'en',
  });
}

// `shown: false` leaves the page coming up: the home is drawn but the boot has not shown it (its
// clock not started) until the test calls the boot's `resetClock` hook.
export function homeHarness(options: { rest?: boolean; timers?: Timers; shown?: boolean } = {}) {
  const sent: Sent[] = [];
  const answers = new Map<string, () => Promise<unknown>>();
  const bridge: Bridge = {
    invoke<T>(cmd: string, args: Record<string, unknown> = {}) {
      sent.push({ cmd, args });
      const answer = answers.get(cmd);
      return (answer ? answer() : Promise.resolve(null)) as Promise<T>;
    },
    listen: () => new Promise(() => {}),
  };
  let clock = 0;
  const store = new LauncherStore({ bridge, now: () => Date.now(), rebaseClock });
  const screen = homeScreen(options.rest === false ? 'full' : 'off');
  const went: string[] = [];
  const nav: HomeNav = {
    go: (s) => void went.push(s),
    openSupport: () => void went.push('support'),
  };
  // Frames only run when the test asks for one; the timers the loop sets are kept by their length.
  const timers: number[] = [];
  const host: LoopHost = {
    now: () => clock,
    requestFrame: () => 0,
    cancelFrame: () => {},
    setTimer: (_cb, ms) => (timers.push(ms), 0),
    clearTimer: () => {},
    hidden: () => false,
    report: () => {},
  };
  const layout = { dirty: false, value: { play: { x: 0, y: 0, w: 0, h: 0 }, dwin: { x: 0, y: 0 }, count: 0 }, measure() {} };
  let rests = 0;
  const atRest = () => void ++rests;
  const home = createHome({ store, page: screen, nav, layout, host, timers: options.timers, timeZone: 'UTC', atRest });
  // As the page's boot does once it shows the home.
  if (options.shown !== false) home.hooks.resetClock?.();
  const update = () => home.requestFrames(true);
  let seq = 0;
  return {
    store,
    screen,
    home,
    actions: home.actions,
    sent,
    went,
    answers,
    update,
    timers,
    // How many times the home told that it reached rest after its entry.
    get rests() {
      return rests;
    },
    // Moves the page clock on by `seconds` and draws a frame.
    advance(seconds: number) {
      clock += seconds * 1000;
      update();
    },
    push(over: Partial<Snapshot> = {}) {
      store.receive(snapshotFixture(++seq, over));
      update();
    },
  };
}
