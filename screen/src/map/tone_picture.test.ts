// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MAP_RAMP, gradeRgb, rampColour, type Rgb } from './look';
import { fitSize, peekTonedPicture, tonePicture, tonePixels } from './tone_picture';

function px(...rgb: number[]): Uint8ClampedArray {
  return new Uint8ClampedArray([rgb[0]!, rgb[1]!, rgb[2]!, 200]);
}

const round = (c: number[]): Rgb => c.map(Math.round) as unknown as Rgb;

describe('toning pixels', () => {
  it.each<[string, Uint8ClampedArray, boolean, boolean, Rgb]>([
    ['black, toned', px(0, 0, 0), true, true, gradeRgb(round(rampColour(MAP_RAMP, 0)))],
    ['white, toned', px(255, 255, 255), true, true, gradeRgb([0xb2, 0xbe, 0xc4])],
    ['white, toned without the look', px(255, 255, 255), true, false, [0xb2, 0xbe, 0xc4]],
    // Pure green weighs 0.7152: level 182, between samples 22 and 23 of 32.
    ['green by its luminance', px(0, 255, 0), true, false, round(rampColour(MAP_RAMP, 182 / 255))],
    ['grey, graded only', px(128, 128, 128), false, true, gradeRgb([128, 128, 128])],
    ['untoned without the look', px(10, 200, 30), false, false, [10, 200, 30]],
  ])('%s', (_name, data, toned, look, rgb) => {
    tonePixels(data, toned, look);
    const got = [...data.slice(0, 3)];
    // The ramp is sampled at 33 steps, so a level between samples may differ by one.
    got.forEach((c, i) => expect(Math.abs(c - rgb[i]!)).toBeLessThanOrEqual(1));
    expect(data[3]).toBe(200);
  });
});

describe('fitting the size', () => {
  it.each([
    [2200, 1260, 1280, 1280, 733],
    [600, 1200, 300, 150, 300],
    [400, 300, 1280, 400, 300],
  ])('%i × %i within %i is %i × %i', (w, h, max, ow, oh) => {
    expect(fitSize(w, h, max)).toEqual({ w: ow, h: oh });
  });
});

describe('a picture from another origin', () => {
  afterEach(() => vi.restoreAllMocks());

  it('yields none when its canvas cannot be read, and keeps yielding none', async () => {
    const reads = vi.fn(() => {
      throw new DOMException('The canvas has been tainted by cross-origin data.', 'SecurityError');
    });
    const make = document.createElement.bind(document);
    vi.spyOn(document, 'createElement').mockImplementation((tag: string) => {
      const el = make(tag);
      if (tag === 'canvas') {
        (el as HTMLCanvasElement).getContext = (() => ({ drawImage() {}, getImageData: reads })) as never;
      }
      return el;
    });
    const picture = make('canvas');
    picture.width = 64;
    picture.height = 32;
    const source = 'https://elsewhere.example/cover.jpg';
    expect(await tonePicture(source, true, 1280, picture)).toBeNull();
    expect(await tonePicture(source, true, 1280, picture)).toBeNull();
    expect(reads).toHaveBeenCalledTimes(1);
    expect(peekTonedPicture(source, true)).toBeNull();
  });
});
