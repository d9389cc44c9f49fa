import { describe, expect, it } from 'vitest';
import { makePlan } from './entry';
import {
  frameBump,
  frameShown,
  leaderOpacity,
  lineStrength,
  opticOpen,
  pingTagOpacity,
  squareLook,
  stampOpacity,
  tieOpacity,
  type SceneMoment,
} from './scene_state';

// Answered at 1 s: lock at 2.6, end at 4.05.
const plan = makePlan({ speed: 1, answerAt: 1, silentAt: null });
const gaveUp = makePlan({ speed: 1, answerAt: null, silentAt: null });
const at = (t: number, p = plan): SceneMoment => ({ t, rest: t >= p.E, plan: p });

describe('target square', () => {
  it.each([
    [0.3, 0, 0],
    [0.46, 1, 0],
    [0.57, 0, 0],
    [0.68, 1, 0],
    [0.8, 1, 0.35],
    [2, 0.8, 0],
    [10, 0.32, 0],
  ])('at %s s: stroke %s, fill %s', (t, stroke, fill) => {
    const look = squareLook(at(t));
    expect(look.stroke).toBeCloseTo(stroke, 9);
    expect(look.fill).toBe(fill);
  });
});

describe('lines', () => {
  it.each([
    [0.5, 0],
    [1, 1],
    [4, 1],
    [4.05, 0.4],
  ])('strength at %s s is %s', (t, b) => {
    expect(lineStrength(at(t))).toBeCloseTo(b, 9);
  });

  it('gives way to a chased patrol', () => {
    expect(tieOpacity(at(10), 0)).toBeCloseTo(0.2, 9);
    expect(tieOpacity(at(10), 1)).toBe(0);
  });

  it.each<[string, SceneMoment, number]>([
    ['before the lock settles', at(3.8), 0],
    ['once it settled', at(3.91), 0.12],
    ['at rest', at(4.05), 1],
    ['given up, during the entry', at(4.5, gaveUp), 0],
    ['given up, at rest', at(4.9, gaveUp), 1],
  ])('leader: %s', (_name, m, a) => {
    expect(leaderOpacity(m)).toBeCloseTo(a, 9);
  });
});

describe('play button frame', () => {
  it.each<[SceneMoment, boolean]>([
    [at(3.8), false],
    [at(3.91), true],
    [at(4.85, gaveUp), false],
    [at(4.9, gaveUp), true],
  ])('shown at %j: %s', (m, shown) => {
    expect(frameShown(m)).toBe(shown);
  });

  it.each<[number | null, boolean, number]>([
    [0.25, false, -5],
    [0.5, false, 0],
    [0.25, true, 0],
    [null, false, 0],
  ])('bumps %s s after an answer (reduced %s) by %s', (age, reduced, bump) => {
    expect(frameBump(age, reduced)).toBeCloseTo(bump, 9);
  });
});

describe('optic frame state', () => {
  it.each([
    [0.7, false, 0],
    [0.78, true, 0],
    [0.89, true, 1 - 0.5 ** 3],
    [10, true, 1],
  ])('at %s s shown %s, open %s', (t, shown, open) => {
    const o = opticOpen(at(t));
    expect(o.shown).toBe(shown);
    expect(o.open).toBeCloseTo(open, 9);
  });

  it.each<[string, number | null, number, number]>([
    ['silent early', 1, 1.07, 0.5],
    ['silent early, a while later', 1, 1.5, 1],
    ['silent after the second zoom', 1.6, 2, 0],
    ['never silent', null, 2, 0],
  ])('stamp: %s', (_name, silentScene, t, a) => {
    const silentPlan = makePlan({ speed: 1, answerAt: null, silentAt: silentScene });
    expect(stampOpacity(at(t, silentPlan), silentScene)).toBeCloseTo(a, 9);
  });
});

describe('ping tag', () => {
  const shown: Parameters<typeof pingTagOpacity>[0] = { rest: true, silent: false, reduced: false, ping: 42, age: 0.2 };
  it.each<[string, Partial<typeof shown>, number]>([
    ['just after an answer', {}, 1],
    ['fading', { age: 0.65 }, 0.5],
    ['gone', { age: 0.9 }, 0],
    ['during the entry', { rest: false }, 0],
    ['silent', { silent: true }, 0],
    ['reduced motion', { reduced: true }, 0],
    ['no ping', { ping: null }, 0],
  ])('%s', (_name, change, a) => {
    expect(pingTagOpacity({ ...shown, ...change })).toBeCloseTo(a, 9);
  });
});
