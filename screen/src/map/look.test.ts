import { describe, expect, it } from 'vitest';
import { LIT_RAMP, LOOK_AMP, MAP_RAMP, gradeOpacity, gradeRgb, luminance, rampColour, toneTable } from './look';

describe('ramps', () => {
  it.each<[string, typeof MAP_RAMP, number, number[]]>([
    ['map, black end', MAP_RAMP, 0, [4, 5, 6]],
    ['map, second stop', MAP_RAMP, 0.45, [0x1e, 0x24, 0x29]],
    ['map, between the last two stops', MAP_RAMP, 0.9, [(0x60 + 0xb2) / 2, (0x6c + 0xbe) / 2, (0x73 + 0xc4) / 2]],
    ['map, white end', MAP_RAMP, 1, [0xb2, 0xbe, 0xc4]],
    ['lit, middle', LIT_RAMP, 0.5, [0x5a, 0x82, 0x96]],
    ['lit, below the range', LIT_RAMP, -1, [0x0a, 0x0e, 0x12]],
  ])('%s', (_name, stops, v, rgb) => {
    rampColour(stops, v).forEach((c, i) => expect(c).toBeCloseTo(rgb[i]!, 9));
  });
});

describe('night look', () => {
  it('keeps the gain and tint behind its amplitudes', () => {
    const gain = 0.85 ** 1.25;
    [0.92, 0.98, 1.08].forEach((tint, c) => expect(LOOK_AMP[c]).toBeCloseTo(gain * tint, 5));
  });

  it.each<[number[], boolean, number[]]>([
    [[0, 0, 0], true, [0, 0, 0]],
    [[255, 255, 255], true, [191, 204, 225]],
    [[128, 128, 128], true, [Math.round(0.750864 * (128 / 255) ** 1.25 * 255), Math.round(0.799834 * (128 / 255) ** 1.25 * 255), Math.round(0.881449 * (128 / 255) ** 1.25 * 255)]],
    [[255, 255, 255], false, [255, 255, 255]],
  ])('grades %j (look %s) to %j', (rgb, look, out) => {
    expect(gradeRgb(rgb as [number, number, number], look)).toEqual(out);
  });

  it.each([
    [0.95, 1 - 0.05 ** 1.25],
    [0.5, 1 - 0.5 ** 1.25],
    [0, 0],
    [1, 1],
  ])('grades opacity %s', (a, graded) => {
    expect(gradeOpacity(a)).toBeCloseTo(graded, 12);
    expect(gradeOpacity(a, false)).toBe(a);
  });
});

describe('tone table', () => {
  it('runs from the graded ramp ends and brightens with the grey level', () => {
    const table = toneTable();
    expect(table).toHaveLength(256);
    expect(table[0]).toEqual(gradeRgb([4, 5, 6]));
    expect(table[255]).toEqual(gradeRgb([0xb2, 0xbe, 0xc4]));
    for (let level = 1; level < 256; level += 1) {
      expect(luminance(...(table[level] as [number, number, number]))).toBeGreaterThanOrEqual(
        luminance(...(table[level - 1] as [number, number, number])),
      );
    }
  });

  it('samples the ramp in 33 steps, so a stop between samples is cut', () => {
    // 0.45 lies between samples 14/32 and 15/32: the table there is the mix of both, not the stop.
    const ungraded = toneTable(false);
    const level = Math.round(0.45 * 255);
    expect(ungraded[level]).not.toEqual([0x1e, 0x24, 0x29]);
    expect(ungraded[255]).toEqual([0xb2, 0xbe, 0xc4]);
  });

  it.each([
    [[255, 255, 255], 255],
    [[255, 0, 0], 54],
    [[0, 255, 0], 182],
    [[0, 0, 255], 18],
  ])('luminance of %j is %s', (rgb, level) => {
    expect(luminance(...(rgb as [number, number, number]))).toBe(level);
  });
});
