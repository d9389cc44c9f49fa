// The map picture and the pictures made from it at start: `sat` (the relief through the map ramp
// and the look), `soft` (sat at a twelfth, blurred when the optic enlarges it) and `lit` (the lit
// ramp, made when the soft tier first draws a ring). The drone optic reads them too. The build
// makes `sat` for the style's own ramp with the look on (scripts/toned_map.mjs); the page draws
// that as it stands, and reads the relief's grey levels only when `lit` is first made. The
// picture itself is let go once its grey levels are read: they take a quarter of its decoded size.

import { gradeChannel, rampColour, type Stop } from './look';
import { MAP_H, MAP_W } from './geometry';
import { loadPicture } from './tone_picture';

// RGB for each grey level through a ramp, graded when the look is on.
export function levelTable(stops: readonly Stop[], look: boolean): Uint8Array {
  const table = new Uint8Array(256 * 3);
  for (let v = 0; v < 256; v += 1) {
    const c = rampColour(stops, v / 255);
    for (let ch = 0; ch < 3; ch += 1) {
      const x = c[ch]! / 255;
      table[v * 3 + ch] = Math.round((look ? gradeChannel(x, ch as 0 | 1 | 2) : x) * 255);
    }
  }
  return table;
}

// The grey level of each RGBA pixel: its red channel.
export function greyLevels(data: Uint8ClampedArray): Uint8Array {
  const levels = new Uint8Array(data.length / 4);
  for (let i = 0; i < levels.length; i += 1) levels[i] = data[i * 4]!;
  return levels;
}

// RGBA pixels of grey levels through a level table, opaque.
export function levelPixels(levels: Uint8Array, table: Uint8Array, data: Uint8ClampedArray): void {
  for (let i = 0; i < levels.length; i += 1) {
    const v = levels[i]! * 3;
    data[i * 4] = table[v]!;
    data[i * 4 + 1] = table[v + 1]!;
    data[i * 4 + 2] = table[v + 2]!;
    data[i * 4 + 3] = 255;
  }
}

// A picture that loads empty counts as failed: the scene would draw nothing from it.
export async function loadMapPicture(source: string): Promise<HTMLImageElement> {
  const img = await loadPicture(source);
  if (img.naturalWidth === 0) throw new Error('map image');
  return img;
}

function canvas(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

function context(c: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = c.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no 2D canvas');
  return ctx;
}

// The grey levels through a ramp, as a picture.
function toned(levels: Uint8Array, stops: readonly Stop[], look: boolean): HTMLCanvasElement {
  const c = canvas(MAP_W, MAP_H);
  const ctx = context(c);
  const image = ctx.createImageData(MAP_W, MAP_H);
  levelPixels(levels, levelTable(stops, look), image.data);
  ctx.putImageData(image, 0, 0);
  return c;
}

export class ScenePictures {
  readonly sat: HTMLCanvasElement;
  readonly soft: HTMLCanvasElement;
  private levels: Uint8Array | null = null;
  private litPicture: HTMLCanvasElement | null = null;

  // `toned`: the relief as the build toned it, for these ramps and look; null to tone it here.
  // `letGo` is called once the grey picture is no longer needed.
  constructor(
    private map: HTMLImageElement | null,
    private readonly ramps: { map: readonly Stop[]; lit: readonly Stop[] },
    private readonly look: boolean,
    toned: HTMLImageElement | null = null,
    private readonly letGo: () => void = () => {},
  ) {
    this.sat = canvas(MAP_W, MAP_H);
    const sat = context(this.sat);
    if (toned) {
      sat.drawImage(toned, 0, 0, MAP_W, MAP_H);
    } else {
      const image = this.greyLevels(sat);
      levelPixels(this.levels!, levelTable(ramps.map, look), image.data);
      sat.putImageData(image, 0, 0);
    }
    this.soft = canvas(Math.ceil(MAP_W / 12), Math.ceil(MAP_H / 12));
    const soft = context(this.soft);
    soft.imageSmoothingQuality = 'high';
    soft.drawImage(this.sat, 0, 0, this.soft.width, this.soft.height);
  }

  // Draws the grey picture on `ctx` and keeps its levels; the picture is let go.
  private greyLevels(ctx: CanvasRenderingContext2D): ImageData {
    if (this.map) ctx.drawImage(this.map, 0, 0, MAP_W, MAP_H);
    const image = ctx.getImageData(0, 0, MAP_W, MAP_H);
    this.levels = greyLevels(image.data);
    this.map = null;
    this.letGo();
    return image;
  }

  get lit(): HTMLCanvasElement {
    if (!this.levels) this.greyLevels(context(canvas(MAP_W, MAP_H)));
    this.litPicture ??= toned(this.levels!, this.ramps.lit, this.look);
    return this.litPicture;
  }
}

let shared: ScenePictures | null = null;

// The scene's pictures once made (drawing tiers only); null before that and in the still tier.
export function scenePictures(): ScenePictures | null {
  return shared;
}

export function setScenePictures(p: ScenePictures | null): void {
  shared = p;
}
