import { describe, expect, it } from 'vitest';
import { HOME_CAMERA, TARGET_CELL } from './geometry';
import { grainLevels, grainShift, ringCells } from './soft_layer';

const home = { ...HOME_CAMERA, s: 1 };

describe('the ring on the 2D canvas', () => {
  it('starts full on the target cell, faint on its neighbours', () => {
    const cells = ringCells(home, 900, 0);
    expect(cells).toHaveLength(9);
    expect(cells.find((c) => c.hit === 1)).toEqual({ x: 150 + 250 * TARGET_CELL.col, y: 40 + 250 * TARGET_CELL.row, hit: 1 });
    for (const c of cells.filter((c) => c.hit !== 1)) expect(c.hit).toBeCloseTo(1 / 6, 9);
  });

  it('lights the ring of cells one out a sixth of a second later, and nothing once faded', () => {
    const cells = ringCells(home, 900, 1 / 6);
    expect(cells.filter((c) => c.hit === 1)).toHaveLength(8);
    expect(ringCells(home, 900, 2)).toEqual([]);
  });

  it('keeps to the cells in view', () => {
    const cells = ringCells(home, 900, 0.9);
    for (const c of cells) {
      expect(c.x + 250).toBeGreaterThan(home.cx - 800);
      expect(c.x).toBeLessThan(home.cx + 800);
      expect(c.y).toBeLessThan(home.cy - 450 + 900);
    }
  });
});

describe('grain', () => {
  it('makes the same four tiles on every start, each of its own', () => {
    const a = grainLevels((v) => v);
    const b = grainLevels((v) => v);
    a.forEach((tile, i) => expect(Buffer.from(tile).equals(Buffer.from(b[i]!))).toBe(true));
    expect(new Set(a.map((t) => t.slice(0, 64).join())).size).toBe(4);
  });

  it('shifts each frame within a tile', () => {
    for (const f of [0, 1, 50, 96]) {
      const s = grainShift(f);
      expect(s.x).toBeGreaterThanOrEqual(0);
      expect(s.x).toBeLessThan(256);
      expect(s).toEqual(grainShift(f));
    }
    expect(grainShift(1)).not.toEqual(grainShift(2));
  });
});
