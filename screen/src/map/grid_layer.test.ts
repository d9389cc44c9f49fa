import { describe, expect, it } from 'vitest';
import { HOME_CAMERA, squareFrame } from './geometry';
import { crossings, placeLabels } from './grid_layer';
import { widen } from './labels';

const home = { ...HOME_CAMERA, s: 1 };
const width = (name: string) => name.length * 7;

describe('grid crossings', () => {
  it('names the square right-below a crossing only when both its numbers are even', () => {
    const all = crossings(home, 900, 900);
    expect(all.find((c) => c.x === 900 && c.y === 540)).toMatchObject({ dx: 590, dy: 390, name: '0406' });
    // Right-below (1150, 540) lies the target square, 0506.
    expect(all.find((c) => c.x === 1150 && c.y === 540)?.name).toBeNull();
    expect(all).toHaveLength(7 * 4);
  });

  it('leaves out the crossings below the wake line', () => {
    const shown = crossings(home, 900, 200);
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.every((c) => c.dy <= 200)).toBe(true);
  });
});

describe('place names', () => {
  const names = (avoid: Parameters<typeof placeLabels>[3], viewH = 900, lang = 'en') =>
    placeLabels(home, viewH, lang, avoid, width).map((l) => l.name);

  it('writes towns and villages in capitals in the page language, never hills or ruins', () => {
    expect(names([])).toContain('STARYY SOBOR');
    expect(names([], 900, 'ru')).toContain('СТАРЫЙ СОБОР');
    expect(names([])).not.toContain('VERESNIK');
  });

  it('drops a name whose label would overlap a block and brings it back once clear', () => {
    const block = { x: 1080, y: 740, w: 200, h: 40 };
    expect(names([widen(block, 10)])).not.toContain('STARYY SOBOR');
    expect(names([widen({ ...block, y: 400 }, 10)])).toContain('STARYY SOBOR');
  });

  it('keeps the target square clear', () => {
    expect(names([])).toContain('KABANINO');
    expect(names([widen(squareFrame(home), 10)])).not.toContain('KABANINO');
  });

  it('leaves out names too near the bottom of a low window', () => {
    // Staryy Sobor sits 767.75 units down.
    expect(names([], 820)).not.toContain('STARYY SOBOR');
    expect(names([], 830)).toContain('STARYY SOBOR');
  });
});
