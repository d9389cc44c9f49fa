// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { measureFrames, type ProbeClock } from './probe';

function manualClock(times: number[]): ProbeClock {
  let i = 0;
  return {
    frame(cb) {
      const t = times[i++];
      if (t !== undefined) queueMicrotask(() => cb(t));
    },
    wait: () => Promise.resolve(),
  };
}

describe('probe frame measure', () => {
  it('splits the intervals at the end of the entry window', async () => {
    const [entry, rest] = await measureFrames(manualClock([0, 16, 32, 80, 96, 112]), 100, 40);
    expect(entry).toEqual([16, 16]);
    expect(rest).toEqual([48, 16, 16]);
  });

  it('puts every interval into the rest list when no entry plays', async () => {
    const [entry, rest] = await measureFrames(manualClock([0, 20, 40]), 40, 0);
    expect(entry).toEqual([]);
    expect(rest).toEqual([20, 20]);
  });
});
