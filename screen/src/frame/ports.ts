// What the frame needs of the launcher store and of the map and home parts, as small interfaces:
// the frame draws and boots with whatever is plugged in, and does without what is not.

import type { Language } from '../texts';
import type { ScreenState, Tier } from './screen_state.svelte';

export interface FrameStore {
  readonly lang: Language;
  // The text of the last failed command, or null.
  readonly error: string | null;
  readonly news: { readonly posts: readonly { readonly unread: boolean }[] } | null;
  readonly snapshot: { readonly resting: boolean } | null;
  connect(): unknown;
  setLanguage(language: Language): Promise<boolean>;
  openCommunity(place: 'INVITE' | 'SUPPORT'): Promise<boolean>;
}

// The map scene's and the home view's steps of the boot and their listeners. Every member is
// optional: until they exist the boot waits for the fonts only and draws nothing.
export interface SceneHooks {
  // At page start: the map renderer's tier and its description.
  probeRenderer?(): { tier: Tier; renderer: string };
  // At page start, once the screen state exists: the first entry plan.
  planEntry?(page: ScreenState): void;
  // Read the colour tokens from the style sheet.
  readColours?(): void;
  // Load the map picture; a rejection stops the boot after the store is connected.
  loadPicture?(): Promise<void>;
  // Prepare the scene's pictures (tinted copies when a renderer exists).
  preparePictures?(): Promise<void> | void;
  // Draw the frame at scene time t; `warm` draws without side effects.
  draw?(t: number, warm: boolean): void;
  // Scene times of the warm-up frames (1.6, the lock moment, end − 0.3 and end + 5).
  warmTimes?(): readonly number[];
  // Redraw now (resize, visibility, a watched size while at rest).
  redraw?(): void;
  startLoop?(): void;
  stopLoop?(): void;
  // Start the page clock at zero: the boot, as it shows the page. Until then the home is drawn at
  // its first moment and tells no rest.
  resetClock?(): void;
  // Key and pointer presses on the page (entry skip, Enter on play).
  onKey?(event: KeyboardEvent): void;
  onPointer?(event: PointerEvent): void;
  // The still-map switch with nothing: the system's reduced-motion preference changed.
  setLight?(on?: boolean): void;
  // Skip the entry when it still plays.
  skipEntry?(): void;
  // Whether the home is at rest without animation (a watched size change then redraws at once).
  still?(): boolean;
  // For `__meta`: entry plan and moments, speed.
  meta?(): Record<string, unknown>;
  // The entry window of the probe in milliseconds (0 when no entry plays).
  entryWindowMs?(): number;
  // Whether the voice client is connected or has join requests waiting (the nav's voice dot).
  voiceDot?(): boolean;
}
