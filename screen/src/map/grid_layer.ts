// The grid and label layer over the base map: grid crossings with their square names, the place
// names where they clear the home's blocks, and the guarded airfield's brackets.

import { GRID_STEP, GRID_X0, GRID_Y0, NWAF, toDesign, worldPoint, squareName, type Camera } from './geometry';
import { labelBox, labelClear, NAMED_PLACES, placeInView, placeName, type Box } from './labels';
import { ringDistance, ringHit } from './map_layer';

export const MONO = "'Martian Mono'";

export interface GridColours {
  ink: (a: number) => string;
  wice: (a: number) => string;
}

export interface GridFrame {
  // Canvas pixels per design unit.
  unit: number;
  viewH: number;
  cam: Camera;
  rest: boolean;
  t: number;
  k: number;
  wakeY: number;
  ring: number | null;
  // Opacity of the marks (0 before the marks time).
  g: number;
  lang: string;
  silent: boolean;
  avoid: readonly Box[];
  guarded: string;
}

export interface Crossing {
  x: number;
  y: number;
  // Design point.
  dx: number;
  dy: number;
  col: number;
  row: number;
  // The square right-below, when both its numbers are even.
  name: string | null;
}

// Grid crossings in view and above the wake line.
export function crossings(cam: Camera, viewH: number, wakeY: number): Crossing[] {
  const out: Crossing[] = [];
  const bottom = Math.min(viewH, wakeY);
  const firstCol = Math.ceil((cam.cx - 800 - GRID_X0) / GRID_STEP);
  const firstRow = Math.ceil((cam.cy - 450 - GRID_Y0) / GRID_STEP);
  for (let row = firstRow; ; row += 1) {
    const y = GRID_Y0 + row * GRID_STEP;
    const dy = 450 + (y - cam.cy);
    if (dy > bottom) break;
    for (let col = firstCol; ; col += 1) {
      const x = GRID_X0 + col * GRID_STEP;
      const dx = 800 + (x - cam.cx);
      if (dx > 1600) break;
      const w = worldPoint(x + GRID_STEP / 2, y + GRID_STEP / 2);
      const name = squareName(w.x, w.z);
      const even = Number(name.slice(0, 2)) % 2 === 0 && Number(name.slice(2)) % 2 === 0;
      out.push({ x, y, dx, dy, col, row, name: even ? name : null });
    }
  }
  return out;
}

export interface PlaceLabel {
  name: string;
  x: number;
  y: number;
  city: boolean;
}

// The place names to write: in view, and with label boxes that clear every avoid box.
export function placeLabels(
  cam: Camera,
  viewH: number,
  lang: string,
  avoid: readonly Box[],
  width: (name: string, city: boolean) => number,
): PlaceLabel[] {
  const out: PlaceLabel[] = [];
  for (const place of NAMED_PLACES) {
    const p = toDesign(cam, place.px, place.py);
    if (!placeInView(p.x, p.y, viewH)) continue;
    const name = placeName(place, lang);
    const city = place.type === 'City';
    if (!labelClear(labelBox(p.x, p.y, width(name, city)), avoid)) continue;
    out.push({ name, x: p.x, y: p.y, city });
  }
  return out;
}

export function cityFont(): string {
  return `500 11px ${MONO}`;
}

export function placeFont(): string {
  return `400 9.5px ${MONO}`;
}

function brackets(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, arm: number): void {
  ctx.beginPath();
  for (const [cx, cy, sx, sy] of [
    [x, y, 1, 1],
    [x + w, y, -1, 1],
    [x, y + h, 1, -1],
    [x + w, y + h, -1, -1],
  ] as const) {
    ctx.moveTo(cx + sx * arm, cy);
    ctx.lineTo(cx, cy);
    ctx.lineTo(cx, cy + sy * arm);
  }
  ctx.stroke();
}

export class GridLayer {
  private readonly widths = new Map<string, number>();

  constructor(
    readonly canvas: HTMLCanvasElement,
    private readonly colours: GridColours,
  ) {}

  // The fonts have loaded: widths measured with a fallback face are wrong now.
  forgetWidths(): void {
    this.widths.clear();
  }

  private width(ctx: CanvasRenderingContext2D, name: string, city: boolean): number {
    const font = city ? cityFont() : placeFont();
    const key = `${font}|${name}`;
    let w = this.widths.get(key);
    if (w === undefined) {
      ctx.font = font;
      w = ctx.measureText(name).width;
      this.widths.set(key, w);
    }
    return w;
  }

  draw(f: GridFrame): void {
    const ctx = this.canvas.getContext('2d');
    if (!ctx) return;
    const { ink, wice } = this.colours;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
    ctx.setTransform(f.unit, 0, 0, f.unit, 0, 0);
    if (f.t < 0.4 && !f.rest) {
      ctx.fillStyle = ink(0.55);
      ctx.fillRect(0, f.wakeY - 0.5, 1600, 1);
    }
    ctx.font = `400 9px ${MONO}`;
    for (const c of crossings(f.cam, f.viewH, f.wakeY)) {
      const hit = f.ring === null ? 0 : ringHit(f.ring, ringDistance(c.col, c.row));
      ctx.fillStyle = ink((0.22 + 0.5 * hit) * f.k);
      ctx.fillRect(c.dx - 6.5, c.dy - 0.5, 13, 1);
      ctx.fillRect(c.dx - 0.5, c.dy - 6.5, 1, 13);
      if (c.name !== null) {
        ctx.fillStyle = ink(0.3 * f.k);
        ctx.fillText(c.name, c.dx + 5, c.dy + 12);
      }
    }
    if (f.g <= 0) return;
    const quiet = f.silent ? 0.4 : 1;
    const labels = placeLabels(f.cam, f.viewH, f.lang, f.avoid, (n, city) => this.width(ctx, n, city));
    for (const l of labels) {
      ctx.fillStyle = ink(0.7 * f.g * quiet);
      ctx.fillRect(l.x - 4, l.y - 0.5, 8, 1);
      ctx.fillRect(l.x - 0.5, l.y - 4, 1, 8);
      ctx.font = l.city ? cityFont() : placeFont();
      ctx.fillStyle = ink((l.city ? 0.85 : 0.55) * f.g * quiet);
      ctx.fillText(l.name, l.x + 7, l.y - 5);
    }
    const n = toDesign(f.cam, NWAF.x, NWAF.y);
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, 48, 1600, Math.max(0, f.viewH - 48));
    ctx.clip();
    ctx.strokeStyle = wice(0.6 * f.g);
    ctx.lineWidth = 1;
    brackets(ctx, n.x - 70, n.y - 120, 170, 260, 12);
    const above = n.y - 124;
    ctx.font = `500 9.5px ${MONO}`;
    ctx.fillStyle = wice(0.6 * f.g);
    ctx.fillText(f.guarded, n.x - 70, above < 64 ? n.y + 156 : above);
    ctx.restore();
  }
}
