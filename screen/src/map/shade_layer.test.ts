import { describe, expect, it } from 'vitest';
import { topBandAlpha, topBandOpacity, TOP_TILE } from './shade_layer';

describe('the top band', () => {
  it.each([
    [0, 0.74],
    [40, 0.74],
    [185, 0.37],
    [330, 0],
    [400, 0],
  ])('at %i units is %f', (y, a) => {
    expect(topBandOpacity(y)).toBeCloseTo(a, 9);
  });

  it('dithers by at most three levels and leaves the clear part clear', () => {
    const unit = 0.8;
    const rows = Math.ceil(330 * unit) + 4;
    const alpha = topBandAlpha(rows, unit);
    const levels = new Set<number>();
    let worst = 0;
    let leaks = 0;
    for (let y = 0; y < rows; y += 1) {
      const exact = Math.round(topBandOpacity((y + 0.5) / unit) * 255);
      for (let x = 0; x < TOP_TILE; x += 1) {
        const a = alpha[y * TOP_TILE + x]!;
        worst = Math.max(worst, Math.abs(a - exact));
        if (y === 0) levels.add(a);
        if (exact === 0 && a !== 0) leaks += 1;
      }
    }
    expect(worst).toBeLessThanOrEqual(3);
    expect(leaks).toBe(0);
    expect(levels.size).toBeGreaterThan(3);
  });
});
