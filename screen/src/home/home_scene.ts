// The home view plugged into the page frame: the frame loop that runs the home update every
// frame, the entry with its skips, the keys of the home, and the still-map switch.

import { tick } from 'svelte';
import type { Layout } from '../frame/layout';
import type { SceneHooks } from '../frame/ports';
import type { ScreenState } from '../frame/screen_state.svelte';
import { markWhenPainted } from '../frame/start_marks';
import { STORAGE_KEYS, writeStored } from '../frame/storage';
import { FrameLoop, browserLoopHost, homeCovered, type LoopHost, type LoopModel } from '../map/frame_loop';
import { frameRing, restFrameMs } from '../map/map_layer';
import type { LauncherStore } from '../store';
import { HomeActions, browserTimers, enterPlays, keySkips, pointerSkips, type HomeNav, type Timers } from './actions';
import { Entry } from '../map/entry';
import type { FrameHost, HomeFrame } from '../map/home_frame';
import { HomeTrack, homeUpdate } from './home_update';

export interface HomeDeps {
  store: LauncherStore;
  page: ScreenState;
  nav: HomeNav;
  layout: Pick<Layout, 'measure' | 'value'> & { dirty: boolean };
  host?: LoopHost;
  // Nobody can see the page: the loop rests (by default the document's own word).
  hidden?: () => boolean;
  timers?: Timers;
  // The system prefers reduced motion.
  systemReduced?: () => boolean;
  timeZone?: string;
  // Called once, when the home first reaches rest after its entry (by default a painted start mark).
  atRest?: () => void;
}

export interface Home extends FrameHost {
  hooks: SceneHooks;
  actions: HomeActions;
  track: HomeTrack;
  skipEntry(): void;
  setLight(on?: boolean): void;
}

export function createHome(deps: HomeDeps): Home {
  const { store, page, nav } = deps;
  const host = deps.host ?? browserLoopHost(window, deps.hidden);
  const entry = homeEntry(page, deps.atRest ?? (() => markWhenPainted('play')));
  const track = new HomeTrack();
  const steps = new FrameSteps(host);
  const clock = { r: 0 };
  const shown = () => loop.clockStarted;
  const model = homeModel({ deps, host, entry, track, steps, clock, shown });
  const loop: FrameLoop<HomeFrame> = new FrameLoop(host, model);

  const actions = new HomeActions(store, nav, deps.timers ?? browserTimers, (copied) => {
    track.copied = copied;
    loop.requestFrames(true);
  });

  function skipEntry(): void {
    if (!page.rest && entry.skip(clock.r)) loop.requestFrames(true);
  }

  const setLight = stillMapSwitch(page, deps.systemReduced ?? (() => false), entry, loop, clock);

  return {
    hooks: sceneHooks(page, entry, loop, actions, skipEntry, setLight),
    actions,
    entry,
    track,
    loop,
    addFramePainter: (order, painter) => loop.addFramePainter(order, painter),
    addFrameStep: (step) => steps.add(step),
    requestFrames: (force = false) => loop.requestFrames(force),
    skipEntry,
    setLight,
  };
}

// The entry, which marks itself seen the first time the home reaches rest.
function homeEntry(page: ScreenState, atRest: () => void): Entry {
  return new Entry(page.entryMode, () => {
    writeStored(STORAGE_KEYS.entrySeen, '1');
    atRest();
  });
}

// Real seconds on the page's clock of the last frame, which the entry's skips take as their time.
interface PageClock {
  r: number;
}

// What others run on every frame after the home update, painted or not.
class FrameSteps {
  readonly #steps: ((frame: HomeFrame) => void)[] = [];
  #failed = false;

  constructor(private readonly host: LoopHost) {}

  add(step: (frame: HomeFrame) => void): void {
    this.#steps.push(step);
  }

