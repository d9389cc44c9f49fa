// The entry's seeker: the fixed hop path it searches along, the unidentified detections it throws
// up, when it settles, and the detection meter beside it.

import type { EntryPlan } from './entry';
import { easeIn, easeInOut, easeOut, ramp } from './easing';
import type { Point } from './geometry';
import { seeded } from './seeded';

export const SEEK_START = 0.35;
export const HOP = 0.32;
export const HOP_MOVE = 0.21;
const CENTRE: Point = { x: 800, y: 450 };

export const HOP_POINTS: readonly Point[] = (() => {
  const next = seeded(11);
  const points: Point[] = [{ x: 735.8, y: 284 }];
  for (let i = 0; i < 18; i += 1) {
    const x = 511.8 + next() * 448;
    const y = 205 + next() * 158;
    points.push({ x, y });
  }
  return points;
})();

export interface Detection {
  dx: number;
  dy: number;
  w: number;
  h: number;
  conf: number;
  j: number;
  life: number;
}

export const DETECTIONS: readonly Detection[] = (() => {
  const next = seeded(21);
  const between = (a: number, b: number) => a + next() * (b - a);
  return Array.from({ length: 40 }, () => ({
    dx: between(-150, 150),
    dy: between(-100, 100),
    w: between(36, 166),
    h: between(28, 124),
    conf: between(0.04, 0.34),
    j: between(0, 6.28),
    life: between(0.45, 0.85),
  }));
})();

function hopPoint(k: number): Point {
  return HOP_POINTS[k % HOP_POINTS.length] ?? CENTRE;
}

// Hops made (arrivals at a point) by scene time t: hop k arrives 0.21 s after it begins.
export function hopsArrived(t: number): number {
  return Math.max(0, Math.floor((t - SEEK_START - HOP_MOVE) / HOP) + 1);
}

export function hopArrival(k: number): number {
  return SEEK_START + k * HOP + HOP_MOVE;
}

// Where the searching seeker is: first from the centre to the first point, then point to point,
// round and round.
export function seekerPath(t: number): Point {
  if (t < SEEK_START) return CENTRE;
  const k = Math.floor((t - SEEK_START) / HOP);
  const from = k === 0 ? CENTRE : hopPoint(k - 1);
  const to = hopPoint(k);
  const p = easeInOut(Math.min(1, (t - SEEK_START - k * HOP) / HOP_MOVE));
  return { x: from.x + (to.x - from.x) * p, y: from.y + (to.y - from.y) * p };
}

// The seeker rests on the play button from this scene time on.
export function settledAt(plan: EntryPlan): number {
  return plan.L !== null ? plan.L + 1.3 : (plan.A ?? plan.E - 0.9) + 0.9;
}

function meterSearching(t: number): number {
  return t < 2 ? 0.58 * easeOut(ramp(t, SEEK_START, 2)) : 0.58 + 0.03 * Math.sin(7 * t);
}

// The detection meter, 0 to 1: it fills while searching, climbs to full from the answer to the
// lock, and sinks to nothing when the seeker gives up. `answerScene` is the first answer in scene time.
export function meterValue(t: number, plan: EntryPlan, answerScene: number | null): number {
  if (plan.L !== null) {
    const from = Math.max(answerScene ?? plan.L, 1.2);
    if (t < from) return meterSearching(t);
    const v0 = meterSearching(from);
    return v0 + (1 - v0) * easeInOut(ramp(t, from, plan.L));
  }
  if (plan.A !== null && t >= plan.A) {
    return meterSearching(plan.A) * (1 - easeIn(ramp(t, plan.A, plan.A + 0.5)));
  }
  return meterSearching(t);
}

export function meterText(v: number, label: string): string {
  return `${label} ${Math.round(v * 100)}%`;
}
