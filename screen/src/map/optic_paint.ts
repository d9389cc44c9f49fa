// Draws the drone optic: the zoomed crop around the target as it develops, the scan band while
// the close-up waits for the server, the strip refreshed at each answer, and the chase view that
// follows a patrol at rest.

import { bracketPath, type Roles } from './canvas_shapes';
import { gradeOpacity } from './look';
import { cropWidth, development, opticStep, OPTIC_H, OPTIC_W } from './optic';
import { GRID_X0, GRID_Y0, MAP_W, TARGET, gridLines, type Point } from './geometry';
import { chaseTrail } from './patrol_marks';
import { patrolAt } from './patrols';
import type { SceneNow } from './scene_frame';

// The map pictures the optic crops: sharp and blurred, both covering the whole map.
export interface OpticPictures {
  sat: CanvasImageSource & { width: number };
  soft: CanvasImageSource & { width: number };
}

export interface OpticView {
  step: 0 | 1 | 2 | 3;
  // How far the sharp picture is revealed, 0 to 1.
  developed: number;
  // Top of the scan line, 0 to 1 of the height, while it sweeps.
  scan: number | null;
  // The refreshed strip and how far its veil has shrunk, while it runs.
  strip: { index: number; p: number } | null;
}

export function opticView(n: SceneNow): OpticView {
  const facts = { t: n.t, rest: n.rest, answered: n.answered, silent: n.silent, noServer: n.noServer };
  const step = opticStep(facts);
  const answerScene = n.answerAt === null ? null : n.answerAt * n.speed;
  // Without motion the scene is painted only when something shown changes, so the close-up
  // develops at once instead of over a third of a second that would never be painted.
  const developed =
    n.reduced && n.rest
      ? step < 3 || (n.answered && n.answerAt !== null) ? 1 : 0
      : development({ ...facts, r: n.r, answerAt: n.answerAt, answerScene });
  const waits = step === 3 && developed < 1 && !n.silent && !n.reduced;
  const scan = waits ? (n.t % 0.7) / 0.7 : null;
  const refresh = n.rest && !n.reduced && n.pollAge !== null && n.pollAge < 0.5 && n.answered && !n.silent;
  return { step, developed, scan, strip: refresh ? { index: n.answers % 6, p: n.pollAge! / 0.5 } : null };
}

// Whether the optic must be painted on every frame.
export function opticMoving(n: SceneNow, v: OpticView): boolean {
  if (!n.rest || n.chase > 0) return true;
  if (v.developed < 1 && v.step === 3 && !n.silent) return !n.reduced || v.developed > 0;
  return v.strip !== null;
}

function drawCrop(
  ctx: CanvasRenderingContext2D,
  picture: (CanvasImageSource & { width: number }) | null,
  centre: Point,
  crop: number,
  roles: Roles,
): void {
  const w = OPTIC_W;
  const h = OPTIC_H;
  const ch = (crop * h) / w;
  ctx.fillStyle = roles.void;
  ctx.fillRect(0, 0, w, h);
  if (picture) {
    const k = picture.width / MAP_W;
    ctx.drawImage(picture, (centre.x - crop / 2) * k, (centre.y - ch / 2) * k, crop * k, ch * k, 0, 0, w, h);
    return;
  }
  // Without a picture the crop still shows where it looks: the grid crossings.
  const s = w / crop;
  const x0 = centre.x - crop / 2;
  const y0 = centre.y - ch / 2;
  ctx.strokeStyle = roles.ink;
  ctx.globalAlpha = 0.3;
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (const gx of gridLines(GRID_X0, x0, x0 + crop))
    for (const gy of gridLines(GRID_Y0, y0, y0 + ch)) {
      const x = (gx - x0) * s;
      const y = (gy - y0) * s;
      ctx.moveTo(x - 6, y);
      ctx.lineTo(x + 7, y);
      ctx.moveTo(x, y - 6);
      ctx.lineTo(x, y + 7);
    }
  ctx.stroke();
  ctx.globalAlpha = 1;
}

