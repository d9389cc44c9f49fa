// What the overlay canvas shows at a scene time, as plain shapes: the seeker and its detections,
// the lock, the detection meter, the tags, the blocks opening one by one with their link lines,
// the ping tag and the pointer's frame. The painter only draws these; the timing lives here.

import type { EntryPlan } from './entry';
import type { SceneFacts } from './scene_frame';
import type { HudLabels } from '../texts';
import { easeInOut, easeOut, outBack, ramp } from './easing';
import type { Point } from './geometry';
import type { Box } from './labels';
import { overlaps, widen } from './labels';
import { pingTagOpacity } from './scene_state';
import { hash2 } from './seeded';
import { DETECTIONS, HOP_POINTS, SEEK_START, hopArrival, hopsArrived, meterValue, seekerPath, settledAt } from './seeker';

export type Role = 'ink' | 'dim' | 'lock' | 'ice' | 'wice' | 'void';
export type FrameTone = 'ink' | 'dim' | 'target';

export type Shape =
  | { kind: 'brackets'; box: Box; arm: number; role: Role; alpha: number; width: number; dash?: boolean }
  | { kind: 'line'; from: Point; to: Point; role: Role; alpha: number; width: number }
  | { kind: 'circle'; at: Point; r: number; role: Role; alpha: number; width: number; from?: number; to?: number }
  | { kind: 'cross'; at: Point; inner: number; outer: number; role: Role; alpha: number; width: number }
  // `alt`: where the text may go instead when its place is taken (placeLabels).
  | { kind: 'text'; at: Point; text: string; role: Role; alpha: number; size: number; fill?: Role; alt?: Point };

export type TextShape = Extract<Shape, { kind: 'text' }>;

export interface Unit {
  name: string;
  box: Box;
}

// The scene facts the overlay reads, beside its own.
export interface OverlayFacts
  extends Pick<SceneFacts, 't' | 'rest' | 'plan' | 'speed' | 'answerAt' | 'silentAt' | 'answered' | 'silent' | 'reduced' | 'pollAge'> {
  mode: string;
  tone: FrameTone;
  callsign: string;
  hud: HudLabels;
  // The target square's centre now, and the pointer (design units) when over the window.
  target: Point;
  pointer: Point | null;
  play: Box;
  units: readonly Unit[];
  // Where the ping value ends, and the ping tag's words.
  pingAt: Point | null;
  ping: number | null;
  ms: string;
}

const CENTRE: Point = { x: 800, y: 450 };
const NO_BRACKETS: ReadonlySet<string> = new Set(['play', 'foot', 'why', 'steam', 'net']);
// The optic opens on its own; the pointer's frame still keeps clear of it.
export const OPTIC_UNIT = 'dwin';

function lerp(a: Point, b: Point, f: number): Point {
  return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f };
}

