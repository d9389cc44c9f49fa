import { describe, expect, it } from 'vitest';
import {
  NWAF,
  PLACES,
  TARGET,
  TARGET_CELL,
  camera,
  designHeight,
  gridCell,
  gridLines,
  mapPixel,
  squareFrame,
  squareName,
  toDesign,
  toMap,
  worldPoint,
} from './geometry';

describe('places', () => {
  it.each([
    ['Staryy Sobor', 1428.5, 917.8],
    ['Vybor', 877.5, 625.1],
    ['Grishino', 1395, 315.8],
    ['Metallurg', 158.9, 1210.7],
    ['Aviatsionnaya Baza Vybor', 1007, 335.3],
  ])('%s sits at picture pixel (%s, %s)', (name, px, py) => {
    const place = PLACES.find((p) => p.en === name);
    expect(place).toBeDefined();
    expect([place!.px, place!.py]).toEqual([px, py]);
  });

  it('holds 42 places with unique game keys', () => {
    expect(PLACES).toHaveLength(42);
    expect(new Set(PLACES.map((p) => p.key)).size).toBe(42);
  });

  it('puts the airfield mark on the airfield', () => {
    const af = PLACES.find((p) => p.key === 'Local_AF_Vybor')!;
    expect(Math.abs(af.px - NWAF.x)).toBeLessThan(0.5);
    expect(Math.abs(af.py - NWAF.y)).toBeLessThan(0.5);
  });
});

describe('world and picture', () => {
  it('maps the target pixel to its world point and back', () => {
    expect(worldPoint(TARGET.px, TARGET.py)).toEqual({ x: 5248, z: 8808 });
    expect(mapPixel(5248, 8808)).toEqual({ x: TARGET.px, y: TARGET.py });
  });

  it.each([
    [400, 11520, 0, 0],
    [9200, 6480, 2200, 1260],
  ])('world (%s, %s) is picture pixel (%s, %s)', (x, z, px, py) => {
    expect(mapPixel(x, z)).toEqual({ x: px, y: py });
  });

  it.each([
    [5248, 8808, '0506'],
    [0, 15360, '0000'],
    [0, 15359.9, '0000'],
    [999.9, 14360.1, '0000'],
    [1000, 14360, '0101'],
    [15359, 0.5, '1515'],
    [9200, 6480, '0908'],
  ])('square of (%s, %s) is %s', (x, z, name) => {
    expect(squareName(x, z)).toBe(name);
  });

  it('counts the target cell from the first grid lines', () => {
    expect(TARGET_CELL).toEqual({ col: 4, row: 2 });
    expect(gridCell(150, 40)).toEqual({ col: 0, row: 0 });
    expect(gridCell(149.9, 39.9)).toEqual({ col: -1, row: -1 });
  });

  it.each([
    [150, 0, 700, [150, 400, 650]],
    [150, 150, 150, [150]],
    [40, -300, 300, [-210, 40, 290]],
    [40, 41, 289, []],
  ])('grid lines from %s over [%s, %s]', (first, from, to, lines) => {
    expect(gridLines(first, from, to)).toEqual(lines);
  });
});

describe('camera', () => {
  it('shows the target square under design point (902, 528) at home', () => {
    const cam = camera(12, 12, false);
    expect(cam).toEqual({ cx: 1110, cy: 600, s: 1 });
    expect(toMap(cam, 902, 528)).toEqual({ x: 1212, y: 678 });
    expect(squareFrame(cam)).toEqual({ x: 812, y: 474, w: 180, h: 108 });
  });

  it('drifts with scene time and stays home when still', () => {
    const t = 4 + 60 * (Math.PI / 2);
    const drifted = camera(t, 4, false);
    expect(drifted.cx).toBeCloseTo(1135, 9);
    expect(drifted.cy).toBeCloseTo(750, 9);
    expect(camera(t, 4, true)).toEqual({ cx: 1110, cy: 600, s: 1 });
    const p = toDesign(drifted, TARGET.px, TARGET.py);
    expect(toMap(drifted, p.x, p.y)).toEqual({ x: TARGET.px, y: TARGET.py });
  });

  it.each([1600, 1920, 1280, 1366])('on whole pixels of a %s-pixel window the drift steps across only with a step down', (width) => {
    const pixel = 1600 / width;
    let last = camera(12, 12, false, pixel);
    let steps = 0;
    let down = 0;
    let across = 0;
    // Two minutes after the entry's end, at the rest rate, from the fastest drift on.
    for (let frame = 1; frame <= 120 * 24; frame += 1) {
      const t = 12 + frame / 24;
      const cam = camera(t, 12, false, pixel);
      const free = camera(t, 12, false);
      for (const [c, centre] of [
        [cam.cx, 800],
        [cam.cy, 450],
      ] as const) {
        const offset = (centre - c) / pixel;
        expect(Math.abs(offset - Math.round(offset))).toBeLessThan(1e-6);
      }
      expect(Math.abs(cam.cx - free.cx)).toBeLessThanOrEqual(0.6 * pixel);
      expect(Math.abs(cam.cy - free.cy)).toBeLessThanOrEqual(0.5 * pixel + 1e-9);
      if (cam.cx !== last.cx || cam.cy !== last.cy) steps += 1;
      if (cam.cy !== last.cy) down += 1;
      if (cam.cx !== last.cx) {
        across += 1;
        expect(cam.cy).not.toBe(last.cy);
      }
      last = cam;
    }
    // It moved both ways, and no more often than it moves down.
    expect(across).toBeGreaterThan(0);
    expect(steps).toBe(down);
  });

  it.each([
    [1600, 900, 900],
    [1280, 720, 900],
    [1600, 1200, 1200],
    [0, 700, 900],
  ])('design height of %s × %s is %s', (w, h, dh) => {
    expect(designHeight(w, h)).toBe(dh);
  });
});
