// What the store is built over: the launcher's interface, the clocks, the browser's languages and
// whether the page can be seen; and their forms in the page.

import { shellBridge, type Bridge } from '../bridge/bridge';
import { freshClock, type ClockRebase } from './world_clock';

// Whether anybody can see the page: the window minimised, or out of sight as the launcher says,
// hides it.
export interface PageVisibility {
  hidden(): boolean;
  // Calls `shown` each time the page becomes visible; gives the function that stops it.
  onShown(shown: () => void): () => void;
}

export interface StoreDeps {
  bridge: Bridge;
  rebaseClock: ClockRebase;
  now: () => number;
  preferredLanguages: () => readonly string[];
  visibility: PageVisibility;
}

function browserLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  if (navigator.languages && navigator.languages.length > 0) return navigator.languages;
  return navigator.language ? [navigator.language] : [];
}

const documentVisibility: PageVisibility = {
  hidden: () => typeof document !== 'undefined' && document.hidden,
  onShown: (shown) => {
    if (typeof document === 'undefined') return () => {};
    const changed = () => {
      if (!document.hidden) shown();
    };
    document.addEventListener('visibilitychange', changed);
    return () => document.removeEventListener('visibilitychange', changed);
  },
};

export const DEFAULT_DEPS: StoreDeps = {
  bridge: shellBridge,
  rebaseClock: (_previous, worldTime, now) => freshClock(worldTime, now),
  now: () => Date.now(),
  preferredLanguages: browserLanguages,
  visibility: documentVisibility,
};
