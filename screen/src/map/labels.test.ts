import { describe, expect, it } from 'vitest';
import { NAMED_PLACES, labelBox, labelClear, marksOpacity, placeInView, placeName, tagBox, widen } from './labels';

describe('named places', () => {
  it('names towns, villages, camps and local names, never hills, water or ruins', () => {
    const types = new Set(NAMED_PLACES.map((p) => p.type));
    expect([...types].sort()).toEqual(['Camp', 'City', 'Local', 'Village']);
    expect(NAMED_PLACES.some((p) => p.en === 'Altar')).toBe(false);
  });

  it.each([
    ['Staryy Sobor', 'en', 'STARYY SOBOR'],
    ['Staryy Sobor', 'ru', 'СТАРЫЙ СОБОР'],
    ['Voennaya Baza', 'ru', 'ВОЕННАЯ БАЗА'],
    ['Vybor', 'de', 'VYBOR'],
  ])('%s in %s reads %s', (en, lang, name) => {
    const place = NAMED_PLACES.find((p) => p.en === en)!;
    expect(placeName(place, lang)).toBe(name);
  });
});

describe('label placement', () => {
  it.each([
    [30, 60, 900, true],
    [29, 400, 900, false],
    [1570, 840, 900, true],
    [800, 841, 900, false],
    [800, 59, 900, false],
    [800, 200, 150, true],
  ])('a place at (%s, %s) with design height %s is in view: %s', (x, y, h, shown) => {
    expect(placeInView(x, y, h)).toBe(shown);
  });

  // A play block at 1100..1400 × 500..600, widened by 10 as the grid layer does.
  const play = widen({ x: 1100, y: 500, w: 300, h: 100 }, 10);

  it.each([
    ['far from the block', 700, 300, 80, true],
    ['just clear left of it', 1090 - 80 - 15 + 6, 560, 80, true],
    ['touching its widened edge', 1090 - 80 - 15 + 6 + 1, 560, 80, false],
    ['inside it', 1200, 560, 80, false],
  ])('a label %s', (_name, x, y, width, clear) => {
    expect(labelClear(labelBox(x, y, width), [play])).toBe(clear);
  });

  it('keeps labels off the patrol tags', () => {
    expect(labelClear(labelBox(700, 320, 60), [tagBox(690, 300)])).toBe(false);
    expect(labelClear(labelBox(700, 420, 60), [tagBox(690, 300)])).toBe(true);
  });

  it.each([
    [3, 3.1, false, 0],
    [3.55, 3.1, false, 0.5],
    [4, 3.1, false, 1],
    [0, 3.1, true, 1],
  ])('names at %s s with marks at %s (rest %s) show at %s', (t, marks, rest, g) => {
    expect(marksOpacity(t, marks, rest)).toBeCloseTo(g, 9);
  });
});
