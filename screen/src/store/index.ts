// The page's one launcher store, made when the page's script loads; the boot connects it.

import { pageSight } from '../frame/sight';
import { rebaseClock } from '../map/world_clock';
import { LauncherStore } from './launcher_store.svelte';

export {
  LauncherStore,
  PLACEHOLDER_LAUNCHER,
  PLACEHOLDER_MODS_JOB,
  PLACEHOLDER_READINESS,
  RESTART_COUNTDOWN_SECS,
} from './launcher_store.svelte';
export type { CommunityPlace, KnownSize, StoreDeps } from './launcher_store.svelte';
export type * from './snapshot';
export { freshClock } from './world_clock';
export type { ClockRebase, WorldClock } from './world_clock';

export const launcher = new LauncherStore({ rebaseClock, visibility: pageSight });
