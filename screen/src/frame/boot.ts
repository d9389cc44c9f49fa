// The boot sequence: connect the store, wait for the faces and pictures, draw and measure, warm
// the scene up, then install the page's listeners and hooks and start the frame loop.

import { guardEmptyCopy } from './copy_guard';
import type { Layout } from './layout';
import type { Navigation } from './navigation';
import type { FrameStore, SceneHooks } from './ports';
import type { ScreenState } from './screen_state.svelte';
import { stageHeight } from './screen_state.svelte';
import { PageSight } from './sight';
import { markWhenPainted } from './start_marks';

// The six faces the first frame draws with.
export const BOOT_FACES = [
  "400 14px 'Martian Mono'",
  "500 14px 'Martian Mono'",
  "600 11px 'Martian Mono'",
  "700 72px 'Roboto Flex'",
  "300 40px 'Roboto Flex'",
  "800 48px 'Roboto Flex'",
] as const;
export const FACE_SAMPLE = 'KOVRA Играть Ёё 0123456789';

export interface BootContext {
  state: ScreenState;
  store: FrameStore;
  hooks: SceneHooks;
  nav: Navigation;
  layout: Layout;
  // Installs the inspection hooks (`__ready` is set by the boot itself).
  installHooks?: () => void;
  // Whether anybody can see the page; by default the document's own word.
  sight?: Pick<PageSight, 'onChange'>;
  doc?: Document;
  win?: Window;
}

// Loads the six faces; rejects when one of them is missing.
export async function loadFaces(doc: Document): Promise<void> {
  const fonts = doc.fonts;
  if (!fonts) return;
  const loaded = await Promise.all(BOOT_FACES.map((face) => fonts.load(face, FACE_SAMPLE)));
  if (loaded.some((faces) => faces.length === 0)) throw new Error('a face of the page did not load');
  await fonts.ready;
}

function frames(win: Window, count: number): Promise<void> {
  return new Promise((resolve) => {
    const step = (left: number) => {
      if (left === 0) resolve();
      else win.requestAnimationFrame(() => step(left - 1));
    };
    step(count);
  });
}

// Runs the boot; resolves with the function that removes its listeners (the page never calls it,
// tests and a remount do). A face or picture that fails to load stops the boot after the store
// is connected: no frame loop, no `started` class.
export async function boot(ctx: BootContext): Promise<() => void> {
  const { state, store, hooks, nav, layout } = ctx;
  const doc = ctx.doc ?? document;
  const win = ctx.win ?? window;
  const stops: (() => void)[] = [];
  const stopAll = () => {
    for (const s of stops.splice(0)) s();
  };

  // 1
  store.connect();
  // 2
  hooks.readColours?.();
  // 3
  try {
    await Promise.all([hooks.loadPicture?.(), loadFaces(doc)]);
    await doc.fonts?.ready;
  } catch (e) {
    console.error('the page could not start:', e);
    return stopAll;
  }
  // 4
  await hooks.preparePictures?.();
  state.ready = true;
  // 5
  hooks.draw?.(0, false);
  await doc.fonts?.ready;
  layout.measure();
  // 6
  for (const t of hooks.warmTimes?.() ?? []) hooks.draw?.(t, true);
  await frames(win, 2);
  // 7
  const redrawIfStill = () => {
    layout.dirty = true;
    if (state.rest && (hooks.still?.() ?? true) && state.screen === 'home') {
      layout.measure();
      hooks.redraw?.();
    }
  };
  if (typeof ResizeObserver !== 'undefined') {
    const watcher = new ResizeObserver(redrawIfStill);
    for (const el of doc.querySelectorAll('[data-unit="checks"] *, [data-home-block], [data-unit], [data-room]'))
      watcher.observe(el);
    stops.push(() => watcher.disconnect());
  }
  // 8
  const on = <K extends keyof WindowEventMap>(
    target: Window,
    type: K,
    handler: (e: WindowEventMap[K]) => void,
  ) => {
    target.addEventListener(type, handler);
    stops.push(() => target.removeEventListener(type, handler));
  };
  let resizeFrame = 0;
  on(win, 'resize', () => {
    if (resizeFrame) return;
    resizeFrame = win.requestAnimationFrame(() => {
      resizeFrame = 0;
      state.viewH = stageHeight(win.innerWidth, win.innerHeight);
      layout.measure();
      hooks.redraw?.();
    });
  });
  // Out of sight the loop rests; back in sight it starts again with a redraw.
  const sight = ctx.sight ?? new PageSight(doc, null);
  stops.push(
    sight.onChange((seen) => {
      if (!seen) hooks.stopLoop?.();
      else {
        hooks.startLoop?.();
        hooks.redraw?.();
      }
    }),
  );
  on(win, 'focus', () => hooks.startLoop?.());
  on(win, 'keydown', (e) => {
    guardEmptyCopy(e, doc);
    hooks.onKey?.(e);
    nav.handleKey(e);
  });
  on(win, 'pointerdown', (e) => hooks.onPointer?.(e));
  const motion = win.matchMedia?.('(prefers-reduced-motion: reduce)');
  if (motion) {
    const changed = () => hooks.setLight?.();
    motion.addEventListener('change', changed);
    stops.push(() => motion.removeEventListener('change', changed));
  }
  // 9
  ctx.installHooks?.();
  doc.documentElement.dataset.tier = state.tier;
  // The home's first frame is this task's: its mark is asked for before the draw, in which a home
  // without an entry is already at rest and asks for its own mark of that.
  markWhenPainted('home', win);
  hooks.resetClock?.();
  hooks.draw?.(0, false);
  if (!hooks.startLoop) {
    // Nothing draws the home yet: it is at rest from the start.
    state.rest = true;
    state.entry = false;
  }
  doc.documentElement.classList.add('started');
  (win as unknown as { __ready?: boolean }).__ready = true;
  hooks.startLoop?.();
  return stopAll;
}