  run(frame: HomeFrame): void {
    for (const step of this.#steps) {
      // A failing step must not keep the painters from the frame.
      try {
        step(frame);
      } catch (error) {
        if (!this.#failed) this.host.report('frame loop: a frame step failed', error);
        this.#failed = true;
      }
    }
  }
}

// Milliseconds since the page last changed screens, as the frame loop's host counts them.
function screenSwitches(page: ScreenState, host: LoopHost): () => number {
  let shown = page.screen;
  let switchedAt = host.now();
  return () => {
    if (page.screen !== shown) {
      shown = page.screen;
      switchedAt = host.now();
    }
    return host.now() - switchedAt;
  };
}

interface ModelParts {
  deps: HomeDeps;
  host: LoopHost;
  entry: Entry;
  track: HomeTrack;
  steps: FrameSteps;
  clock: PageClock;
  // The page's boot shows the home and has started its clock.
  shown: () => boolean;
}

// The frame loop's model: the home update for each frame, then the frame the steps and painters get.
function homeModel({ deps, host, entry, track, steps, clock, shown }: ModelParts): LoopModel<HomeFrame> {
  const { store, page, layout } = deps;
  const measured = { key: '' };
  const sinceSwitch = screenSwitches(page, host);
  return {
    update(now: number) {
      clock.r = now;
      // While the launched game runs nobody watches the entry: the home shows itself at rest.
      if ((store.snapshot?.resting ?? false) && !page.rest) entry.skip(now);
      const switched = sinceSwitch();
      const result = homeUpdate(
        { store, screen: page, entry, track, r: now, now: Date.now(), shown: shown(), timeZone: deps.timeZone },
        measured,
      );
      if (result.remeasure) remeasure(layout);
      const covered = homeCovered({
        rest: page.rest,
        home: page.screen === 'home',
        reduced: page.reduced,
        sinceSwitch: switched,
      });
      const s = result.facts;
      const frame: HomeFrame = {
        t: page.t,
        s,
        rest: page.rest,
        lang: page.lang,
        covered,
        layoutSeq: layout.value.count,
      };
      steps.run(frame);
      const key = [frame.layoutSeq, page.lang, s.mode, s.silent, s.answered, s.noServer, page.rest, page.tier].join('|');
      return {
        frame,
        resting: store.snapshot?.resting ?? false,
        still: page.reduced || page.tier === 'none',
        rest: page.rest,
        covered,
        key,
        restFrameMs: restFrameMs(page.tier, frameRing(s, page.reduced)),
      };
    },
  };
}

function remeasure(layout: HomeDeps['layout']): void {
  layout.dirty = true;
  // The new texts are in the document once Svelte has applied them.
  void tick().then(() => {
    if (layout.dirty) layout.measure();
  });
}

// The still-map switch: on, off, or with nothing only the system's preference read again.
function stillMapSwitch(
  page: ScreenState,
  systemReduced: () => boolean,
  entry: Entry,
  loop: FrameLoop<HomeFrame>,
  clock: PageClock,
): (on?: boolean) => void {
  return (on?: boolean) => {
    if (on !== undefined) {
      page.light = on;
      writeStored(STORAGE_KEYS.light, on ? '1' : '0');
    }
    const reduced = page.light || systemReduced();
    if (reduced !== page.reduced) {
      page.reduced = reduced;
      // A change of motion ends an entry that was not skipped yet.
      entry.skip(clock.r);
    }
    loop.requestFrames(true);
  };
}

// What the page frame asks of the home: its loop, its keys and pointer presses, and the entry's facts.
function sceneHooks(
  page: ScreenState,
  entry: Entry,
  loop: FrameLoop<HomeFrame>,
  actions: HomeActions,
  skipEntry: () => void,
  setLight: (on?: boolean) => void,
): SceneHooks {
  return {
    startLoop: () => loop.requestFrames(),
    stopLoop: () => loop.stop(),
    redraw: () => loop.requestFrames(true),
    resetClock: () => loop.resetClock(),
    draw: (_t, warm) => {
      if (!warm) loop.requestFrames(true);
    },
    onKey: (event) => {
      if (page.screen === 'home' && keySkips(event, page.rest)) {
        // During the entry a key only ends it.
        event.preventDefault();
        skipEntry();
      } else if (enterPlays(event, { rest: page.rest, home: page.screen === 'home' })) {
        event.preventDefault();
        void actions.play(page.playOn);
      }
    },
    onPointer: (event) => {
      if (pointerSkips(event, page.rest)) skipEntry();
    },
    setLight,
    skipEntry,
    still: () => page.reduced || page.tier === 'none',
    meta: () => ({
      plan: { ...entry.plan },
      moments: entry.moments(),
      speed: entry.speed,
      entryMode: entry.mode,
    }),
    entryWindowMs: () => (entry.canPlay(page.reduced, page.tier) ? (entry.plan.E / entry.speed) * 1000 : 0),
  };
}
