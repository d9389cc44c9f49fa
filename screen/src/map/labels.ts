// Which place names the grid layer writes: towns, villages, camps and local names inside the view,
// each only where its label box clears the home view's blocks, the target square, the optic and
// the patrol tags.

import { ramp } from './easing';
import { PLACES, type Place } from './geometry';

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

const NAMED: ReadonlySet<Place['type']> = new Set(['City', 'Village', 'Camp', 'Local']);

export const NAMED_PLACES: readonly Place[] = PLACES.filter((p) => NAMED.has(p.type));

export function placeName(place: Place, lang: string): string {
  return (lang === 'ru' ? place.ru : place.en).toLocaleUpperCase(lang === 'ru' ? 'ru' : 'en');
}

// Places near the view's edges or under the top bar are left out.
export function placeInView(x: number, y: number, designHeight: number): boolean {
  return x >= 30 && x <= 1570 && y >= 60 && y <= Math.max(200, designHeight - 60);
}

export function labelBox(x: number, y: number, textWidth: number): Box {
  return { x: x - 6, y: y - 18, w: textWidth + 15, h: 24 };
}

export function widen(b: Box, by: number): Box {
  return { x: b.x - by, y: b.y - by, w: b.w + 2 * by, h: b.h + 2 * by };
}

// A patrol tag's box, from the tag's text position.
export function tagBox(x: number, y: number): Box {
  return { x: x - 4, y: y - 4, w: 150, h: 24 };
}

export function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

export function labelClear(box: Box, avoid: readonly Box[]): boolean {
  return !avoid.some((b) => overlaps(box, b));
}

// How far the names have faded in: from the marks time over 0.9 s, fully at rest.
export function marksOpacity(t: number, marksAt: number, rest: boolean): number {
  return rest ? 1 : ramp(t, marksAt, marksAt + 0.9);
}