export function paintOptic(
  ctx: CanvasRenderingContext2D,
  n: SceneNow,
  pictures: OpticPictures | null,
  roles: Roles,
  look: boolean,
): void {
  const v = opticView(n);
  const w = OPTIC_W;
  const h = OPTIC_H;
  const target = { x: TARGET.px, y: TARGET.py };
  const crop = cropWidth(v.step);
  ctx.save();
  if (v.developed >= 1) drawCrop(ctx, pictures?.sat ?? null, target, crop, roles);
  else {
    ctx.globalAlpha = 0.9;
    drawCrop(ctx, pictures?.soft ?? null, target, crop, roles);
    ctx.globalAlpha = 1;
    if (v.developed > 0) {
      revealTop(ctx, v.developed * h, roles.lock, () => drawCrop(ctx, pictures?.sat ?? null, target, crop, roles));
    }
  }
  if (v.scan !== null) {
    const line = v.scan * h;
    const band = 0.09 * h;
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, line - band, w, band);
    ctx.clip();
    ctx.globalAlpha = 0.55;
    drawCrop(ctx, pictures?.sat ?? null, target, crop, roles);
    ctx.restore();
    ctx.globalAlpha = 0.7;
    ctx.fillStyle = roles.ink;
    ctx.fillRect(0, line, w, 1);
    ctx.globalAlpha = 1;
  }
  if (v.strip) {
    const sh = h / 6;
    const top = v.strip.index * sh;
    const edge = top + v.strip.p * sh;
    ctx.globalAlpha = gradeOpacity(0.55, look);
    ctx.fillStyle = roles.void;
    ctx.fillRect(0, edge, w, top + sh - edge);
    ctx.globalAlpha = 0.85;
    ctx.fillStyle = roles.lock;
    ctx.fillRect(0, edge, w, 1);
    ctx.globalAlpha = 1;
  }
  if (n.episode && n.chase > 0) paintChase(ctx, n, pictures, roles);
  ctx.restore();
}

// The chase view wipes in from the top over the optic view.
function paintChase(ctx: CanvasRenderingContext2D, n: SceneNow, pictures: OpticPictures | null, roles: Roles): void {
  const track = n.episode!.track;
  const w = OPTIC_W;
  const h = OPTIC_H;
  const crop = 180;
  const tau = n.reduced && n.answerAt !== null && n.k0 !== null ? n.answerAt + n.k0 * 3 : n.r;
  const at = patrolAt(track, tau);
  revealTop(ctx, n.chase * h, roles.wice, () => {
    drawCrop(ctx, pictures?.sat ?? null, at, crop, roles);
    const s = w / crop;
    const toView = (p: Point) => ({ x: w / 2 + (p.x - at.x) * s, y: h / 2 + (p.y - at.y) * s });
    ctx.strokeStyle = roles.wice;
    ctx.globalAlpha = 0.55;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    chaseTrail(track, tau).forEach((p, i) => {
      const q = toView(p);
      if (i === 0) ctx.moveTo(q.x, q.y);
      else ctx.lineTo(q.x, q.y);
    });
    ctx.stroke();
    ctx.globalAlpha = 1;
    ctx.fillStyle = roles.wice;
    ctx.fillRect(w / 2 - 3, h / 2 - 3, 6, 6);
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(w / 2, h / 2);
    ctx.lineTo(w / 2 + 16 * Math.cos(at.heading), h / 2 + 16 * Math.sin(at.heading));
    bracketPath(ctx, w / 2 - 22, h / 2 - 22, 44, 44, 8);
    ctx.stroke();
  });
}

// Shows what `draw` paints above `edge` only, with a line along the edge while it moves.
function revealTop(ctx: CanvasRenderingContext2D, edge: number, line: string, draw: () => void): void {
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, OPTIC_W, edge);
  ctx.clip();
  draw();
  ctx.restore();
  if (edge < OPTIC_H) {
    ctx.fillStyle = line;
    ctx.fillRect(0, edge - 0.75, OPTIC_W, 1.5);
  }
}
