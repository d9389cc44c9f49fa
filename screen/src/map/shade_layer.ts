// The shades over the map: a vignette with its gradients and veil, and the dithered top band that
// keeps the title bar legible. Both are redrawn only when the window's size changes.

import { hash2 } from './seeded';
import { parseColour, css, type Rgba } from './scene_colours';

export type ReadToken = (token: string) => string;

function token(read: ReadToken, name: string): string {
  return read(name).trim() || 'rgba(0, 0, 0, 0)';
}

function transparent(colour: string): string {
  const c = parseColour(colour);
  return c ? css(c, 0) : 'rgba(0, 0, 0, 0)';
}

// Canvas size in pixels, design unit in pixels.
export function drawVignette(canvas: HTMLCanvasElement, unit: number, read: ReadToken): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const W = canvas.width;
  const H = canvas.height;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, W, H);
  const none = token(read, '--color-shade-none');

  // An ellipse: a circle of the horizontal radius, squeezed to the vertical one.
  const rx = 0.8 * W;
  const ry = 0.75 * H;
  ctx.save();
  ctx.translate(0.55 * W, 0.5 * H);
  ctx.scale(1, ry / rx);
  const round = ctx.createRadialGradient(0, 0, 0, 0, 0, rx);
  round.addColorStop(0, none);
  round.addColorStop(0.6, none);
  round.addColorStop(1, token(read, '--color-shade-edge'));
  ctx.fillStyle = round;
  ctx.fillRect(-0.55 * W, (-0.5 * H * rx) / ry, W, (H * rx) / ry);
  ctx.restore();

  const low = ctx.createLinearGradient(0, H, 0, H - 0.36 * H);
  low.addColorStop(0, token(read, '--color-shade-low'));
  low.addColorStop(1, none);
  ctx.fillStyle = low;
  ctx.fillRect(0, 0, W, H);

  const side = ctx.createLinearGradient(0, 0, 0.55 * W, 0);
  side.addColorStop(0, token(read, '--color-shade-strong'));
  side.addColorStop(0.3 / 0.55, token(read, '--color-shade-mid'));
  side.addColorStop(1, none);
  ctx.fillStyle = side;
  ctx.fillRect(0, 0, W, H);

  const veil = token(read, '--color-surface-veil');
  ctx.save();
  ctx.translate(1313 * unit, 520 * unit);
  ctx.scale(1, 300 / 420);
  const spot = ctx.createRadialGradient(0, 0, 0, 0, 0, 420 * unit);
  spot.addColorStop(0, veil);
  spot.addColorStop(1, transparent(veil));
  ctx.fillStyle = spot;
  ctx.fillRect(-420 * unit, -420 * unit, 840 * unit, 840 * unit);
  ctx.restore();
}

function smoothstep(a: number, b: number, x: number): number {
  const t = Math.min(1, Math.max(0, (x - a) / (b - a)));
  return t * t * (3 - 2 * t);
}

// Opacity of the top band at `y` design units down.
export function topBandOpacity(y: number): number {
  return y <= 40 ? 0.74 : 0.74 * (1 - smoothstep(40, 330, y));
}

export const TOP_TILE = 256;

// The band's alpha for a tile `rows` pixels high, dithered by up to ±3 levels.
export function topBandAlpha(rows: number, unit: number): Uint8Array {
  const alpha = new Uint8Array(TOP_TILE * rows);
  for (let y = 0; y < rows; y += 1) {
    const a = Math.round(topBandOpacity((y + 0.5) / unit) * 255);
    for (let x = 0; x < TOP_TILE; x += 1) {
      const dither = a > 0 ? Math.round((hash2(x, y) * 2 - 1) * 3) : 0;
      alpha[y * TOP_TILE + x] = Math.max(0, Math.min(255, a + dither));
    }
  }
  return alpha;
}

// Rows of the band in a window `height` pixels high; the band ends 330 units down.
export function topBandRows(height: number, unit: number): number {
  return Math.min(height, Math.ceil(330 * unit));
}

export function drawTopBand(canvas: HTMLCanvasElement, unit: number, colour: Rgba): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const rows = topBandRows(canvas.height, unit);
  if (rows < 1) return;
  const tile = document.createElement('canvas');
  tile.width = TOP_TILE;
  tile.height = rows;
  const tctx = tile.getContext('2d');
  if (!tctx) return;
  const image = tctx.createImageData(TOP_TILE, rows);
  const alpha = topBandAlpha(rows, unit);
  for (let i = 0; i < alpha.length; i += 1) image.data.set([colour.rgb[0], colour.rgb[1], colour.rgb[2], alpha[i]!], i * 4);
  tctx.putImageData(image, 0, 0);
  for (let x = 0; x < canvas.width; x += TOP_TILE) ctx.drawImage(tile, x, 0);
}
