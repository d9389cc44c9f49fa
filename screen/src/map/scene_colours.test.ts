import { describe, expect, it } from 'vitest';
import { gradeRgb, LIT_RAMP, MAP_RAMP } from './look';
import { css, gradeRgba, parseColour, sceneColours } from './scene_colours';

describe('style colours', () => {
  it.each([
    ['#ecebe6', { rgb: [0xec, 0xeb, 0xe6], a: 1 }],
    ['#fff', { rgb: [255, 255, 255], a: 1 }],
    [' rgba(5, 5, 6, .6) ', { rgb: [5, 5, 6], a: 0.6 }],
    ['rgb(1 2 3 / 0.5)', { rgb: [1, 2, 3], a: 0.5 }],
    ['transparent', null],
    ['', null],
  ])('%j reads as %j', (text, colour) => {
    expect(parseColour(text)).toEqual(colour);
  });

  it('grades a colour and its opacity under the look, and leaves both without it', () => {
    const shade = { rgb: [5, 5, 6] as const, a: 0.6 };
    expect(gradeRgba(shade, true)).toEqual({ rgb: gradeRgb([5, 5, 6]), a: 1 - 0.4 ** 1.25 });
    expect(gradeRgba(shade, false)).toBe(shade);
    expect(css({ rgb: [1, 2, 3], a: 0.5 }, 0.5)).toBe('rgba(1, 2, 3, 0.25)');
  });

  it('takes the ramps from the style sheet and keeps the built-in stops where a token is missing', () => {
    const tokens: Record<string, string> = { '--color-map-0': '#102030', '--color-text-primary': '#ffffff' };
    const c = sceneColours((t) => tokens[t] ?? '', true, { map: [...MAP_RAMP], lit: [...LIT_RAMP] });
    expect(c.mapRamp[0]).toEqual({ at: 0, rgb: [0x10, 0x20, 0x30] });
    expect(c.mapRamp[3]).toEqual({ at: 1, rgb: [0xb2, 0xbe, 0xc4] });
    expect(c.roles.ink.rgb).toEqual(gradeRgb([255, 255, 255]));
    // A role the sheet lacks draws black rather than failing the frame.
    expect(c.roles.lock.rgb).toEqual([0, 0, 0]);
  });
});
