// The home view's start on the page: made once the page frame has started, with the page's own
// launcher store. Its scene hooks go into the frame's hooks object, which the boot and the
// navigation already hold.

import type { PageStart } from '../frame/page_start';
import { installMapInspection, peakSchedule } from '../map/inspect_map';
import { MapScene } from '../map/map_scene';
import { installOverlays, type SceneOverlays } from '../map/scene_overlays';
import { scenePictures } from '../map/scene_pictures';
import { setToneLook } from '../map/tone_picture';
import type { LauncherStore } from '../store';
import { createHome, type Home } from './home_scene';
import { installHomeInspection } from './inspect_home';

export interface HomeStart extends Home {
  map: MapScene;
  overlays: SceneOverlays;
}

export function startHome(start: PageStart, store: LauncherStore, win: Window = window): HomeStart {
  const motion = win.matchMedia?.('(prefers-reduced-motion: reduce)');
  const home = createHome({
    store,
    page: start.state,
    nav: start.nav,
    layout: start.layout,
    hidden: () => start.sight.hidden(),
    systemReduced: () => motion?.matches ?? false,
  });
  const { query, state: page } = start;
  const overlays = installOverlays({
    home,
    page,
    layout: start.layout,
    peak: query.patrols,
    look: query.look,
    win,
  });
  overlays.pictures = () => scenePictures();
  setToneLook(query.look);
  const map = new MapScene({
    page,
    options: { look: query.look, still: query.still, topShade: query.topShade, grain: query.grain },
    plan: () => home.entry.plan,
    tags: () => overlays.tags.list,
    requestFrames: (force) => home.requestFrames(force),
    win,
  });
  home.addFramePainter(0, (frame) => map.paint(frame));
  Object.assign(start.hooks, home.hooks, {
    readColours: () => map.readColours(),
    loadPicture: () => map.loadPicture(),
    preparePictures: () => map.preparePictures(),
  });
  installHomeInspection(win);
  installMapInspection(win, {
    light: (on) => {
      home.setLight(on);
      return { light: page.light, reduced: page.reduced };
    },
    peak: () =>
      peakSchedule({
        answerAt: home.entry.answerAt,
        E: home.entry.plan.E,
        speed: home.entry.speed,
        peak: query.patrols,
        reduced: page.reduced,
      }),
  });
  return { ...home, map, overlays };
}
