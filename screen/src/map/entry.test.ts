import { describe, expect, it } from 'vitest';
import type { EntryMode } from '../frame/screen_state.svelte';
import { Entry, entryMoments, makePlan, marksTime, sceneTime } from './entry';

const round = (n: number | null | undefined) => (n == null ? n : Math.round(n * 1000) / 1000);

describe('the entry plan', () => {
  it.each([
    ['short, answer at 1 s', 2.5, 1, null, { L: 2.9, A: null, E: 4.35 }, 5.35],
    ['full, answer at 1 s', 1, 1, null, { L: 2.6, A: null, E: 4.05 }, 5.05],
    ['full, answer at 3 s', 1, 3, null, { L: 3.4, A: null, E: 4.85 }, 5.85],
    ['full, never answers', 1, null, null, { L: null, A: 4, E: 4.9 }, 5.9],
    ['short, never answers', 2.5, null, null, { L: null, A: 10, E: 10.9 }, 11.9],
    ['full, silent at 2 s', 1, null, 2, { L: null, A: 2, E: 2.9 }, 3.9],
    ['short, silent at 2 s', 2.5, null, 2, { L: null, A: 5, E: 5.9 }, 6.9],
  ])('%s', (_name, speed, answerAt, silentAt, plan, settled) => {
    const made = makePlan({ speed, answerAt, silentAt });
    expect({ L: round(made.L), A: round(made.A), E: round(made.E) }).toEqual(plan);
    expect(round(entryMoments(made).settled)).toBe(settled);
  });

  it('names the moments with and without a lock', () => {
    const rounded = (m: object) =>
      Object.fromEntries(Object.entries(m).map(([k, v]) => [k, round(v as number)]));
    expect(rounded(entryMoments({ L: 2.6, A: null, E: 4.05 }))).toEqual({
      open: 0.25,
      search: 1.5,
      lock: 2.8,
      change: 3.35,
      settled: 5.05,
      ready: 10.45,
    });
    expect(entryMoments({ L: null, A: 4, E: 4.9 })).toEqual({
      open: 0.25,
      search: 2.4,
      lock: 4.1,
      change: 4.5,
      settled: 5.9,
    });
    expect(marksTime({ L: 2.6, A: null, E: 4.05 })).toBeCloseTo(3.1, 9);
    expect(marksTime({ L: null, A: 4, E: 4.9 })).toBeCloseTo(4.4, 9);
  });
});

describe('sceneTime', () => {
  const clock = { speed: 2.5, E: 4.35, plays: true, skippedAt: null };
  it.each([
    ['at the speed during the entry', { ...clock, r: 1 }, 2.5],
    ['at real pace after the end', { ...clock, r: 2.74 }, 5.35],
    ['jumping to the end on a skip', { ...clock, r: 0.5, skippedAt: 0.5 }, 4.35],
    ['at real pace after a skip', { ...clock, r: 1.5, skippedAt: 0.5 }, 5.35],
    ['unchanged before a skip', { ...clock, r: 0.4, skippedAt: 0.5 }, 1],
    ['just past the end without an entry', { ...clock, r: 0, plays: false }, 4.36],
  ])('runs %s', (_name, c, t) => {
    expect(sceneTime(c)).toBeCloseTo(t, 9);
  });
});

describe('Entry', () => {
  function run(mode: EntryMode) {
    let seen = 0;
    const entry = new Entry(mode, () => (seen += 1));
    const frame = (r: number, facts: { answered?: boolean; silent?: boolean; noServer?: boolean; shown?: boolean } = {}) => {
      const t = entry.time(r, entry.canPlay(false, 'gpu'));
      entry.follow(
        { r, t, answered: false, silent: false, noServer: false, shown: true, ...facts },
        entry.playing(entry.canPlay(false, 'gpu')),
      );
      return t;
    };
    return { entry, frame, seen: () => seen };
  }

  it('tells its rest only once the home is shown', () => {
    const { frame, seen } = run('full');
    frame(10, { shown: false });
    expect(seen()).toBe(0);
    frame(10.1);
    expect(seen()).toBe(1);
  });

  it('locks onto a server that answers during the entry and freezes', () => {
    const { entry, frame } = run('short');
    frame(0.5);
    frame(1, { answered: true });
    expect(entry.plan.L).toBeCloseTo(2.9, 9);
    expect(entry.plan.E).toBeCloseTo(4.35, 9);
    frame(1.2, { silent: true });
    expect(entry.plan.L).toBeCloseTo(2.9, 9);
    expect(entry.silentAt).toBeNull();
  });

  it('gives up at the silence of a server that never answered', () => {
    const { entry, frame } = run('full');
    frame(1.5, { silent: true });
    expect(entry.plan).toEqual({ L: null, A: 1.5, E: 2.4 });
    frame(2, { answered: true });
    expect(entry.plan).toEqual({ L: null, A: 1.5, E: 2.4 });
    // The patrols still learn when the server first answered.
    expect(entry.answerAt).toBe(2);
  });

  it('ends a start without any server early', () => {
    const { entry, frame } = run('short');
    frame(0.1, { noServer: true });
    expect(entry.plan).toEqual({ L: null, A: 4, E: 4.9 });
    frame(0.2, { noServer: true });
    expect(entry.plan.A).toBe(4);
  });

  it('keeps the plan once the scene reached the anchor', () => {
    const { entry, frame } = run('full');
    frame(4.2);
    expect(entry.planned).toBe(true);
    frame(4.3, { answered: true });
    expect(entry.plan).toEqual({ L: null, A: 4, E: 4.9 });
  });

  it('jumps to the end on a skip and keeps the plan from then on', () => {
    const { entry, frame, seen } = run('full');
    frame(0.5);
    expect(entry.skip(0.6)).toBe(true);
    expect(entry.skip(0.7)).toBe(false);
    const t = frame(0.6);
    expect(t).toBeCloseTo(4.9, 9);
    expect(entry.atRest(t)).toBe(true);
    frame(1, { answered: true });
    expect(entry.plan.L).toBeNull();
    expect(frame(1.6)).toBeCloseTo(5.9, 9);
    expect(seen()).toBe(1);
  });

  it('starts at rest without an entry and marks it seen once', () => {
    const { entry, frame, seen } = run('off');
    expect(entry.atRest(frame(0))).toBe(true);
    frame(0.1, { answered: true });
    frame(0.2);
    expect(entry.plan.L).toBeNull();
    expect(seen()).toBe(1);
  });
});
