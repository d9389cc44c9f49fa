// Page start: read the address's options, the stored keys and the motion preference once, and
// make the page-wide state that the app shell boots with.

import { shellInterface } from '../bridge/bridge';
import type { ShellInterface } from '../bridge/page_interface';
import { Layout } from './layout';
import { Navigation } from './navigation';
import type { SceneHooks } from './ports';
import { pageSight, type PageSight } from './sight';
import { readQuery, showcase, type QueryOptions } from './query';
import { ScreenState, entryModeAtLoad } from './screen_state.svelte';
import { STORAGE_KEYS, readStored } from './storage';

export interface PageStart {
  query: QueryOptions;
  state: ScreenState;
  nav: Navigation;
  layout: Layout;
  shell: ShellInterface | null;
  hooks: SceneHooks;
  sight: PageSight;
}

function systemReducedMotion(win: Window): boolean {
  try {
    return win.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  } catch {
    return false;
  }
}

export function startPage(hooks: SceneHooks = {}, win: Window = window, sight: PageSight = pageSight): PageStart {
  const query = readQuery(win.location.search);
  const light = readStored(STORAGE_KEYS.light) === '1';
  const reduced = light || systemReducedMotion(win);
  const shown = showcase(query.screen, query.label);
  const renderer = hooks.probeRenderer?.();
  const state = new ScreenState({
    screen: query.screen,
    state: shown.state,
    case: shown.case,
    reduced,
    light,
    entryMode: entryModeAtLoad(
      reduced,
      query.screen,
      readStored(STORAGE_KEYS.entry),
      readStored(STORAGE_KEYS.entrySeen),
    ),
    tier: renderer?.tier,
    renderer: renderer?.renderer,
    innerWidth: win.innerWidth,
    innerHeight: win.innerHeight,
  });
  hooks.planEntry?.(state);
  const nav = new Navigation(state, { skipEntry: () => hooks.skipEntry?.() });
  const layout = new Layout((h) => (state.viewH = h), win.document, win);
  return { query, state, nav, layout, shell: shellInterface(), hooks, sight };
}
