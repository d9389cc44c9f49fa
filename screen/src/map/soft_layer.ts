// The base map on a 2D canvas, for renderers where WebGL is missing or slow: the toned picture
// under the camera, the ring drawn only in the cells it touches, and precomputed grain tiles.

import { GRID_STEP, GRID_X0, GRID_Y0, DESIGN_W, MAP_H, MAP_W, type Camera } from './geometry';
import { ringDistance, ringHit } from './map_layer';
import { hash2, seeded } from './seeded';

export const GRAIN_TILE = 256;

// Four tiles of graded grey noise; the same on every start.
export function grainLevels(grade: (v: number) => number): Uint8Array[] {
  const next = seeded(3);
  return [0, 1, 2, 3].map(() => {
    const tile = new Uint8Array(GRAIN_TILE * GRAIN_TILE);
    for (let i = 0; i < tile.length; i += 1) tile[i] = Math.round(grade(next()) * 255);
    return tile;
  });
}

// The tile's shift for a grain frame, so four tiles do not read as a loop.
export function grainShift(frame: number): { x: number; y: number } {
  return { x: Math.floor(hash2(frame, 7) * GRAIN_TILE), y: Math.floor(hash2(13, frame) * GRAIN_TILE) };
}

// The grid cells in view that the ring lights, with their intensity.
export function ringCells(cam: Camera, viewH: number, age: number): { x: number; y: number; hit: number }[] {
  const cells: { x: number; y: number; hit: number }[] = [];
  const left = cam.cx - 800;
  const top = cam.cy - 450;
  const c0 = Math.floor((Math.max(0, left) - GRID_X0) / GRID_STEP);
  const c1 = Math.floor((Math.min(MAP_W, left + DESIGN_W) - GRID_X0) / GRID_STEP);
  const r0 = Math.floor((Math.max(0, top) - GRID_Y0) / GRID_STEP);
  const r1 = Math.floor((Math.min(MAP_H, top + viewH) - GRID_Y0) / GRID_STEP);
  for (let row = r0; row <= r1; row += 1) {
    for (let col = c0; col <= c1; col += 1) {
      const hit = ringHit(age, ringDistance(col, row));
      if (hit > 0) cells.push({ x: GRID_X0 + col * GRID_STEP, y: GRID_Y0 + row * GRID_STEP, hit });
    }
  }
  return cells;
}

export interface SoftPictures {
  sat: CanvasImageSource;
  lit(): CanvasImageSource;
}

export interface SoftFrame {
  // Canvas pixels per design unit.
  unit: number;
  viewH: number;
  cam: Camera;
  wakeY: number;
  alpha: number;
  ring: number | null;
  // Opacity of the grain (0 for none) and floor(t × 24).
  grain: number;
  frame: number;
  void: string;
}

export class SoftLayer {
  private tiles: HTMLCanvasElement[] | null = null;

  constructor(
    readonly canvas: HTMLCanvasElement,
    private readonly pictures: SoftPictures,
    private readonly grade: (v: number) => number,
  ) {}

  private grainTiles(): HTMLCanvasElement[] {
    this.tiles ??= grainLevels(this.grade).map((levels) => {
      const c = document.createElement('canvas');
      c.width = GRAIN_TILE;
      c.height = GRAIN_TILE;
      const ctx = c.getContext('2d');
      if (ctx) {
        const image = ctx.createImageData(GRAIN_TILE, GRAIN_TILE);
        levels.forEach((v, i) => {
          image.data.set([v, v, v, 255], i * 4);
        });
        ctx.putImageData(image, 0, 0);
      }
      return c;
    });
    return this.tiles;
  }

  draw(f: SoftFrame): void {
    const ctx = this.canvas.getContext('2d');
    if (!ctx) return;
    const viewH = Math.max(900, f.viewH);
    ctx.setTransform(f.unit, 0, 0, f.unit, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = f.void;
    ctx.fillRect(0, 0, DESIGN_W, viewH);
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, 0, DESIGN_W, f.wakeY);
    ctx.clip();
    const ox = 800 - f.cam.cx;
    const oy = 450 - f.cam.cy;
    ctx.globalAlpha = f.alpha;
    ctx.drawImage(this.pictures.sat, ox, oy);
    if (f.ring !== null) {
      const lit = this.pictures.lit();
      for (const cell of ringCells(f.cam, viewH, f.ring)) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(ox + cell.x, oy + cell.y, GRID_STEP, GRID_STEP);
        ctx.clip();
        ctx.globalAlpha = 0.32 * cell.hit;
        ctx.drawImage(lit, ox, oy);
        ctx.restore();
      }
    }
    if (f.grain > 0) {
      // Grain is per canvas pixel, as the shader's is.
      const tile = this.grainTiles()[f.frame % 4]!;
      const pattern = ctx.createPattern(tile, 'repeat');
      if (pattern) {
        const shift = grainShift(f.frame % 97);
        ctx.setTransform(1, 0, 0, 1, -shift.x, -shift.y);
        ctx.globalAlpha = f.grain;
        ctx.fillStyle = pattern;
        ctx.fillRect(shift.x, shift.y, this.canvas.width, this.canvas.height);
      }
    }
    ctx.restore();
    ctx.globalAlpha = 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }
}
