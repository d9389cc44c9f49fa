// The inspection hooks on the page's global object, for outside tools that drive the page.

import type { SceneHooks } from './ports';
import type { ScreenState } from './screen_state.svelte';

export interface PageHooks {
  __ready?: boolean;
  __meta?: () => Record<string, unknown>;
  __probeReport?: unknown;
}

// `seq` reads the sequence number of the snapshot the page holds, so that a driver can wait for
// the page to have taken a snapshot it sent.
export function installInspection(
  state: ScreenState,
  hooks: SceneHooks,
  win: Window = window,
  seq: () => number | null = () => null,
): void {
  const page = win as unknown as PageHooks;
  page.__meta = () => ({
    seq: seq(),
    state: state.state,
    case: state.case,
    tier: state.tier,
    renderer: state.renderer,
    reduced: state.reduced,
    entryMode: state.entryMode,
    ...hooks.meta?.(),
  });
  if (!('__probeReport' in page)) page.__probeReport = null;
}
