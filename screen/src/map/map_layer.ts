// The base map layer's maths, shared by the GPU shader's uniforms and the 2D path: the wake line
// the map is revealed under, the answer ring, grain frames, the map's opacity, and which still
// picture stands in when nothing can draw.

import type { Tier } from '../frame/screen_state.svelte';
import { clamp, easeInOut } from './easing';
import { REST_FRAME_MS } from './frame_loop';
import { DESIGN_W, TARGET_CELL } from './geometry';
import { gradeOpacity } from './look';

// The entry reveals the map downward over its first 0.35 s.
export function reveal(t: number, rest: boolean): number {
  return rest ? 1 : clamp(t / 0.35, 0, 1);
}

// Rows at or above this line (design units) are drawn; layers cover at least 900 units.
export function wakeLine(t: number, rest: boolean, designHeight: number): number {
  return Math.max(900, designHeight) * easeInOut(reveal(t, rest));
}

// Rings of cells around the target: how far a cell is from it.
export function ringDistance(col: number, row: number): number {
  return Math.max(Math.abs(col - TARGET_CELL.col), Math.abs(row - TARGET_CELL.row));
}

// Intensity of the answer ring at a cell `d` rings out, `age` real seconds after the answer: it
// widens six cells a second and fades between 1.2 and 2 seconds.
export function ringHit(age: number, d: number): number {
  return Math.max(0, 1 - Math.abs(6 * age - d) / 1.2) * (1 - clamp((age - 1.2) / 0.8, 0, 1));
}

// The ring's age, or null when there is no ring to draw.
export function ringAge(f: {
  answered: boolean;
  silent: boolean;
  reduced: boolean;
  // Real seconds since the latest answer, when known.
  pollAge: number | null;
}): number | null {
  if (!f.answered || f.silent || f.reduced || f.pollAge === null) return null;
  return f.pollAge;
}

// How often the home view is painted at rest, in milliseconds. The GPU draws a frame for next to
// nothing: one per grain pattern. On the 2D path every painted frame redraws the whole window on
// the processor (tens of milliseconds with a software renderer), so it is painted as seldom as the
// drift allows without a visible jump: at its fastest, 2.5 design units a second, the map moves
// one pixel of a 1600-pixel window per 400 ms frame, and the grain changes with each frame. While
// an answer ring widens (six cells a second, for 2 seconds) the GPU rate holds on both paths.
export const SOFT_REST_FRAME_MS = 400;

export function restFrameMs(tier: Tier, ring: number | null): number {
  if (tier === 'gpu' || (ring !== null && ring < 2)) return REST_FRAME_MS;
  return SOFT_REST_FRAME_MS;
}

// On the 2D path at rest the camera stands on whole pixels of the window, `width` CSS pixels wide
// (the base canvas's pixels): a rest frame shows the map, its labels and its marks moved by a
// whole pixel or not at all, and is painted only when they moved, with the next grain pattern.
// Each painted frame costs the web view a repaint of the whole window; the drift crosses a pixel
// every 0.4 s at its fastest and far more seldom near its turns. Design units to a pixel, or 0
// while the camera glides (the entry, the GPU).
export function cameraPixel(tier: Tier, rest: boolean, width: number): number {
  return tier === 'soft' && rest && width > 0 ? DESIGN_W / width : 0;
}

// The ring's age for a frame's facts, whose poll age counts only once an answer time is known.
export function frameRing(
  s: { answered: boolean; silent: boolean; answerT: number | null; pollAge: number },
  reduced: boolean,
): number | null {
  return ringAge({ answered: s.answered, silent: s.silent, reduced, pollAge: s.answerT === null ? null : s.pollAge });
}

// The grain pattern changes 24 times a second.
export function grainFrame(t: number): number {
  return Math.floor(t * 24) % 97;
}

export function grainTile(t: number): number {
  return Math.floor(t * 24) % 4;
}

// Opacity of the map over the void; the 2D path takes the graded form of the shader's values.
export function mapOpacity(silent: boolean, graded: boolean, look = true): number {
  const a = silent ? 0.5 : 0.95;
  return graded ? gradeOpacity(a, look) : a;
}

// The still tier's picture: the wide one from 1440 CSS pixels up; only English and Russian have
// their own, and the other languages, written in Latin letters, take the English one.
export function stillPicture(cssWidth: number, lang: string): string {
  const width = cssWidth >= 1440 ? 1600 : 1280;
  return `map-${width}-${lang === 'ru' ? 'ru' : 'en'}.jpg`;
}
