// The home view's start on the page: made once the page frame has started, with the page's own
// launcher store. Its scene hooks go into the frame's hooks object, which the boot and the
// navigation already hold.

import type { PageStart } from '../frame/page_start';
import { installOverlays, type SceneOverlays } from '../map/scene_overlays';
import type { LauncherStore } from '../store';
import { createHome, type Home } from './home_scene';
import { installHomeInspection } from './inspect_home';

export function startHome(start: PageStart, store: LauncherStore, win: Window = window): Home & { overlays: SceneOverlays } {
  const motion = win.matchMedia?.('(prefers-reduced-motion: reduce)');
  const home = createHome({
    store,
    page: start.state,
    nav: start.nav,
    layout: start.layout,
    systemReduced: () => motion?.matches ?? false,
  });
  Object.assign(start.hooks, home.hooks);
  installHomeInspection(win);
  const overlays = installOverlays({
    home,
    page: start.state,
    layout: start.layout,
    peak: start.query.patrols,
    look: start.query.look,
    win,
  });
  return { ...home, overlays };
}
