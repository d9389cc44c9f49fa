// Makes the map scene's grey relief: a seeded height field, shaded from the north-west, written as
// a 2200 × 1260 JPEG. The picture is our own invention (the same on every run); the page reads its
// red channel as the grey level.
//   node scripts/make-map.mjs [out.jpg]   (default src/assets/map.jpg)
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import jpeg from 'jpeg-js';

const W = 2200;
const H = 1260;
const SEED = 20061;
const QUALITY = 60;

// A lattice of seeded values, read smoothly between its points.
/** @param {number} seed @param {number} size @returns {(x: number, y: number) => number} */
function lattice(seed, size) {
  let a = seed >>> 0;
  const values = new Float32Array(size * size);
  for (let i = 0; i < values.length; i += 1) {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    values[i] = ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  /** @param {number} x @param {number} y */
  const at = (x, y) => values[(((y % size) + size) % size) * size + (((x % size) + size) % size)] ?? 0;
  /** @param {number} t */
  const fade = (t) => t * t * t * (t * (t * 6 - 15) + 10);
  return (x, y) => {
    const xi = Math.floor(x);
    const yi = Math.floor(y);
    const u = fade(x - xi);
    const v = fade(y - yi);
    const top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * u;
    const bottom = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * u;
    return top + (bottom - top) * v;
  };
}

// Rolling hills with sharper ridges, warped so that no lattice shows.
export function heightField(width = W, height = H, seed = SEED) {
  const octaves = [0, 1, 2, 3, 4, 5].map((k) => lattice(seed + 7919 * k, 512));
  const warp = lattice(seed + 104729, 512);
  const field = new Float32Array(width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const wx = x + 60 * (warp(x / 300, y / 300) - 0.5);
      const wy = y + 60 * (warp(x / 300 + 17, y / 300 + 31) - 0.5);
      let h = 0;
      let amp = 1;
      let freq = 1 / 420;
      for (const noise of octaves) {
        const n = noise(wx * freq, wy * freq);
        // The second and third octaves ridged (1 − |2n − 1| peaks along lines), the rest rolling.
        h += amp * (amp === 0.5 || amp === 0.25 ? 1 - Math.abs(2 * n - 1) : n);
        amp *= 0.42;
        freq *= 2.03;
      }
      field[y * width + x] = h / 1.8;
    }
  }
  return field;
}

// Lambert shading under a light from the north-west, mixed with the height itself.
/** @param {Float32Array} field */
export function relief(field, width = W, height = H) {
  const grey = new Uint8Array(width * height);
  const [lx, ly, lz] = [-0.55, -0.55, 0.63];
  const norm = Math.hypot(lx, ly, lz);
  /** @param {number} i */
  const f = (i) => field[i] ?? 0;
  const steep = 140;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = y * width + x;
      const dx = f(y * width + Math.min(width - 1, x + 1)) - f(y * width + Math.max(0, x - 1));
      const dy = f(Math.min(height - 1, y + 1) * width + x) - f(Math.max(0, y - 1) * width + x);
      const [nx, ny, nz] = [-dx * steep, -dy * steep, 1];
      const lambert = (nx * lx + ny * ly + nz * lz) / (Math.hypot(nx, ny, nz) * norm);
      const v = 0.45 * Math.max(0, lambert) + 0.7 * (f(i) - 0.5) + 0.3;
      grey[i] = Math.max(0, Math.min(255, Math.round(v * 255)));
    }
  }
  return grey;
}

/** @param {Uint8Array} grey */
export function encodeGrey(grey, width = W, height = H, quality = QUALITY) {
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < grey.length; i += 1) {
    const v = grey[i] ?? 0;
    data[4 * i] = v;
    data[4 * i + 1] = v;
    data[4 * i + 2] = v;
    data[4 * i + 3] = 255;
  }
  return jpeg.encode({ data, width, height }, quality).data;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ?? fileURLToPath(new URL('../src/assets/map.jpg', import.meta.url));
  mkdirSync(dirname(out), { recursive: true });
  const bytes = encodeGrey(relief(heightField()));
  writeFileSync(out, bytes);
  console.log(`${out}: ${W} × ${H}, ${bytes.length} bytes`);
}
