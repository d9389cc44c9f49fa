import { describe, expect, it } from 'vitest';
import { TRACKS, episodeAt, firstEpisodeStep, patrolAt, type EpisodeFacts, type Track } from './patrols';

function byId(id: string): Track {
  return TRACKS.find((t) => t.id === id)!;
}

// The time at which a patrol has gone `u` along its out-and-back cycle.
function timeAt(t: Track, u: number): number {
  return (u - t.phase) / t.speed;
}

describe('patrol tracks', () => {
  it('moves each patrol at its speed in picture pixels', () => {
    expect(TRACKS.map((t) => [t.id, t.kind, t.speed])).toEqual([
      ['T-01', 'vehicle', 3.75],
      ['T-02', 'vehicle', 3.25],
      ['T-03', 'robot', 1.25],
      ['T-04', 'robot', 1.25],
    ]);
  });

  it('puts every patrol at its start fraction ten seconds in', () => {
    for (const [id, fraction] of [['T-01', 0.8], ['T-02', 0.3], ['T-03', 0.4], ['T-04', 0.62]] as const) {
      const t = byId(id);
      expect((t.phase + 10 * t.speed) / t.total).toBeCloseTo(fraction, 9);
    }
  });
});

describe('patrolAt', () => {
  const t01 = byId('T-01');
  const first = Math.hypot(30, 90);
  const out = Math.atan2(90, 30);
  const back = Math.atan2(-90, -30);

  it.each([
    ['the start', 0, 1050, 0, out],
    ['halfway out along the first leg', first / 2, 1065, 45, out],
    ['the first bend', first, 1080, 90, Math.atan2(35, 30)],
    ['back from the far end', t01.total + Math.hypot(5, 60) / 2, 1242.5, 530, Math.atan2(-60, -5)],
    ['halfway back along the first leg', 2 * t01.total - first / 2, 1065, 45, back],
    ['home again after a whole cycle', 2 * t01.total, 1050, 0, out],
  ])('%s', (_name, u, x, y, heading) => {
    const p = patrolAt(t01, timeAt(t01, u));
    expect(p.x).toBeCloseTo(x, 6);
    expect(p.y).toBeCloseTo(y, 6);
    expect(p.heading).toBeCloseTo(heading, 6);
  });

  it('takes times before the phase to the same place as a cycle later', () => {
    const cycle = (2 * t01.total) / t01.speed;
    const early = patrolAt(t01, -1000);
    const later = patrolAt(t01, -1000 + 5 * cycle);
    expect(early.x).toBeCloseTo(later.x, 6);
    expect(early.y).toBeCloseTo(later.y, 6);
  });
});

describe('episodes', () => {
  // Answers every three seconds from one second in; the entry ends at four.
  const base: EpisodeFacts = {
    r: 0,
    answerAt: 1,
    E: 4,
    speed: 1,
    answered: true,
    silent: false,
    rest: true,
    reduced: false,
    peak: true,
  };

  it.each([
    [1, 4, 1, 3],
    [3.5, 4, 1, 2],
    [1, 10, 2.5, 3],
    [20, 4, 1, 0],
  ])('answers from %s s with the entry ending at scene %s (speed %s): first step %s', (answerAt, E, speed, k0) => {
    expect(firstEpisodeStep(answerAt, E, speed)).toBe(k0);
  });

  it.each<[number, string | null, number]>([
    [9.9, null, 0],
    [10, 'T-01', 0],
    [10.3, 'T-01', 0.5],
    [25, 'T-01', 1],
    [40.3, 'T-01', 0.5],
    [40.6, null, 0],
    [69.9, null, 0],
    [70, 'T-02', 0],
    [71, 'T-02', 1],
    [130.6, 'T-03', 1],
    [191, 'T-04', 1],
    [251, 'T-01', 1],
  ])('at real %s s the optic follows %s', (r, id, wipe) => {
    const e = episodeAt({ ...base, r });
    expect(e?.track.id ?? null).toBe(id);
    if (e) expect(e.wipe).toBeCloseTo(wipe, 9);
  });

  it.each<[string, Partial<EpisodeFacts>]>([
    ['switched off by the page option', { peak: false }],
    ['before any answer', { answered: false, answerAt: null }],
    ['while the server is silent', { silent: true }],
    ['during the entry', { rest: false }],
  ])('none %s', (_name, change) => {
    expect(episodeAt({ ...base, r: 25, ...change })).toBeNull();
  });

  it('follows T-01 fully wiped in at any time under reduced motion', () => {
    for (const r of [0, 9, 45, 75]) {
      expect(episodeAt({ ...base, r, reduced: true })).toEqual({ track: byId('T-01'), wipe: 1 });
    }
  });
});
