// A home view wired as the page wires it, over a fake launcher that records every command, for
// the component tests.

import type { Bridge } from '../bridge/bridge';
import { ScreenState, type EntryMode } from '../frame/screen_state.svelte';
import { rebaseClock } from '../map/world_clock';
import { LauncherStore, type Snapshot } from '../store';
import { snapshotFixture } from '../store/fixtures';
import { HomeActions, type HomeNav, type Timers } from './actions';
import { Entry } from './entry';
import { HomeTrack, homeUpdate } from './home_update';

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

export function homeHarness(options: { rest?: boolean; timers?: Timers } = {}) {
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
  let now = 1_765_000_000_000;
  const store = new LauncherStore({ bridge, now: () => now, rebaseClock });
  const screen = homeScreen(options.rest === false ? 'full' : 'off');
  const entry = new Entry(screen.entryMode);
  const track = new HomeTrack();
  const went: string[] = [];
  const nav: HomeNav = {
    go: (s) => void went.push(s),
    openSupport: () => void went.push('support'),
  };
  const measured = { key: '' };
  let r = 0;
  const update = () => {
    homeUpdate({ store, screen, entry, track, r, now, timeZone: 'UTC' }, measured);
  };
  const actions = new HomeActions(store, nav, options.timers, (copied) => {
    track.copied = copied;
    update();
  });
  let seq = 0;
  return {
    store,
    screen,
    entry,
    track,
    actions,
    sent,
    went,
    answers,
    update,
    // Moves both clocks on by `seconds`.
    advance(seconds: number) {
      r += seconds;
      now += seconds * 1000;
      update();
    },
    push(over: Partial<Snapshot> = {}) {
      store.receive(snapshotFixture(++seq, over));
      update();
    },
    skips: 0,
  };
}
