// The one seeded generator and the one hash behind every fixed layout of the scene (hop points,
// detections, burst boxes, grain), so the layout is the same on every start.

// mulberry32: small, fast and good enough for a layout; the same seed gives the same sequence.
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function fract(x: number): number {
  return x - Math.floor(x);
}

// The map shader's grain hash, so the 2D layers can draw the same noise: a value in [0, 1).
export function hash2(x: number, y: number): number {
  let qx = fract(x * 0.1031);
  let qy = fract(y * 0.103);
  const d = qx * (qy + 33.33) + qy * (qx + 33.33);
  qx += d;
  qy += d;
  return fract((qx + qy) * qx);
}
