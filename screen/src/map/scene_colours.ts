// The colours the map's 2D layers draw with, read once from the style sheet and worn under the
// night look, so what the canvases draw matches what the shader grades.

import { gradeChannel, gradeOpacity, rampColour, type Rgb, type Stop } from './look';

export type Role = 'ink' | 'lock' | 'ice' | 'wice' | 'dim' | 'void';

export const ROLE_TOKENS: Readonly<Record<Role, string>> = {
  ink: '--color-text-primary',
  lock: '--color-signal-target',
  ice: '--color-signal-guard',
  wice: '--color-world-guard',
  dim: '--color-text-secondary',
  void: '--color-surface-void',
};

// Tokens set again, graded, on the map layer's element so its children share the look.
export const GRADED_TOKENS = [
  '--color-surface-void',
  '--color-world-guard',
  '--color-surface-veil',
  '--color-shade-strong',
  '--color-shade-mid',
  '--color-shade-low',
  '--color-shade-none',
  '--color-shade-edge',
] as const;

export const MAP_RAMP_TOKENS = ['--color-map-0', '--color-map-1', '--color-map-2', '--color-map-3'] as const;
export const LIT_RAMP_TOKENS = ['--color-map-lit-0', '--color-map-lit-1', '--color-map-lit-2'] as const;

export interface Rgba {
  rgb: Rgb;
  a: number;
}

// "#rgb", "#rrggbb" or "rgb(a)(…)"; null for anything else.
export function parseColour(text: string): Rgba | null {
  const s = text.trim();
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(s);
  if (hex) {
    const h = hex[1]!.length === 3 ? [...hex[1]!].map((c) => c + c).join('') : hex[1]!;
    const n = parseInt(h, 16);
    return { rgb: [(n >> 16) & 255, (n >> 8) & 255, n & 255], a: 1 };
  }
  const fn = /^rgba?\(([^)]*)\)$/i.exec(s);
  if (!fn) return null;
  const parts = fn[1]!.split(/[\s,/]+/).filter((p) => p !== '').map(Number);
  if (parts.length < 3 || parts.some((p) => !Number.isFinite(p))) return null;
  return { rgb: [parts[0]!, parts[1]!, parts[2]!], a: parts[3] ?? 1 };
}

export function gradeRgba(c: Rgba, look: boolean): Rgba {
  if (!look) return c;
  const rgb = [0, 1, 2].map((i) => Math.round(gradeChannel(c.rgb[i]! / 255, i as 0 | 1 | 2) * 255)) as unknown as Rgb;
  return { rgb, a: gradeOpacity(c.a) };
}

export function css(c: Rgba, alpha = 1): string {
  const a = Math.round(c.a * alpha * 1000) / 1000;
  return `rgba(${c.rgb[0]}, ${c.rgb[1]}, ${c.rgb[2]}, ${a})`;
}

export interface SceneColours {
  // Graded when the look is on: what the 2D layers draw with.
  roles: Record<Role, Rgba>;
  // The map and lit ramps as the style sheet has them (0 to 255), ungraded.
  mapRamp: Stop[];
  litRamp: Stop[];
  // Graded token values for the map layer's element.
  tokens: Record<string, string>;
}

const MAP_AT = [0, 0.45, 0.8, 1];
const LIT_AT = [0, 0.5, 1];

export function sceneColours(read: (token: string) => string, look: boolean, fallback: { map: Stop[]; lit: Stop[] }): SceneColours {
  const colour = (token: string, or: Rgba) => parseColour(read(token)) ?? or;
  const black: Rgba = { rgb: [0, 0, 0], a: 1 };
  const roles = Object.fromEntries(
    Object.entries(ROLE_TOKENS).map(([role, token]) => [role, gradeRgba(colour(token, black), look)]),
  ) as Record<Role, Rgba>;
  const stops = (tokens: readonly string[], at: number[], or: Stop[]) =>
    tokens.map((t, i) => ({ at: at[i]!, rgb: colour(t, { rgb: rampColour(or, at[i]!), a: 1 }).rgb }));
  const tokens: Record<string, string> = {};
  for (const t of GRADED_TOKENS) {
    const c = parseColour(read(t));
    if (c) tokens[t] = css(gradeRgba(c, look));
  }
  return {
    roles,
    mapRamp: stops(MAP_RAMP_TOKENS, MAP_AT, fallback.map),
    litRamp: stops(LIT_RAMP_TOKENS, LIT_AT, fallback.lit),
    tokens,
  };
}
