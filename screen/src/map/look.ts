// The map's colours: the ramps that turn the relief's grey levels into colour, and the night look,
// the one grading every map colour wears last.

export type Rgb = readonly [number, number, number];

export interface Stop {
  at: number;
  rgb: Rgb;
}

function hex(h: string): Rgb {
  const n = parseInt(h.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

// The style's map colours; the 2D layers read the same values from the stylesheet.
export const MAP_RAMP: readonly Stop[] = [
  { at: 0, rgb: hex('#040506') },
  { at: 0.45, rgb: hex('#1e2429') },
  { at: 0.8, rgb: hex('#606c73') },
  { at: 1, rgb: hex('#b2bec4') },
];

export const LIT_RAMP: readonly Stop[] = [
  { at: 0, rgb: hex('#0a0e12') },
  { at: 0.5, rgb: hex('#5a8296') },
  { at: 1, rgb: hex('#e6f6ff') },
];

// Colour of v (0 to 1) on a ramp, linear between its stops; channels 0 to 255, unrounded.
export function rampColour(stops: readonly Stop[], v: number): [number, number, number] {
  let lo = stops[0];
  let hi = stops[stops.length - 1];
  if (!lo || !hi) return [0, 0, 0];
  for (let i = 1; i < stops.length; i += 1) {
    const s = stops[i];
    if (s && v <= s.at) {
      hi = s;
      break;
    }
    if (s) lo = s;
  }
  const span = hi.at - lo.at;
  const f = span > 0 ? Math.min(1, Math.max(0, (v - lo.at) / span)) : 0;
  return [0, 1, 2].map((c) => lo.rgb[c]! + (hi.rgb[c]! - lo.rgb[c]!) * f) as [number, number, number];
}

// Gain 0.85 under a gamma of 1.25, tinted cold: amp = 0.85^1.25 × (0.92, 0.98, 1.08).
export const LOOK_EXP = 1.25;
export const LOOK_AMP: Rgb = [0.750864, 0.799834, 0.881449];
export const LOOK_OFF: Rgb = [0, 0, 0];

// One channel, 0 to 1.
export function gradeChannel(v: number, channel: 0 | 1 | 2): number {
  return Math.min(1, Math.max(0, LOOK_AMP[channel] * Math.max(0, v) ** LOOK_EXP + LOOK_OFF[channel]));
}

// A colour of 0 to 255 channels, graded and rounded; unchanged when the look is off.
export function gradeRgb(rgb: Rgb, look = true): Rgb {
  if (!look) return rgb;
  return [0, 1, 2].map((c) => Math.round(gradeChannel(rgb[c as 0 | 1 | 2] / 255, c as 0 | 1 | 2) * 255)) as unknown as Rgb;
}

// Opacities grade too, so a layer over the map keeps the weight it had before the look.
export function gradeOpacity(a: number, look = true): number {
  return look ? 1 - (1 - a) ** LOOK_EXP : a;
}

// The toning table for pictures: the map ramp sampled at 33 even steps and read linearly between
// samples, graded; one colour for each whole grey level.
export function toneTable(look = true): Rgb[] {
  const samples = Array.from({ length: 33 }, (_, i) => rampColour(MAP_RAMP, i / 32));
  return Array.from({ length: 256 }, (_, level) => {
    const pos = (level / 255) * 32;
    const i = Math.min(31, Math.floor(pos));
    const f = pos - i;
    const a = samples[i]!;
    const b = samples[i + 1]!;
    const mixed: Rgb = [0, 1, 2].map((c) => Math.round(a[c]! + (b[c]! - a[c]!) * f)) as unknown as Rgb;
    return gradeRgb(mixed, look);
  });
}

// Grey level of a colour, to the nearest whole level.
export function luminance(r: number, g: number, b: number): number {
  return Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b);
}
