// The invented patrols that move over the map once the server answers: their tracks, where each
// one is at a given time, the poll steps they advance by and the minute-long episodes in which the
// drone optic follows one of them.

import type { Point } from './geometry';

export type PatrolKind = 'vehicle' | 'robot';

export interface Track {
  id: string;
  kind: PatrolKind;
  // Picture pixels per second.
  speed: number;
  phase: number;
  route: readonly Point[];
  // Distance along the route at each point.
  len: readonly number[];
  total: number;
}

function track(id: string, kind: PatrolKind, metresPerSecond: number, start: number, route: [number, number][]): Track {
  const points = route.map(([x, y]) => ({ x, y }));
  const len: number[] = [];
  let total = 0;
  points.forEach((p, i) => {
    const prev = points[i - 1];
    if (prev) total += Math.hypot(p.x - prev.x, p.y - prev.y);
    len.push(total);
  });
  const speed = metresPerSecond / 4;
  // Ten seconds in, each patrol stands at its start fraction.
  return { id, kind, speed, phase: start * total - 10 * speed, route: points, len, total };
}

export const TRACKS: readonly [Track, Track, Track, Track] = [
  track('T-01', 'vehicle', 15, 0.8, [
    [1050, 0], [1080, 90], [1110, 125], [1125, 175], [1130, 225], [1140, 270], [1160, 300],
    [1205, 320], [1220, 350], [1230, 400], [1232, 450], [1240, 500], [1245, 560],
  ]),
  track('T-02', 'vehicle', 13, 0.3, [
    [900, 650], [960, 677], [1000, 695], [1030, 700], [1040, 725], [1050, 770], [1047, 795], [1035, 810],
  ]),
  track('T-03', 'robot', 5, 0.4, [
    [1180, 760], [1160, 790], [1150, 840], [1145, 880], [1140, 910], [1110, 940], [1075, 960], [1065, 990],
  ]),
  track('T-04', 'robot', 5, 0.62, [[1160, 300], [1205, 320], [1250, 320], [1300, 325], [1360, 340], [1390, 360]]),
];

export interface PatrolPlace extends Point {
  // Direction of travel in radians, picture axes (y downward).
  heading: number;
}

// The point at a distance along the route, and the direction of the segment that holds it.
function along(t: Track, dist: number, back: boolean): PatrolPlace {
  let i = 1;
  while (i < t.route.length - 1 && (t.len[i] ?? 0) < dist) i += 1;
  const a = t.route[i - 1] ?? { x: 0, y: 0 };
  const b = t.route[i] ?? a;
  const from = t.len[i - 1] ?? 0;
  const span = (t.len[i] ?? from) - from;
  const f = span > 0 ? (dist - from) / span : 0;
  const heading = back ? Math.atan2(a.y - b.y, a.x - b.x) : Math.atan2(b.y - a.y, b.x - a.x);
  return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f, heading };
}

// Patrols run out to the end of their route and back, forever.
export function patrolAt(t: Track, tau: number): PatrolPlace {
  const cycle = 2 * t.total;
  const u = (((t.phase + tau * t.speed) % cycle) + cycle) % cycle;
  return u < t.total ? along(t, u, false) : along(t, cycle - u, true);
}

// Real seconds between poll steps; the server is asked once a step.
export const POLL_STEP = 3;
export const EPISODE_EVERY = 60;
export const EPISODE_SHOWN = 30;
export const WIPE = 0.6;

export function stepTime(answerAt: number, k: number): number {
  return answerAt + k * POLL_STEP;
}

// The first poll step at least four real seconds after the entry's end.
export function firstEpisodeStep(answerAt: number, E: number, speed: number): number {
  return Math.max(0, Math.ceil((E / speed + 4 - answerAt) / POLL_STEP));
}

export interface EpisodeFacts {
  // Real seconds since the scene started.
  r: number;
  answerAt: number | null;
  E: number;
  speed: number;
  answered: boolean;
  silent: boolean;
  // The scene time reached the entry's end.
  rest: boolean;
  reduced: boolean;
  // The page option that switches the patrols off.
  peak: boolean;
}

export interface Episode {
  track: Track;
  // How far the chase view has wiped in, 0 to 1.
  wipe: number;
}

export function patrolsShown(f: EpisodeFacts): boolean {
  return f.peak && f.answered && !f.silent && f.rest && f.answerAt !== null;
}

// The patrol the optic follows now, if any: each minute from the first episode step the next
// patrol for half a minute. Without motion the optic rests on the first patrol.
export function episodeAt(f: EpisodeFacts): Episode | null {
  if (!patrolsShown(f) || f.answerAt === null) return null;
  if (f.reduced) return { track: TRACKS[0], wipe: 1 };
  const start = stepTime(f.answerAt, firstEpisodeStep(f.answerAt, f.E, f.speed));
  if (f.r < start) return null;
  const i = Math.floor((f.r - start) / EPISODE_EVERY);
  const into = f.r - start - i * EPISODE_EVERY;
  if (into >= EPISODE_SHOWN + WIPE) return null;
  const wipe = Math.min(1, into / WIPE, (EPISODE_SHOWN + WIPE - into) / WIPE);
  return { track: TRACKS[i % TRACKS.length] ?? TRACKS[0], wipe };
}
