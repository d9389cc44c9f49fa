// The map's relief through the map ramp and the night look, made by the build rather than by the
// page at each start: drawing the grey picture, reading its pixels back, toning them and writing
// them again cost the page about 0.3 s of processor time before its home view, on one core.
// The relief is grey, so its red channel is its level, as the page reads it (src/map/scene_pictures.ts).
import jpeg from 'jpeg-js';

// Near-identical to toning on the page: each channel within a few levels of it.
export const TONED_QUALITY = 92;

/** @param {Buffer} grey a JPEG of the grey relief @param {Uint8Array} table RGB for each of the 256 levels */
export function toned_map(grey, table) {
  if (table.length !== 256 * 3) throw new Error('the level table holds no colour for each of the 256 levels');
  const picture = jpeg.decode(grey, { useTArray: true, formatAsRGBA: true });
  const data = Buffer.alloc(picture.width * picture.height * 4);
  for (let i = 0; i < picture.width * picture.height; i += 1) {
    const v = /** @type {number} */ (picture.data[i * 4]) * 3;
    data[i * 4] = /** @type {number} */ (table[v]);
    data[i * 4 + 1] = /** @type {number} */ (table[v + 1]);
    data[i * 4 + 2] = /** @type {number} */ (table[v + 2]);
    data[i * 4 + 3] = 255;
  }
  return jpeg.encode({ data, width: picture.width, height: picture.height }, TONED_QUALITY).data;
}
