// What the frame hands down to the components inside the app shell (home blocks, screens, voice
// bar): the page state, navigation (with the inner back-step and the support request) and the
// layout measure.

import { getContext, setContext } from 'svelte';
import type { Layout } from './layout';
import type { Navigation } from './navigation';
import type { ScreenState } from './screen_state.svelte';

export interface Frame {
  page: ScreenState;
  nav: Navigation;
  layout: Layout;
}

const KEY = Symbol('frame');

export function setFrame(frame: Frame): void {
  setContext(KEY, frame);
}

export function getFrame(): Frame {
  const frame = getContext<Frame | undefined>(KEY);
  if (!frame) throw new Error('used outside the app shell');
  return frame;
}
