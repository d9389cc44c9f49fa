import { describe, expect, it } from 'vitest';
import { makePlan } from './entry';
import { DETECTIONS, HOP_POINTS, hopArrival, hopsArrived, meterText, meterValue, seekerPath, settledAt } from './seeker';

describe('layout', () => {
  it('hops over 19 points in the search box, the first fixed', () => {
    expect(HOP_POINTS).toHaveLength(19);
    expect(HOP_POINTS[0]).toEqual({ x: 735.8, y: 284 });
    for (const p of HOP_POINTS) {
      expect(p.x).toBeGreaterThanOrEqual(511.8);
      expect(p.x).toBeLessThanOrEqual(959.8);
      expect(p.y).toBeGreaterThanOrEqual(205);
      expect(p.y).toBeLessThanOrEqual(363);
    }
    expect(new Set(HOP_POINTS.map((p) => `${p.x},${p.y}`)).size).toBe(19);
  });

  it('makes 40 detections within their ranges', () => {
    expect(DETECTIONS).toHaveLength(40);
    for (const d of DETECTIONS) {
      expect(Math.abs(d.dx)).toBeLessThanOrEqual(150);
      expect(Math.abs(d.dy)).toBeLessThanOrEqual(100);
      expect(d.w).toBeGreaterThanOrEqual(36);
      expect(d.w).toBeLessThanOrEqual(166);
      expect(d.h).toBeGreaterThanOrEqual(28);
      expect(d.h).toBeLessThanOrEqual(124);
      expect(d.conf).toBeGreaterThanOrEqual(0.04);
      expect(d.conf).toBeLessThanOrEqual(0.34);
      expect(d.life).toBeGreaterThanOrEqual(0.45);
      expect(d.life).toBeLessThanOrEqual(0.85);
    }
  });
});

describe('seeker path', () => {
  it.each([
    ['resting in the centre', 0.2, { x: 800, y: 450 }],
    ['on the first point once the first hop ends', 0.35 + 0.21, HOP_POINTS[0]],
    ['holding there', 0.35 + 0.3, HOP_POINTS[0]],
    ['on the second point after the second hop', 0.35 + 0.32 + 0.21, HOP_POINTS[1]],
    ['back on the first point after a whole round', 0.35 + 19 * 0.32 + 0.21, HOP_POINTS[0]],
  ])('%s', (_name, t, point) => {
    const p = seekerPath(t);
    expect(p.x).toBeCloseTo(point!.x, 9);
    expect(p.y).toBeCloseTo(point!.y, 9);
  });

  it('halfway through a hop is halfway between its points', () => {
    const p = seekerPath(0.35 + 0.32 + 0.105);
    expect(p.x).toBeCloseTo((HOP_POINTS[0]!.x + HOP_POINTS[1]!.x) / 2, 9);
  });

  it.each([
    [0.5, 0],
    [0.56, 1],
    [0.87, 1],
    [0.88, 2],
  ])('by %s s it has arrived %s times', (t, n) => {
    expect(hopsArrived(t + 1e-9)).toBe(n);
    if (n > 0) expect(hopArrival(n - 1)).toBeLessThanOrEqual(t + 1e-9);
  });
});

describe('settling', () => {
  it.each([
    ['answered at 1 s', makePlan({ speed: 1, answerAt: 1, silentAt: null }), 2.6 + 1.3],
    ['answered at 3 s', makePlan({ speed: 1, answerAt: 3, silentAt: null }), 3.4 + 1.3],
    ['silent at 2 s', makePlan({ speed: 1, answerAt: null, silentAt: 2 }), 2.9],
    ['never answered, short entry', makePlan({ speed: 2.5, answerAt: null, silentAt: null }), 10.9],
  ])('%s', (_name, plan, t) => {
    expect(settledAt(plan)).toBeCloseTo(t, 9);
  });
});

describe('detection meter', () => {
  const answered = makePlan({ speed: 1, answerAt: 1, silentAt: null });
  const gaveUp = makePlan({ speed: 1, answerAt: null, silentAt: null });

  it.each<[string, number, typeof answered, number | null, number]>([
    ['before the search', 0.2, gaveUp, null, 0],
    ['filling', 1.175, gaveUp, null, 0.58 * (1 - 0.5 ** 3)],
    ['wavering', 3, gaveUp, null, 0.58 + 0.03 * Math.sin(21)],
    ['full at the lock', 2.6, answered, 1, 1],
    ['after the lock', 3.5, answered, 1, 1],
    ['at the give-up', 4, gaveUp, null, 0.58 + 0.03 * Math.sin(28)],
    ['gone half a second after it', 4.5, gaveUp, null, 0],
  ])('%s', (_name, t, plan, answerScene, v) => {
    expect(meterValue(t, plan, answerScene)).toBeCloseTo(v, 9);
  });

  it('climbs between the answer and the lock', () => {
    const before = meterValue(1.2, answered, 1);
    const middle = meterValue(1.9, answered, 1);
    expect(middle).toBeGreaterThan(before);
    expect(middle).toBeLessThan(1);
  });

  it('reads as a whole percent', () => {
    expect(meterText(0.584, 'DETECTION')).toBe('DETECTION 58%');
    expect(meterText(1, 'DETECTION')).toBe('DETECTION 100%');
  });
});
