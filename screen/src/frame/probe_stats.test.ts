import { describe, expect, it } from 'vitest';
import { frameStats } from './probe_stats';

describe('frame statistics', () => {
  it('an empty list gives zeros', () => {
    expect(frameStats([])).toEqual({ frames: 0, median: 0, p95: 0, p99: 0, max: 0, over33: 0, over50: 0 });
  });

  it('takes positions of the sorted list, rounds to one decimal and counts long frames', () => {
    // Twenty intervals, given out of order: 16.66 eighteen times, one 33.4 (not above the limit),
    // one 50.04.
    const list = [...Array<number>(9).fill(16.66), 50.04, 33.4, ...Array<number>(9).fill(16.66)];
    expect(frameStats(list)).toEqual({
      frames: 20,
      median: 16.7, // position 10
      p95: 50, // position 19, the last
      p99: 50, // position 19, capped at the last
      max: 50,
      over33: 1,
      over50: 1,
    });
  });

  it('a single interval is every statistic', () => {
    expect(frameStats([40])).toEqual({ frames: 1, median: 40, p95: 40, p99: 40, max: 40, over33: 1, over50: 0 });
  });

  it('p95 picks below the tail once the list is long enough', () => {
    const list = Array.from({ length: 100 }, (_, i) => i + 1);
    expect(frameStats(list)).toMatchObject({ median: 51, p95: 96, p99: 100, max: 100, over33: 67, over50: 50 });
  });
});
