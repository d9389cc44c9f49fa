// Draws the overlay's plain shapes on a 2D canvas in design units, in the colour roles the style
// sheet defines.

import type { Role, Shape } from './overlay';

export type Roles = Record<Role, string>;

const TOKENS: Record<Role, [string, string]> = {
  ink: ['--color-text-primary', '#ecebe6'],
  dim: ['--color-text-secondary', '#8a8d90'],
  lock: ['--color-signal-target', '#ff2a3c'],
  ice: ['--color-signal-guard', '#8fdbff'],
  wice: ['--color-world-guard', '#b6f4ff'],
  void: ['--color-surface-void', '#050506'],
};

// Read once from the style sheet; the sheet's own values stand in where a token is missing.
export function readRoles(doc: Document | null): Roles {
  const style = doc?.defaultView?.getComputedStyle(doc.documentElement);
  const roles = {} as Roles;
  for (const [role, [token, fallback]] of Object.entries(TOKENS) as [Role, [string, string]][]) {
    roles[role] = style?.getPropertyValue(token).trim() || fallback;
  }
  return roles;
}

export const MONO = "'Martian Mono', ui-monospace, monospace";

// The face of the overlay's texts at `size` design units.
export function textFont(size: number): string {
  return `500 ${size}px ${MONO}`;
}

export function bracketPath(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, arm: number): void {
  const a = Math.min(arm, w / 2, h / 2);
  ctx.moveTo(x, y + a);
  ctx.lineTo(x, y);
  ctx.lineTo(x + a, y);
  ctx.moveTo(x + w - a, y);
  ctx.lineTo(x + w, y);
  ctx.lineTo(x + w, y + a);
  ctx.moveTo(x + w, y + h - a);
  ctx.lineTo(x + w, y + h);
  ctx.lineTo(x + w - a, y + h);
  ctx.moveTo(x + a, y + h);
  ctx.lineTo(x, y + h);
  ctx.lineTo(x, y + h - a);
}

export function drawShape(ctx: CanvasRenderingContext2D, s: Shape, roles: Roles): void {
  if (!(s.alpha > 0)) return;
  ctx.globalAlpha = Math.min(1, s.alpha);
  if (s.kind !== 'text') {
    ctx.strokeStyle = roles[s.role];
    ctx.lineWidth = s.width;
  }
  switch (s.kind) {
    case 'brackets':
      ctx.setLineDash(s.dash ? [4, 4] : []);
      ctx.beginPath();
      bracketPath(ctx, s.box.x, s.box.y, s.box.w, s.box.h, s.arm);
      ctx.stroke();
      ctx.setLineDash([]);
      break;
    case 'line':
      ctx.beginPath();
      ctx.moveTo(s.from.x, s.from.y);
      ctx.lineTo(s.to.x, s.to.y);
      ctx.stroke();
      break;
    case 'circle':
      ctx.beginPath();
      ctx.arc(s.at.x, s.at.y, s.r, s.from ?? 0, s.to ?? Math.PI * 2);
      ctx.stroke();
      break;
    case 'cross':
      ctx.beginPath();
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]] as const) {
        if (s.outer <= s.inner) break;
        ctx.moveTo(s.at.x + dx * s.inner, s.at.y + dy * s.inner);
        ctx.lineTo(s.at.x + dx * s.outer, s.at.y + dy * s.outer);
      }
      ctx.stroke();
      break;
    case 'text': {
      ctx.font = textFont(s.size);
      ctx.textBaseline = 'alphabetic';
      if (s.fill) {
        const w = ctx.measureText(s.text).width;
        ctx.fillStyle = roles[s.fill];
        ctx.fillRect(s.at.x - 4, s.at.y - s.size - 3, w + 8, s.size + 8);
      }
      ctx.fillStyle = roles[s.role];
      ctx.fillText(s.text, s.at.x, s.at.y);
      break;
    }
  }
  ctx.globalAlpha = 1;
}
