import { describe, expect, it } from 'vitest';
import type { Tier } from '../frame/screen_state.svelte';
import { REST_FRAME_MS } from './frame_loop';
import {
  grainFrame,
  cameraPixel,
  grainTile,
  mapOpacity,
  restFrameMs,
  ringAge,
  ringDistance,
  ringHit,
  SOFT_REST_FRAME_MS,
  stillPicture,
  wakeLine,
} from './map_layer';

describe('wake line', () => {
  it.each([
    [0, false, 900, 0],
    [0.175, false, 900, 450],
    [0.35, false, 1200, 1200],
    [0.1, true, 700, 900],
  ])('at %s s (rest %s, height %s) is %s', (t, rest, h, y) => {
    expect(wakeLine(t, rest, h)).toBeCloseTo(y, 9);
  });
});

describe('answer ring', () => {
  it.each([
    [4, 2, 0],
    [5, 3, 1],
    [0, 0, 4],
  ])('cell (%s, %s) is %s rings from the target', (col, row, d) => {
    expect(ringDistance(col, row)).toBe(d);
  });

  it.each([
    ['on the target at once', 0, 0, 1],
    ['three rings out at half a second', 0.5, 3, 1],
    ['half a cell behind the front', 0.5, 2.4, 0.5],
    ['past the front', 0.5, 5, 0],
    ['fading at 1.6 s', 1.6, 9.6, 0.5],
    ['gone at 2 s', 2, 12, 0],
  ])('%s', (_name, age, d, hit) => {
    expect(ringHit(age, d)).toBeCloseTo(hit, 9);
  });

  it.each<[string, Partial<Parameters<typeof ringAge>[0]>, number | null]>([
    ['after an answer', {}, 0.7],
    ['silent', { silent: true }, null],
    ['reduced motion', { reduced: true }, null],
    ['never answered', { answered: false }, null],
    ['no answer time', { pollAge: null }, null],
  ])('ring age %s', (_name, change, age) => {
    expect(ringAge({ answered: true, silent: false, reduced: false, pollAge: 0.7, ...change })).toBe(age);
  });
});

describe('grain', () => {
  it.each([
    [0, 0, 0],
    [1 / 24 + 1e-9, 1, 1],
    [1, 24, 0],
    [97 / 24 + 1e-9, 0, 1],
  ])('at %s s shows frame %s and tile %s', (t, frame, tile) => {
    expect(grainFrame(t)).toBe(frame);
    expect(grainTile(t)).toBe(tile);
  });
});

describe('map opacity', () => {
  it.each([
    [false, false, 0.95],
    [true, false, 0.5],
    [false, true, 1 - 0.05 ** 1.25],
    [true, true, 1 - 0.5 ** 1.25],
  ])('silent %s, graded %s: %s', (silent, graded, a) => {
    expect(mapOpacity(silent, graded)).toBeCloseTo(a, 12);
  });

  it('stays ungraded with the look off', () => {
    expect(mapOpacity(false, true, false)).toBe(0.95);
  });
});

describe('still picture', () => {
  it.each([
    [1439, 'en', 'map-1280-en.jpg'],
    [1440, 'en', 'map-1600-en.jpg'],
    [1920, 'ru', 'map-1600-ru.jpg'],
    [1280, 'ru', 'map-1280-ru.jpg'],
    [1280, 'uk', 'map-1280-en.jpg'],
    [1600, 'de', 'map-1600-en.jpg'],
  ])('%s pixels wide in %s: %s', (w, lang, name) => {
    expect(stillPicture(w, lang)).toBe(name);
  });
});

describe('cameraPixel', () => {
  it.each<[Tier, boolean, number, number]>([
    ['soft', true, 1600, 1],
    ['soft', true, 1920, 1600 / 1920],
    ['soft', false, 1600, 0],
    ['gpu', true, 1600, 0],
    ['none', true, 1600, 0],
    ['soft', true, 0, 0],
  ])('%s, at rest %s, %s pixels wide: %s units', (tier, rest, width, pixel) => {
    expect(cameraPixel(tier, rest, width)).toBe(pixel);
  });
});

describe('restFrameMs', () => {
  it.each<[Tier, number | null, number]>([
    ['gpu', null, REST_FRAME_MS],
    ['gpu', 5, REST_FRAME_MS],
    ['soft', null, SOFT_REST_FRAME_MS],
    ['soft', 0.4, REST_FRAME_MS],
    ['soft', 1.99, REST_FRAME_MS],
    ['soft', 2, SOFT_REST_FRAME_MS],
    ['none', null, SOFT_REST_FRAME_MS],
  ])('%s with a ring of age %s: every %s ms', (tier, ring, ms) => {
    expect(restFrameMs(tier, ring)).toBe(ms);
  });
});
