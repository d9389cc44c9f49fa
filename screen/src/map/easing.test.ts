import { describe, expect, it } from 'vitest';
import { easeIn, easeInOut, easeOut, outBack, ramp } from './easing';
import { hash2, seeded } from './seeded';

describe('easing', () => {
  it.each([
    ['ramp below', ramp(0.2, 0.35, 2), 0],
    ['ramp middle', ramp(1, 0, 4), 0.25],
    ['ramp above', ramp(9, 0.35, 2), 1],
    ['out half', easeOut(0.5), 0.875],
    ['in half', easeIn(0.5), 0.125],
    ['inOut quarter', easeInOut(0.25), 0.0625],
    ['inOut half', easeInOut(0.5), 0.5],
    ['inOut three quarters', easeInOut(0.75), 0.9375],
    ['outBack start', outBack(0), 0],
    ['outBack end', outBack(1), 1],
  ])('%s', (_name, value, expected) => {
    expect(value).toBeCloseTo(expected, 9);
  });

  it('outBack overshoots past 1 before it settles', () => {
    expect(outBack(0.7)).toBeGreaterThan(1);
  });
});

describe('seeded', () => {
  it('gives the same sequence for one seed and another for the next', () => {
    const a = seeded(11);
    const b = seeded(11);
    const c = seeded(12);
    const first = Array.from({ length: 8 }, a);
    expect(Array.from({ length: 8 }, b)).toEqual(first);
    expect(Array.from({ length: 8 }, c)).not.toEqual(first);
    for (const v of first) {
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThan(1);
    }
  });

  it('hashes each point to a fixed value in [0, 1) that differs between neighbours', () => {
    const values = [hash2(0, 0), hash2(1, 0), hash2(0, 1), hash2(17.31, 3), hash2(640, 360)];
    for (const v of values) {
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThan(1);
    }
    expect(new Set(values.map((v) => v.toFixed(6))).size).toBe(values.length);
    expect(hash2(640, 360)).toBe(hash2(640, 360));
  });
});
