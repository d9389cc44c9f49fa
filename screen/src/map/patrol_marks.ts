// The patrols on the map at rest: which poll step they stand at, where each marker is as it slides
// to its next step, the tags beside them, and the trail segments of the last steps.

import { easeOut, ramp } from './easing';
import { firstEpisodeStep, patrolAt, stepTime, TRACKS, type Track } from './patrols';
import { toDesign, type Camera, type Point } from './geometry';
import { labelClear, tagBox, type Box } from './labels';

export const TRAIL_STEPS = 24;

// The step the markers stand at: answers since the last silence, less one; without motion the
// first episode's step. None before the second answer.
export function markerStep(p: { answers: number; reduced: boolean; k0: number }): number | null {
  const s = p.reduced ? p.k0 : p.answers - 1;
  return s >= 1 ? s : null;
}

export function firstStep(answerAt: number, E: number, speed: number): number {
  return firstEpisodeStep(answerAt, E, speed);
}

// A patrol's map point at poll step k.
export function placeAtStep(track: Track, answerAt: number, k: number): Point {
  return patrolAt(track, stepTime(answerAt, k));
}

// The marker slides from the previous step to this one over 0.25 s after the answer.
export function markerPoint(track: Track, answerAt: number, s: number, sinceAnswer: number, reduced: boolean): Point {
  const to = placeAtStep(track, answerAt, s);
  if (reduced) return to;
  const from = placeAtStep(track, answerAt, s - 1);
  const f = easeOut(ramp(sinceAnswer, 0, 0.25));
  return { x: from.x + (to.x - from.x) * f, y: from.y + (to.y - from.y) * f };
}

// How strongly the trails show: they fade in after the entry and brighten at each answer.
export function trailAlpha(t: number, sinceAnswer: number, reduced: boolean): number {
  if (reduced) return 0.85;
  return easeOut(ramp(t, 4.05, 4.65)) * (0.72 + 0.28 * (1 - ramp(sinceAnswer, 0, 1.1)));
}

export function markerAlpha(t: number, reduced: boolean): number {
  return reduced ? 0.85 : easeOut(ramp(t, 4.05, 4.65));
}

// Whether the patrols change by themselves: while they fade in, and while the markers slide and
// the trails brighten after an answer. Else they change only with the camera, the step or the
// chase.
export function patrolsMoving(n: { t: number; pollAge: number | null; reduced: boolean; step: number | null }): boolean {
  if (n.reduced || n.step === null) return false;
  return n.t < 4.65 || (n.pollAge ?? Infinity) < 1.1;
}

export function markerSide(track: Track): number {
  return track.kind === 'vehicle' ? 22 : 16;
}

export function markerInView(p: Point, designH: number): boolean {
  return p.x >= 20 && p.x <= 1580 && p.y >= 56 && p.y <= Math.max(200, designH - 50);
}

export interface Marker {
  track: Track;
  // Design units under the camera.
  at: Point;
  side: number;
  tag: Point | null;
}

// Markers in view, each with its tag where the tag's box clears the blocks and the square.
export function markers(p: {
  answerAt: number;
  s: number;
  sinceAnswer: number;
  reduced: boolean;
  cam: Camera;
  designH: number;
  avoid: readonly Box[];
}): Marker[] {
  const out: Marker[] = [];
  for (const track of TRACKS) {
    const m = markerPoint(track, p.answerAt, p.s, p.sinceAnswer, p.reduced);
    const at = toDesign(p.cam, m.x, m.y);
    if (!markerInView(at, p.designH)) continue;
    const side = markerSide(track);
    const tagAt = { x: at.x + side / 2 + 6, y: at.y - side / 2 - 16 };
    const tag = labelClear(tagBox(tagAt.x, tagAt.y), p.avoid) ? tagAt : null;
    out.push({ track, at, side, tag });
  }
  return out;
}

// The moves of the last steps up to s, oldest first: for each step the segment of every patrol.
export function trailSteps(answerAt: number, s: number): { k: number; moves: [Point, Point][] }[] {
  const steps = [];
  for (let k = Math.max(1, s - TRAIL_STEPS + 1); k <= s; k += 1) {
    steps.push({
      k,
      moves: TRACKS.map((t) => [placeAtStep(t, answerAt, k - 1), placeAtStep(t, answerAt, k)] as [Point, Point]),
    });
  }
  return steps;
}

// The chase view's trail: the last 6 seconds, 13 points half a second apart, oldest first.
export function chaseTrail(track: Track, tau: number): Point[] {
  return Array.from({ length: 13 }, (_, i) => patrolAt(track, tau - 6 + i * 0.5));
}
