import { readFileSync } from 'node:fs';
import jpeg from 'jpeg-js';
import { describe, expect, it } from 'vitest';
import { MAP_RAMP } from '../src/map/look';
import { levelTable } from '../src/map/scene_pictures';
import { toned_map } from './toned_map.mjs';

const grey = readFileSync(new URL('../src/assets/map.jpg', import.meta.url));

describe('the map toned by the build', () => {
  it('is the relief through the level table, as the page would tone it, within what JPEG loses', () => {
    const table = levelTable(MAP_RAMP, true);
    const relief = jpeg.decode(grey, { useTArray: true, formatAsRGBA: true });
    const made = jpeg.decode(toned_map(grey, table), { useTArray: true, formatAsRGBA: true });
    expect([made.width, made.height]).toEqual([relief.width, relief.height]);
    let worst = 0;
    let sum = 0;
    for (let i = 0; i < relief.width * relief.height; i += 1) {
      const v = relief.data[i * 4]! * 3;
      for (let c = 0; c < 3; c += 1) {
        const off = Math.abs(made.data[i * 4 + c]! - table[v + c]!);
        worst = Math.max(worst, off);
        sum += off;
      }
    }
    expect(worst).toBeLessThanOrEqual(8);
    expect(sum / (relief.width * relief.height * 3)).toBeLessThan(1);
  }, 60_000);

  it('refuses a table without a colour for each level', () => {
    expect(() => toned_map(grey, new Uint8Array(255 * 3))).toThrow();
  });
});
