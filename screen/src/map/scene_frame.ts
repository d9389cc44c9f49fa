// The scene's state of one tick, worked out once for the painters and the home elements: times,
// the camera, the chased patrol, and the frame state (the optic's box, the tie lines, the target
// square, the leader line and the play button's frame) that the home view draws from.

import type { EntryPlan } from './entry';
import type { Language } from '../texts/languages';
import { HUD_LABELS, HUD_WORDS } from '../texts';
import { camera, squareFrame, TARGET, toDesign, type Camera, type Point } from './geometry';
import { chaseReadout, opticLabel, opticReadout } from './optic';
import { episodeAt, type Episode } from './patrols';
import { firstStep, markerPoint, markerStep } from './patrol_marks';
import {
  frameBump,
  frameShown,
  leaderOpacity,
  opticOpen,
  squareLook,
  stampOpacity,
  tieOpacity,
  type SceneMoment,
} from './scene_state';
import { TRACK_TEXTS } from './track_texts';
import type { StageBox } from '../frame/layout';

export interface SceneFacts {
  r: number;
  t: number;
  rest: boolean;
  plan: EntryPlan;
  speed: number;
  answerAt: number | null;
  silentAt: number | null;
  answered: boolean;
  silent: boolean;
  noServer: boolean;
  // Reduced motion or the still tier.
  reduced: boolean;
  lang: Language;
  answers: number;
  // Real seconds since the latest answer, when there is one.
  pollAge: number | null;
  peak: boolean;
  play: StageBox;
  // The optic's bottom-right corner.
  dwin: Point;
  // Design units to a window pixel while the camera stands on whole pixels (`cameraPixel`).
  pixel?: number;
}

export interface SceneNow extends SceneFacts {
  cam: Camera;
  // The target square's centre, design units.
  target: Point;
  episode: Episode | null;
  // How far the chase view has wiped in; 0 with no patrol chased.
  chase: number;
  // The poll step the markers stand at, when they show.
  step: number | null;
  k0: number | null;
}

export function sceneNow(f: SceneFacts): SceneNow {
  const cam = camera(f.t, f.plan.E, f.reduced, f.pixel);
  const episode = episodeAt({
    r: f.r,
    answerAt: f.answerAt,
    E: f.plan.E,
    speed: f.speed,
    answered: f.answered,
    silent: f.silent,
    rest: f.rest,
    reduced: f.reduced,
    peak: f.peak,
  });
  const shown = f.peak && f.answered && !f.silent && f.rest && f.answerAt !== null;
  const k0 = f.answerAt === null ? null : firstStep(f.answerAt, f.plan.E, f.speed);
  const step = shown && k0 !== null ? markerStep({ answers: f.answers, reduced: f.reduced, k0 }) : null;
  return {
    ...f,
    cam,
    target: toDesign(cam, TARGET.px, TARGET.py),
    episode,
    chase: episode?.wipe ?? 0,
    step,
    k0,
  };
}

// The chased patrol's marker on the map, design units, while the markers show.
export function chasedMarker(n: SceneNow): Point | null {
  if (!n.episode || n.answerAt === null || n.step === null) return null;
  const p = markerPoint(n.episode.track, n.answerAt, n.step, n.pollAge ?? Infinity, n.reduced);
  return toDesign(n.cam, p.x, p.y);
}

function line(a: Point, b: Point): string {
  return `M${a.x.toFixed(1)} ${a.y.toFixed(1)}L${b.x.toFixed(1)} ${b.y.toFixed(1)}`;
}

// From the square's right edge to the play button's left: straight when level, else along the
// square's middle, then down or up 16 units before the button, then across.
export function leaderPath(sq: { x: number; y: number; w: number; h: number }, play: StageBox): string {
  const from = { x: sq.x + sq.w, y: sq.y + sq.h / 2 };
  const to = { x: play.x, y: play.y + play.h / 2 };
  if (Math.abs(from.y - to.y) <= 0.5) return line(from, to);
  const bend = to.x - 16;
  const f = (v: number) => v.toFixed(1);
  return `M${f(from.x)} ${f(from.y)}H${f(bend)}V${f(to.y)}H${f(to.x)}`;
}

export interface FrameState {
  dwin: { shown: boolean; open: number; label: string; readout: string; lost: boolean; stamp: number; chase: number };
  tie: { a: number; d: string };
  tie2: { a: number; d: string };
  leader: { a: number; d: string; lost: boolean };
  sq: { x: number; y: number; w: number; h: number; stroke: number; fill: number };
  frameShow: boolean;
  gr: number;
}

export function frameState(n: SceneNow): FrameState {
  const m: SceneMoment = { t: n.t, rest: n.rest, plan: n.plan };
  const hud = HUD_LABELS[n.lang];
  const chased = n.episode !== null && n.chase > 0.5;
  const marker = chasedMarker(n);
  const facts = { t: n.t, rest: n.rest, answered: n.answered, silent: n.silent, noServer: n.noServer };
  let label = opticLabel(hud);
  let readout = opticReadout(facts, hud, HUD_WORDS[n.lang]);
  if (chased && n.episode && n.answerAt !== null) {
    const tr = n.episode.track;
    label = TRACK_TEXTS[n.lang].track({ id: tr.id });
    const at = n.step !== null ? markerPoint(tr, n.answerAt, n.step, Infinity, true) : markerPoint(tr, n.answerAt, 0, Infinity, true);
    readout = chaseReadout(at.x, at.y, hud);
  }
  const open = opticOpen(m);
  const silentScene = n.silentAt === null ? null : n.silentAt * n.speed;
  const box = squareFrame(n.cam);
  const look = squareLook(m);
  const tieA = tieOpacity(m, n.chase);
  return {
    dwin: {
      shown: open.shown,
      open: open.open,
      label,
      readout,
      lost: n.silent,
      stamp: stampOpacity(m, silentScene),
      chase: n.chase,
    },
    tie: { a: tieA, d: line(n.dwin, { x: box.x, y: box.y }) },
    tie2: marker && n.chase > 0 ? { a: 0.75 * n.chase, d: line(n.dwin, marker) } : { a: 0, d: '' },
    leader: { a: leaderOpacity(m), d: leaderPath(box, n.play), lost: n.silent },
    sq: { ...box, stroke: look.stroke, fill: look.fill },
    frameShow: frameShown(m),
    gr: n.rest ? frameBump(n.pollAge, n.reduced) : 0,
  };
}
