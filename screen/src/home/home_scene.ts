// The home view plugged into the page frame: the frame loop that runs the home update every
// frame, the entry with its skips, the keys of the home, and the still-map switch.

import { tick } from 'svelte';
import type { Layout } from '../frame/layout';
import type { SceneHooks } from '../frame/ports';
import type { ScreenState } from '../frame/screen_state.svelte';
import { markWhenPainted } from '../frame/start_marks';
import { STORAGE_KEYS, writeStored } from '../frame/storage';
import { FrameLoop, browserLoopHost, homeCovered, type LoopHost, type Painter } from '../map/frame_loop';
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
  const { store, page, nav, layout } = deps;
  const host = deps.host ?? browserLoopHost(window, deps.hidden);
  const systemReduced = deps.systemReduced ?? (() => false);
  const atRest = deps.atRest ?? (() => markWhenPainted('play'));
  const entry = new Entry(page.entryMode, () => {
    writeStored(STORAGE_KEYS.entrySeen, '1');
    atRest();
  });
  const track = new HomeTrack();
  const measured = { key: '' };
  let r = 0;
  const steps: ((frame: HomeFrame) => void)[] = [];
  let stepFailed = false;
  let shownScreen = page.screen;
  let switchedAt = host.now();

  const model = {
    update(now: number) {
      r = now;
      // While the launched game runs nobody watches the entry: the home shows itself at rest.
      if ((store.snapshot?.resting ?? false) && !page.rest) entry.skip(now);
      if (page.screen !== shownScreen) {
        shownScreen = page.screen;
        switchedAt = host.now();
      }
      const result = homeUpdate(
        { store, screen: page, entry, track, r, now: Date.now(), timeZone: deps.timeZone },
        measured,
      );
      if (result.remeasure) {
        layout.dirty = true;
        // The new texts are in the document once Svelte has applied them.
        void tick().then(() => {
          if (layout.dirty) layout.measure();
        });
      }
      const still = page.reduced || page.tier === 'none';
      const covered = homeCovered({
        rest: page.rest,
        home: page.screen === 'home',
        reduced: page.reduced,
        sinceSwitch: host.now() - switchedAt,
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
      for (const step of steps) {
        // A failing step must not keep the painters from the frame.
        try {
          step(frame);
        } catch (error) {
          if (!stepFailed) host.report('frame loop: a frame step failed', error);
          stepFailed = true;
        }
      }
      const key = [frame.layoutSeq, page.lang, s.mode, s.silent, s.answered, s.noServer, page.rest, page.tier].join('|');
      return {
        frame,
        resting: store.snapshot?.resting ?? false,
        still,
        rest: page.rest,
        covered,
        key,
        restFrameMs: restFrameMs(page.tier, frameRing(s, page.reduced)),
      };
    },
  };
  const loop = new FrameLoop<HomeFrame>(host, model);

  const actions = new HomeActions(store, nav, deps.timers ?? browserTimers, (copied) => {
    track.copied = copied;
    loop.requestFrames(true);
  });

  function skipEntry(): void {
    if (!page.rest && entry.skip(r)) loop.requestFrames(true);
  }

  function setLight(on?: boolean): void {
    if (on !== undefined) {
      page.light = on;
      writeStored(STORAGE_KEYS.light, on ? '1' : '0');
    }
    const reduced = page.light || systemReduced();
    if (reduced !== page.reduced) {
      page.reduced = reduced;
      // A change of motion ends an entry that was not skipped yet.
      entry.skip(r);
    }
    loop.requestFrames(true);
  }

  const hooks: SceneHooks = {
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

  return {
    hooks,
    actions,
    entry,
    track,
    loop,
    addFramePainter: (order, painter) => loop.addFramePainter(order, painter),
    addFrameStep: (step) => steps.push(step),
    requestFrames: (force = false) => loop.requestFrames(force),
    skipEntry,
    setLight,
  };
}
