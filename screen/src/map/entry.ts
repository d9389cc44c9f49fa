// The home screen's opening sequence. It runs in scene time, a clock of its own that the map scene
// draws from, and its length follows how fast the selected server answers.

import type { EntryMode } from '../frame/screen_state.svelte';

export function entrySpeed(mode: EntryMode): number {
  return mode === 'short' ? 2.5 : 1;
}

// Lock, anchor and end, in scene seconds: a server that answers is locked onto at L; one that does
// not is given up on at A; the entry ends at E.
export interface EntryPlan {
  L: number | null;
  A: number | null;
  E: number;
}

export interface PlanFacts {
  speed: number;
  // Real seconds since the page's clock start of the first answer and of the first silence.
  answerAt: number | null;
  silentAt: number | null;
  // The anchor for a start without any server.
  anchor?: number | null;
}

export function makePlan(facts: PlanFacts): EntryPlan {
  const f = facts.speed;
  if (facts.answerAt !== null) {
    const L = Math.max(2.6, facts.answerAt * f + 0.4);
    return { L, A: null, E: L + 1.45 };
  }
  let A = 4 * f;
  if (facts.silentAt !== null) A = facts.silentAt * f;
  else if (facts.anchor != null) A = facts.anchor;
  return { L: null, A, E: A + 0.9 };
}

export interface EntryMoments {
  open: number;
  search: number;
  lock: number;
  change: number;
  settled: number;
  ready?: number;
}

export function entryMoments(plan: EntryPlan): EntryMoments {
  if (plan.L !== null) {
    const L = plan.L;
    return {
      open: 0.25,
      search: Math.min(1.5, L - 0.4),
      lock: L + 0.2,
      change: L + 0.75,
      settled: plan.E + 1,
      ready: plan.E + 6.4,
    };
  }
  const A = plan.A ?? plan.E - 0.9;
  return { open: 0.25, search: 2.4, lock: A + 0.1, change: A + 0.5, settled: plan.E + 1 };
}

// When the map's place names start to fade in.
export function marksTime(plan: EntryPlan): number {
  return plan.L !== null ? plan.L + 0.5 : (plan.A ?? plan.E - 0.9) + 0.4;
}

export interface SceneClock {
  // Real seconds since the scene started.
  r: number;
  speed: number;
  E: number;
  // An entry plays at all (not off, no reduced motion, a drawing renderer).
  plays: boolean;
  // Real seconds of the skip, or null.
  skippedAt: number | null;
}

// Scene time runs at the entry's speed until the end and at real pace after it; a skip jumps to
// the end, and without an entry the scene starts just past it.
export function sceneTime(c: SceneClock): number {
  const endReal = c.E / c.speed;
  let t = c.r < endReal ? c.r * c.speed : c.E + (c.r - endReal);
  if (c.skippedAt !== null && c.r >= c.skippedAt) t = Math.max(t, c.E + (c.r - c.skippedAt));
  if (!c.plays) t = Math.max(t, c.E + 0.01);
  return t;
}

export interface EntryFrame {
  // Real seconds since the page's clock start, and scene seconds.
  r: number;
  t: number;
  answered: boolean;
  silent: boolean;
  noServer: boolean;
  // The page shows the home (its boot started the clock). Before, nobody can press Play: the
  // home's rest is not told, not even when no entry plays.
  shown: boolean;
}

// The entry of one page life: its mode is fixed at load, its plan follows the first answer or
// silence until it freezes, and once the home reaches rest it stays there.
export class Entry {
  readonly mode: EntryMode;
  readonly speed: number;
  plan: EntryPlan;
  answerAt: number | null = null;
  silentAt: number | null = null;
  skippedAt: number | null = null;
  // The plan no longer changes.
  planned = false;
  private restSeen = false;

  constructor(
    mode: EntryMode,
    private readonly markSeen: () => void = () => {},
  ) {
    this.mode = mode;
    this.speed = entrySpeed(mode);
    this.plan = makePlan({ speed: this.speed, answerAt: null, silentAt: null });
  }

  // Whether an entry can play with the motion and renderer of this moment.
  canPlay(reduced: boolean, tier: string): boolean {
    return this.mode !== 'off' && !reduced && tier !== 'none';
  }

  playing(canPlay: boolean): boolean {
    return canPlay && this.skippedAt === null;
  }

  time(r: number, canPlay: boolean): number {
    return sceneTime({
      r,
      speed: this.speed,
      E: this.plan.E,
      plays: canPlay,
      skippedAt: this.skippedAt,
    });
  }

  atRest(t: number): boolean {
    return t >= this.plan.E;
  }

  // A skip counts once; later ones change nothing.
  skip(r: number): boolean {
    if (this.skippedAt !== null) return false;
    this.skippedAt = r;
    return true;
  }

  moments(): EntryMoments {
    return entryMoments(this.plan);
  }

  // Once per frame, after the home view was derived.
  follow(frame: EntryFrame, playing: boolean): void {
    if (!playing || this.plan.L !== null || (this.plan.A !== null && frame.t >= this.plan.A)) {
      this.planned = true;
    }
    if (frame.answered && this.answerAt === null) {
      this.answerAt = frame.r;
      if (!this.planned) this.replan(null);
    } else if (frame.silent && this.silentAt === null && !this.planned) {
      this.silentAt = frame.r;
      this.replan(null);
    } else if (frame.noServer && !this.planned) {
      const anchor = Math.max(frame.t + 0.1, 4);
      if (this.plan.A !== null && this.plan.A > anchor) this.replan(anchor);
    }
    if (!this.restSeen && frame.shown && this.atRest(frame.t)) {
      this.restSeen = true;
      this.markSeen();
    }
  }

  private replan(anchor: number | null): void {
    this.plan = makePlan({
      speed: this.speed,
      answerAt: this.answerAt,
      silentAt: this.silentAt,
      anchor,
    });
  }
}
