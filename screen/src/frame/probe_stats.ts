// Statistics of a list of display-frame intervals (milliseconds) for the probe report.

export interface FrameStats {
  frames: number;
  median: number;
  p95: number;
  p99: number;
  max: number;
  over33: number;
  over50: number;
}

function oneDecimal(value: number): number {
  return Math.round(value * 10) / 10;
}

export function frameStats(intervals: readonly number[]): FrameStats {
  const sorted = [...intervals].sort((a, b) => a - b);
  const n = sorted.length;
  if (n === 0) return { frames: 0, median: 0, p95: 0, p99: 0, max: 0, over33: 0, over50: 0 };
  const at = (q: number) => sorted[Math.min(n - 1, Math.floor(q * n))] ?? 0;
  return {
    frames: n,
    median: oneDecimal(at(0.5)),
    p95: oneDecimal(at(0.95)),
    p99: oneDecimal(at(0.99)),
    max: oneDecimal(sorted[n - 1] ?? 0),
    over33: sorted.filter((v) => v > 33.4).length,
    over50: sorted.filter((v) => v > 50).length,
  };
}
