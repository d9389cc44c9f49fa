import { describe, expect, it } from 'vitest';
import { gradeRgb, MAP_RAMP } from './look';
import { greyLevels, levelPixels, levelTable } from './scene_pictures';

describe('the relief through a ramp', () => {
  it.each<[number, boolean, number[]]>([
    [0, true, [...gradeRgb([4, 5, 6])]],
    [255, true, [...gradeRgb([0xb2, 0xbe, 0xc4])]],
    [255, false, [0xb2, 0xbe, 0xc4]],
    // Level 204 is the third stop (0.8).
    [204, false, [0x60, 0x6c, 0x73]],
  ])('level %i (look %s) is %j', (level, look, rgb) => {
    const table = levelTable(MAP_RAMP, look);
    expect([...table.slice(level * 3, level * 3 + 3)]).toEqual(rgb);
  });

  it('reads the red channel as the level and makes the pixel opaque', () => {
    const table = levelTable(MAP_RAMP, false);
    const data = new Uint8ClampedArray([255, 0, 0, 10, 0, 255, 255, 0]);
    const levels = greyLevels(data);
    expect([...levels]).toEqual([255, 0]);
    levelPixels(levels, table, data);
    expect([...data]).toEqual([0xb2, 0xbe, 0xc4, 255, 4, 5, 6, 255]);
  });
});
