// The easing curves and ramps that every moving part of the scene shares.

export function clamp(x: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, x));
}

// 0 before a, 1 after b, linear between.
export function ramp(x: number, a: number, b: number): number {
  return clamp((x - a) / (b - a), 0, 1);
}

export function easeOut(x: number): number {
  return 1 - (1 - x) ** 3;
}

export function easeIn(x: number): number {
  return x ** 3;
}

export function easeInOut(x: number): number {
  return x < 0.5 ? 4 * x ** 3 : 1 - (2 - 2 * x) ** 3 / 2;
}

// Overshoots a little past 1 before settling.
export function outBack(x: number): number {
  return 1 + 2.6 * (x - 1) ** 3 + 1.6 * (x - 1) ** 2;
}