function centreOf(b: Box): Point {
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

function around(c: Point, w: number, h = w): Box {
  return { x: c.x - w / 2, y: c.y - h / 2, w, h };
}

export interface SeekerState {
  at: Point;
  w: number;
  h: number;
  role: Role;
  alpha: number;
  dash: boolean;
  locked: boolean;
  searching: boolean;
}

function toneRole(tone: FrameTone): Role {
  return tone === 'target' ? 'lock' : tone;
}

// The snap's goal: the pointer when it rests inside the target square.
function snapGoal(f: OverlayFacts): Point {
  const p = f.pointer;
  const inside = p !== null && Math.abs(p.x - f.target.x) <= 90 && Math.abs(p.y - f.target.y) <= 54;
  return inside ? p : f.target;
}

export function seekerAt(f: OverlayFacts): SeekerState {
  const { t, plan } = f;
  const playAt = centreOf(f.play);
  const wide = { w: f.play.w + 16, h: f.play.h + 16 };
  if (plan.L !== null && t >= plan.L) {
    const L = plan.L;
    const snap = outBack(ramp(t, L, L + 0.25));
    const goal = snapGoal(f);
    const snapped = lerp(seekerPath(L), goal, snap);
    const side = 170 + (60 - 170) * snap;
    const move = easeInOut(ramp(t, L + 0.6, L + 1.3));
    const done = t >= L + 1.3;
    return {
      at: lerp(snapped, playAt, move),
      w: side + (wide.w - side) * move,
      h: side + (wide.h - side) * move,
      role: done ? toneRole(f.tone) : 'lock',
      alpha: done ? 0.95 : 1,
      dash: false,
      locked: true,
      searching: false,
    };
  }
  if (plan.L === null && plan.A !== null && t >= plan.A) {
    const A = plan.A;
    const move = easeInOut(ramp(t, A + 0.3, A + 0.9));
    const there = move >= 1;
    return {
      at: lerp(seekerPath(A), playAt, move),
      w: 170 + (wide.w - 170) * move,
      h: 170 + (wide.h - 170) * move,
      role: there && f.tone === 'target' ? 'lock' : 'dim',
      alpha: 0.9,
      dash: f.silent,
      locked: false,
      searching: false,
    };
  }
  const at = t < SEEK_START ? CENTRE : seekerPath(t);
  return { at, w: 170, h: 170, role: 'ink', alpha: 0.92, dash: f.silent, locked: false, searching: !f.silent };
}

function reticle(s: SeekerState): Shape[] {
  const box = around(s.at, s.w, s.h);
  const side = Math.min(s.w, s.h);
  const shapes: Shape[] = [
    { kind: 'brackets', box, arm: 0.22 * side, role: s.role, alpha: s.alpha, width: 1.6, dash: s.dash },
    { kind: 'cross', at: s.at, inner: 7, outer: side / 4, role: s.role, alpha: s.alpha, width: 1 },
  ];
  if (s.searching) {
    for (let k = -3; k <= 3; k += 1) {
      if (k === 0) continue;
      const x = s.at.x + k * 0.14 * side;
      if (Math.abs(x - s.at.x) > side / 4) continue;
      shapes.push({ kind: 'line', from: { x, y: s.at.y - 3 }, to: { x, y: s.at.y + 3 }, role: s.role, alpha: s.alpha, width: 1 });
    }
  }
  return shapes;
}

// The answer in scene time: real seconds times the entry's speed.
function answerScene(f: OverlayFacts): number | null {
  return f.answerAt === null ? null : f.answerAt * f.speed;
}

// The lock or the giving up, whichever the plan holds.
function turn(plan: EntryPlan): number {
  return plan.L ?? plan.A ?? plan.E - 0.9;
}

export interface DetectionShape {
  box: Box;
  alpha: number;
  label: string;
}

// Three detections at each of the last three stops the seeker reached, from 1.5 s until just
// after the lock or the giving up.
export function detectionsAt(f: OverlayFacts): DetectionShape[] {
  const { t } = f;
  if (f.rest || t < 1.5 || t >= turn(f.plan) + 0.3) return [];
  const n = hopsArrived(t);
  const out: DetectionShape[] = [];
  for (let stop = Math.max(0, n - 3); stop < n; stop += 1) {
    const point = HOP_POINTS[stop % HOP_POINTS.length]!;
    for (let k = 0; k < 3; k += 1) {
      const d = DETECTIONS[(stop * 3 + k) % DETECTIONS.length]!;
      const age = t - (hopArrival(stop) + 0.04 * k);
      if (age < 0 || age >= d.life) continue;
      const c = {
        x: point.x + d.dx + 6 * Math.sin(3 * t + d.j),
        y: point.y + d.dy + 5 * Math.cos(2.4 * t + d.j),
      };
      out.push({
        box: around(c, d.w, d.h),
        alpha: Math.sin((age / d.life) * Math.PI) * (f.silent ? 0.35 : 0.8),
        label: `${f.hud.unknown} ${d.conf.toFixed(2)}`,
      });
    }
  }
  return out;
}

// Twelve boxes from all over the view close in on the target as the seeker locks.
export function burstAt(f: OverlayFacts): Box[] {
  const L = f.plan.L;
  if (L === null || f.t < L - 0.05 || f.t >= L + 0.55) return [];
  const p = easeOut(ramp(f.t, L - 0.05, L + 0.3));
  return Array.from({ length: 12 }, (_, i) => {
    const from = { x: 120 + hash2(i + 1, 7) * 1360, y: 120 + hash2(7, i + 1) * 660 };
    return around(lerp(from, f.target, p), 90 - 30 * p);
  });
}

export function burstAlpha(f: OverlayFacts): number {
  const L = f.plan.L ?? 0;
  return 0.75 * (1 - ramp(f.t, L + 0.3, L + 0.55));
}

export interface Meter {
  value: number;
  at: Point;
  role: Role;
  alpha: number;
  text: string;
}

export function meterAt(f: OverlayFacts, seeker: SeekerState): Meter | null {
  const { t, plan } = f;
  const end = plan.L !== null ? plan.L + 0.6 : turn(plan) + 0.9;
  if (f.rest || t < SEEK_START || t >= end) return null;
  const value = meterValue(t, plan, answerScene(f));
  const locked = plan.L !== null && t >= plan.L;
  const at = locked
    ? { x: f.target.x + 50, y: f.target.y + 26 }
    : { x: seeker.at.x + seeker.w / 2 + 30, y: seeker.at.y - seeker.h / 2 + 18 };
  const role: Role = value >= 1 ? 'lock' : f.silent ? 'dim' : 'ink';
  return { value, at, role, alpha: role === 'ink' ? 0.9 : 1, text: `${f.hud.meter} ${Math.round(value * 100)}%` };
}

// Each block opens when the seeker's handing on reaches it: the farther from the play button,
// the later.
export function unitStart(f: OverlayFacts, unit: Unit): number {
  const from = f.plan.L !== null ? f.plan.L + 0.45 : turn(f.plan) + 0.2;
  const c = centreOf(unit.box);
  const p = centreOf(f.play);
  return from + Math.hypot(c.x - p.x, c.y - p.y) / 2600;
}

export interface UnitOpening {
  name: string;
  // Opacity of the block and how much of it shows from its centre out, 0 to 1.
  open: number;
  link: number;
  // How strong the link still is, 1 to 0.
  linkLeft: number;
}

export function unitOpening(f: OverlayFacts, unit: Unit): UnitOpening {
  if (f.rest) return { name: unit.name, open: 1, link: 0, linkLeft: 0 };
  const w = unitStart(f, unit);
  const linkLeft = 1 - ramp(f.t, w + 0.7, w + 1.1);
  const grown = ramp(f.t, w, w + 0.2);
  return { name: unit.name, open: easeOut(ramp(f.t, w + 0.12, w + 0.5)), link: grown * linkLeft, linkLeft: f.t < w ? 0 : linkLeft };
}

function unitShapes(f: OverlayFacts): Shape[] {
  const shapes: Shape[] = [];
  const from = centreOf(f.play);
  const blocked = f.mode === 'blocked';
  for (const unit of f.units) {
    if (unit.name === OPTIC_UNIT) continue;
    const o = unitOpening(f, unit);
    const c = centreOf(unit.box);
    if (!f.rest) {
      const w = unitStart(f, unit);
      const grow = ramp(f.t, w, w + 0.2);
      if (o.link > 0 && unit.name !== 'play') {
        shapes.push({ kind: 'line', from, to: lerp(from, c, grow), role: f.silent ? 'dim' : 'ice', alpha: 0.5 * o.linkLeft, width: 1 });
      }
    }
    if (NO_BRACKETS.has(unit.name)) continue;
    let scale = 1;
    let alpha = 0.2;
    if (!f.rest) {
      const w = unitStart(f, unit);
      const show = ramp(f.t, w + 0.15, w + 0.4);
      if (show <= 0) continue;
      scale = 1.25 - 0.25 * show;
      alpha = (0.2 + 0.5 * o.linkLeft) * show;
    }
    const box = widen(unit.box, 9);
    const scaled = around(centreOf(box), box.w * scale, box.h * scale);
    const lockChecks = blocked && unit.name === 'checks';
    shapes.push({
      kind: 'brackets',
      box: scaled,
      arm: 7,
      role: lockChecks ? 'lock' : f.silent ? 'dim' : 'ink',
      alpha: lockChecks ? 0.7 : alpha,
      width: 1,
    });
  }
  return shapes;
}

// The pointer's frame keeps clear of the top bar, the blocks and the optic.
export function pointerFrame(pointer: Point | null, units: readonly Unit[]): Box | null {
  if (pointer === null) return null;
  const box = around(pointer, 44);
  if (box.y < 48) return null;
  if (units.some((u) => overlaps(box, widen(u.box, 8)))) return null;
  return box;
}

function entryShapes(f: OverlayFacts, seeker: SeekerState): Shape[] {
  const { t, plan, hud } = f;
  const shapes: Shape[] = [];
  for (const d of detectionsAt(f)) {
    const role: Role = f.silent ? 'dim' : 'ice';
    shapes.push({ kind: 'brackets', box: d.box, arm: 9, role, alpha: d.alpha, width: 1 });
    shapes.push({
      kind: 'text',
      at: { x: d.box.x, y: d.box.y - 4 },
      alt: { x: d.box.x, y: d.box.y + d.box.h + 12 },
      text: d.label,
      role,
      alpha: d.alpha,
      size: 9,
    });
  }
  const burst = burstAt(f);
  const ba = burstAlpha(f);
  for (const box of burst) shapes.push({ kind: 'brackets', box, arm: 9, role: 'ice', alpha: ba, width: 1 });

  const meter = meterAt(f, seeker);
  if (meter) {
    shapes.push({ kind: 'circle', at: meter.at, r: 13, role: 'dim', alpha: 0.35, width: 1.5 });
    if (meter.value > 0) {
      const from = -Math.PI / 2;
      shapes.push({ kind: 'circle', at: meter.at, r: 13, role: meter.role, alpha: meter.alpha, width: 1.5, from, to: from + meter.value * 2 * Math.PI });
    }
    shapes.push({ kind: 'text', at: { x: meter.at.x + 20, y: meter.at.y + 4 }, text: meter.text, role: meter.role, alpha: meter.alpha, size: 10 });
  }

  if (t >= 1.5 && t < settledAt(plan)) shapes.push(...reticle(seeker));
  const searching = (plan.L === null || t < plan.L) && !f.silent && !(plan.A !== null && plan.L === null && t >= plan.A);
  if (t >= SEEK_START && searching) {
    shapes.push({ kind: 'text', at: { x: seeker.at.x - seeker.w / 2, y: seeker.at.y - seeker.h / 2 - 10 }, text: hud.search, role: 'ink', alpha: 0.9, size: 10 });
  }

  if (plan.L !== null && t >= plan.L) {
    const L = plan.L;
    const p = ramp(t, L, L + 0.9);
    if (p < 1) {
      const rings: [number, Role][] = [[-2, 'lock'], [2, 'ice'], [0, 'ink']];
      for (const [dx, role] of rings) {
        shapes.push({ kind: 'circle', at: { x: f.target.x + dx, y: f.target.y }, r: 26 + 300 * easeOut(p), role, alpha: 0.8 * (1 - p), width: 1 });
      }
    }
    const tagAlpha = 1 - ramp(t, L + 1, L + 1.6);
    if (tagAlpha > 0) {
      const box = around(f.target, 60);
      shapes.push({ kind: 'brackets', box, arm: 12, role: 'lock', alpha: tagAlpha, width: 1.6 });
      const words = [hud.found, f.callsign, '0.98'].filter((w) => w !== '').join(' · ');
      shapes.push({ kind: 'text', at: { x: box.x, y: box.y - 8 }, text: words, role: 'void', fill: 'lock', alpha: tagAlpha, size: 10 });
    }
  }

  const lost = lostTag(f);
  if (lost) shapes.push({ kind: 'text', at: lost.at, text: hud.lost, role: 'void', fill: 'lock', alpha: lost.alpha, size: 10 });

  const caption = ramp(t, 0, 0.35) * (1 - ramp(t, plan.E - 0.4, plan.E));
  if (caption > 0) shapes.push({ kind: 'text', at: { x: 41.6, y: 852 }, text: hud.optic, role: 'dim', alpha: caption, size: 10 });
  return shapes;
}

// The silence seen during the entry shows as a tag where the seeker was then.
export function lostTag(f: OverlayFacts): { at: Point; alpha: number } | null {
  if (f.silentAt === null || f.rest) return null;
  const Z = f.silentAt * f.speed;
  if (Z >= f.plan.E || f.t < Z || f.t >= Z + 1.4) return null;
  const p = seekerPath(Z);
  return { at: { x: p.x - 95, y: p.y - 105 }, alpha: ramp(f.t, Z, Z + 0.15) * (1 - ramp(f.t, Z + 1, Z + 1.4)) };
}

export function overlayShapes(f: OverlayFacts): Shape[] {
  const shapes: Shape[] = [];
  if (!f.rest) shapes.push(...entryShapes(f, seekerAt(f)));
  shapes.push(...unitShapes(f));
  if (f.rest) {
    const ping = pingTagOpacity({ rest: f.rest, silent: f.silent, reduced: f.reduced, ping: f.ping, age: f.pollAge });
    if (ping > 0 && f.pingAt) {
      shapes.push({ kind: 'text', at: { x: f.pingAt.x + 10, y: f.pingAt.y }, text: `✓ ${f.ping} ${f.ms}`, role: 'ice', alpha: ping, size: 10 });
    }
    const frame = pointerFrame(f.pointer, f.units);
    if (frame) shapes.push({ kind: 'brackets', box: frame, arm: 8, role: 'ice', alpha: 0.9, width: 1 });
  }
  return shapes;
}

// The overlay keeps moving while the entry runs and while a ping tag fades.
export function overlayMoving(f: OverlayFacts): boolean {
  return !f.rest || (f.pollAge !== null && f.pollAge < 0.9 && !f.reduced);
}

// The box a text takes on the canvas, its filled tag included, given its width.
export function textBox(s: TextShape, at: Point, width: number): Box {
  if (s.fill) return { x: at.x - 4, y: at.y - s.size - 3, w: width + 8, h: s.size + 8 };
  return { x: at.x - 1, y: at.y - s.size, w: width + 2, h: s.size * 1.3 };
}

// Texts never draw over each other: the fixed ones (captions, tags, the meter, the search label)
// keep their places; a detection's label goes under its box when its place above is taken, and is
// left out when both are. Other shapes pass as they are.
export function placeLabels(shapes: readonly Shape[], width: (text: string, size: number) => number): Shape[] {
  const taken: Box[] = [];
  const free = (b: Box) => !taken.some((t) => overlaps(b, t));
  const kept = new Set<Shape>();
  const moved = new Map<Shape, Shape>();
  const texts = shapes.filter((x): x is TextShape => x.kind === 'text' && x.alpha > 0);
  for (const t of texts) {
    if (t.alt) continue;
    taken.push(textBox(t, t.at, width(t.text, t.size)));
    kept.add(t);
  }
  for (const t of texts) {
    if (!t.alt) continue;
    const w = width(t.text, t.size);
    for (const at of [t.at, t.alt]) {
      const b = textBox(t, at, w);
      if (!free(b)) continue;
      taken.push(b);
      kept.add(t);
      if (at !== t.at) moved.set(t, { ...t, at });
      break;
    }
  }
  return shapes.filter((x) => x.kind !== 'text' || kept.has(x) || !(x.alpha > 0)).map((x) => moved.get(x) ?? x);
}
