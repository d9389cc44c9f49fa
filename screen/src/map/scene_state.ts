// Opacities and switches of the scene's frame state over the entry: the target square's frame,
// the tie line to the optic, the leader line to the play button, the play button's frame, the
// optic's opening and its stamp, and the ping tag after each answer.

import type { EntryPlan } from './entry';
import { easeOut, ramp } from './easing';
import { settledAt } from './seeker';

export interface SceneMoment {
  t: number;
  rest: boolean;
  plan: EntryPlan;
}

// Brightness of the lines between optic, square and button.
export function lineStrength(m: SceneMoment): number {
  if (m.rest) return 0.4;
  return m.t >= 0.8 ? 1 - 0.6 * ramp(m.t, m.plan.E, m.plan.E + 1) : 0;
}

// The square blinks as the optic first finds it, flashes filled, then stays as a quiet frame.
export function squareLook(m: SceneMoment): { stroke: number; fill: number } {
  const t = m.t;
  if (!m.rest && t < 0.45) return { stroke: 0, fill: 0 };
  if (!m.rest && t < 0.78) return { stroke: Math.floor((t - 0.45) / 0.11) % 2 === 0 ? 1 : 0, fill: 0 };
  if (!m.rest && t < 0.92) return { stroke: 1, fill: t >= 0.78 ? 0.35 : 0 };
  return { stroke: 0.8 * lineStrength(m), fill: 0 };
}

// `chase`: how far a chased patrol has wiped into the optic, 0 when none.
export function tieOpacity(m: SceneMoment, chase: number): number {
  return 0.5 * lineStrength(m) * (1 - chase);
}

export function leaderOpacity(m: SceneMoment): number {
  if (m.rest) return 1;
  if (m.plan.L !== null && m.t >= m.plan.L + 1.3) return ramp(m.t, m.plan.E - 0.2, m.plan.E + 0.3);
  return 0;
}

export function frameShown(m: SceneMoment): boolean {
  return m.rest || m.t >= settledAt(m.plan);
}

// The play button's frame jumps a little at each answer; `age` is real seconds since it.
export function frameBump(age: number | null, reduced: boolean): number {
  if (reduced || age === null || age < 0 || age >= 0.5) return 0;
  return -5 * Math.sin((age / 0.5) * Math.PI);
}

export function opticOpen(m: SceneMoment): { shown: boolean; open: number } {
  if (m.rest) return { shown: true, open: 1 };
  return { shown: m.t >= 0.78, open: easeOut(ramp(m.t, 0.8, 0.98)) };
}

// "No data": stamped over the optic when the server goes silent before its second zoom step.
// `silentScene` is the scene time of the first silence.
export function stampOpacity(m: SceneMoment, silentScene: number | null): number {
  if (m.rest || silentScene === null || silentScene >= 1.5) return 0;
  return ramp(m.t, silentScene, silentScene + 0.14);
}

// The ping tag after an answer; `age` is real seconds since it.
export function pingTagOpacity(p: {
  rest: boolean;
  silent: boolean;
  reduced: boolean;
  ping: number | null;
  age: number | null;
}): number {
  if (!p.rest || p.silent || p.reduced || p.ping === null || p.age === null || p.age < 0 || p.age >= 0.9) return 0;
  return 1 - ramp(p.age, 0.4, 0.9);
}
