// The page's one launcher store, made when the page's script loads; the boot connects it.

import { pageSight } from '../frame/sight';
import { rebaseClock } from '../map/world_clock';
import { LauncherStore } from './launcher_store.svelte';

export { LauncherStore, RESTART_COUNTDOWN_SECS, SIGN_IN_WAIT_MINUTES, signInNote } from './launcher_store.svelte';
export type { KnownSize } from './launcher_store.svelte';
export type { CommunityPlace } from './launcher_commands.svelte';
export { PLACEHOLDER_LAUNCHER, PLACEHOLDER_MODS_JOB, PLACEHOLDER_READINESS } from './placeholders';
export type { StoreDeps } from './store_deps';
export type * from './snapshot';
export { freshClock } from './world_clock';
export type { ClockRebase, WorldClock } from './world_clock';

export const launcher = new LauncherStore({ rebaseClock, visibility: pageSight });
