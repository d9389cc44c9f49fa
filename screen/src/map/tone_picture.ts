// Toned copies of pictures on a canvas: news covers and map crops wear the map's colours (toned) or
// just its night look (untoned). One page-wide cache keeps what was made.

import { gradeChannel, luminance, toneTable, type Rgb } from './look';
import { LoadFailed, ToneCache, type ToneWork } from './tone_cache';

export type Drawable = HTMLImageElement | HTMLCanvasElement | ImageBitmap;

function sizeOf(p: Drawable): { w: number; h: number } {
  if (typeof HTMLImageElement !== 'undefined' && p instanceof HTMLImageElement) {
    return { w: p.naturalWidth || p.width, h: p.naturalHeight || p.height };
  }
  return { w: p.width, h: p.height };
}

// The longer side at most `maxSize`; never enlarged.
export function fitSize(w: number, h: number, maxSize: number): { w: number; h: number } {
  const f = Math.min(1, maxSize / Math.max(w, h, 1));
  return { w: Math.max(1, Math.round(w * f)), h: Math.max(1, Math.round(h * f)) };
}

// One table per channel for the untoned grading, so a large picture costs a lookup per channel.
function gradeTables(look: boolean): [Uint8Array, Uint8Array, Uint8Array] {
  return [0, 1, 2].map((c) => {
    const t = new Uint8Array(256);
    for (let v = 0; v < 256; v += 1) t[v] = look ? Math.round(gradeChannel(v / 255, c as 0 | 1 | 2) * 255) : v;
    return t;
  }) as [Uint8Array, Uint8Array, Uint8Array];
}

// Tones RGBA pixels in place; alpha stays.
export function tonePixels(data: Uint8ClampedArray, toned: boolean, look = true): void {
  if (toned) {
    const table: Rgb[] = toneTable(look);
    for (let i = 0; i < data.length; i += 4) {
      const c = table[luminance(data[i]!, data[i + 1]!, data[i + 2]!)]!;
      data[i] = c[0];
      data[i + 1] = c[1];
      data[i + 2] = c[2];
    }
    return;
  }
  if (!look) return;
  const [r, g, b] = gradeTables(look);
  for (let i = 0; i < data.length; i += 4) {
    data[i] = r[data[i]!]!;
    data[i + 1] = g[data[i + 1]!]!;
    data[i + 2] = b[data[i + 2]!]!;
  }
}

export function loadPicture(source: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    // Covers come from the cover scheme, which allows any origin; without this the canvas would
    // be tainted and could not be read back.
    if (!/^(data|blob):/i.test(source)) img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new LoadFailed(source));
    img.src = source;
  });
}

function encode(canvas: HTMLCanvasElement): Promise<string> {
  if (typeof canvas.toBlob !== 'function' || typeof URL.createObjectURL !== 'function') {
    return Promise.resolve(canvas.toDataURL('image/png'));
  }
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (blob) resolve(URL.createObjectURL(blob));
      else reject(new Error('the toned picture could not be encoded'));
    }, 'image/png');
  });
}

let look = true;

// The page option that takes the night look off everywhere; set once at start.
export function setToneLook(on: boolean): void {
  look = on;
}

export const canvasToneWork: ToneWork<Drawable> = {
  load: loadPicture,
  async process(picture, toned, maxSize) {
    const { w, h } = sizeOf(picture);
    const size = fitSize(w, h, maxSize);
    const canvas = document.createElement('canvas');
    canvas.width = size.w;
    canvas.height = size.h;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) throw new Error('no 2D canvas');
    ctx.drawImage(picture, 0, 0, size.w, size.h);
    // Throws a SecurityError when the picture came from another origin without leave to read it.
    const image = ctx.getImageData(0, 0, size.w, size.h);
    tonePixels(image.data, toned, look);
    ctx.putImageData(image, 0, 0);
    return encode(canvas);
  },
  release(address) {
    if (address.startsWith('blob:')) URL.revokeObjectURL(address);
  },
};

const cache = new ToneCache<Drawable>(canvasToneWork);

// A toned (or only graded) copy of the picture at `source`, its longer side at most `maxSize`;
// null when it cannot be loaded or read. `loaded` spares a second load of a picture at hand.
export function tonePicture(source: string, toned: boolean, maxSize = 1280, loaded?: Drawable): Promise<string | null> {
  return cache.tone(source, toned, maxSize, loaded);
}

// The copy when it is made already, else null; never starts one.
export function peekTonedPicture(source: string, toned: boolean, maxSize = 1280): string | null {
  return cache.peek(source, toned, maxSize);
}
