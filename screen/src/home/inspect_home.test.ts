import { describe, expect, it } from 'vitest';
import { columnEdges, onEdge, overlapping, rowEdges } from './inspect_home';

describe('design grid', () => {
  // At 1280 pixels one unit is 0.8 pixels, so half a pixel is 0.625 units.
  const unit = 0.8;
  it.each([
    ['the play block left edge', 1068.8, columnEdges(), true],
    ['the play block right edge', 1558.4, columnEdges(), true],
    ['the margin', 41.6, columnEdges(), true],
    ['half a pixel off', 1068.8 + 0.6, columnEdges(), true],
    ['a pixel off', 1068.8 + 1.3, columnEdges(), false],
    ['the play block top', 472, rowEdges(), true],
    ['the status cells bottom', 448, rowEdges(), true],
    ['between rows', 460, rowEdges(), false],
  ])('%s (%d) sits on the grid: %s', (_name, value, edges, on) => {
    expect(onEdge(value, edges, unit)).toBe(on);
  });

  it.each([
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 }, false],
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 9, y: 9, w: 10, h: 10 }, true],
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 9.8, y: 0, w: 10, h: 10 }, false],
  ])('%o and %o overlap: %s', (a, b, over) => {
    expect(overlapping(a, b)).toBe(over);
  });
});
