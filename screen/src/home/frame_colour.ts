// The colour class of the play button's frame, from the three tones and the display mode.

import type { DisplayMode } from '../map/home_frame';
import type { Tone } from './home_view';

export type FrameColour = 'ink' | 'dim' | 'target';

export function frameColour(tones: { dayz: Tone; mods: Tone; server: Tone }, mode: DisplayMode | string): FrameColour {
  const all = [tones.dayz, tones.mods, tones.server];
  if (all.includes('bad')) return 'target';
  if (all.some((t) => t !== 'ok')) return 'dim';
  if (mode === 'ready') return 'ink';
  if (mode === 'blocked' || mode === 'silent') return 'target';
  return 'dim';
}
