// The drone optic's zoom: which step it shows at a scene time, how far that step's picture has
// developed, and the label and readout under it.

import type { HudLabels, HudWords } from '../texts';
import { ramp } from './easing';
import { TARGET, squareName, worldPoint } from './geometry';

export const MAGNIFICATIONS = [1, 2, 4, 8] as const;
// Scene times at which steps 1, 2 and 3 begin.
const STEP_STARTS = [0, 0.8, 1.5, 2.2] as const;
export const OPTIC_W = 361.2;
export const OPTIC_H = 216;

export type OpticStep = 0 | 1 | 2 | 3;

export interface OpticFacts {
  t: number;
  rest: boolean;
  answered: boolean;
  silent: boolean;
  noServer: boolean;
}

// A silent server, or none at all, is never shown closer than ×4.
export function opticStep(f: OpticFacts): OpticStep {
  let step: OpticStep = 3;
  if (!f.rest) step = f.t < 0.8 ? 0 : f.t < 1.5 ? 1 : f.t < 2.2 ? 2 : 3;
  return step === 3 && (f.silent || f.noServer) ? 2 : step;
}

export function magnification(step: OpticStep): number {
  return MAGNIFICATIONS[step];
}

// The crop the optic shows, in picture pixels across, and in world metres.
export function cropWidth(step: OpticStep): number {
  return 1440 / magnification(step);
}

export function cropMetres(step: OpticStep): number {
  return Math.round(cropWidth(step) * 4);
}

export interface DevelopFacts extends OpticFacts {
  // Real seconds since the start.
  r: number;
  // Real seconds of the first answer, and the same in scene time (times the entry's speed).
  answerAt: number | null;
  answerScene: number | null;
}

// How far the current step's sharp picture is revealed, 0 to 1. The last step waits for the first
// answer: an unanswered server never gets a sharp close-up.
export function development(f: DevelopFacts): number {
  const step = opticStep(f);
  if (step < 3) return f.rest ? 1 : ramp(f.t, STEP_STARTS[step] + 0.02, STEP_STARTS[step] + 0.32);
  if (!f.answered || f.answerAt === null) return 0;
  if (f.rest) return ramp(f.r, f.answerAt + 0.02, f.answerAt + 0.36);
  const from = Math.max(2.2, f.answerScene ?? f.answerAt) + 0.02;
  return ramp(f.t, from, from + 0.34);
}

export function opticLabel(hud: HudLabels): string {
  const target = worldPoint(TARGET.px, TARGET.py);
  return `${hud.enh} · ${hud.square} ${squareName(target.x, target.z)}`;
}

function readoutOf(mag: number, x: number, z: number, metres: number, hud: HudLabels): string {
  return `×${mag} · X ${x} · Z ${z} · ${metres}\u00a0${hud.m}`;
}

// The readout names the target's world point and the crop width; it starts at the first zoom step,
// and while the close-up waits for the first answer it says so, in running text's letters.
export function opticReadout(f: OpticFacts, hud: HudLabels, words: Pick<HudWords, 'enh'>): string {
  const step = Math.max(1, opticStep(f)) as OpticStep;
  const target = worldPoint(TARGET.px, TARGET.py);
  const text = readoutOf(magnification(step), target.x, target.z, cropMetres(step), hud);
  return step === 3 && !f.answered && !f.silent ? `${text} · ${words.enh}…` : text;
}

// While a patrol is chased the optic follows it at ×8.
export function chaseReadout(px: number, py: number, hud: HudLabels): string {
  const p = worldPoint(px, py);
  return readoutOf(8, p.x, p.z, cropMetres(3), hud);
}
