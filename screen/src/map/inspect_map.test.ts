import { describe, expect, it } from 'vitest';
import { peakSchedule } from './inspect_map';

describe('the patrol chase schedule', () => {
  it('starts at the first answer step at least four seconds after the entry and moves on each minute', () => {
    // Answers every 3 s from 2 s; the entry ends at 4 s: the first step past 8 s is at 8 s.
    const s = peakSchedule({ answerAt: 2, E: 4, speed: 1, peak: true, reduced: false });
    expect(s.step).toBe(2);
    expect(s.episodes.slice(0, 2)).toEqual([
      { patrol: 'T-01', from: 8, to: 38 },
      { patrol: 'T-02', from: 68, to: 98 },
    ]);
  });

  it.each([
    ['patrols switched off', { answerAt: 2, peak: false }],
    ['no answer yet', { answerAt: null, peak: true }],
  ])('is empty with %s', (_name, f) => {
    expect(peakSchedule({ E: 4, speed: 1, reduced: false, ...f }).episodes).toEqual([]);
  });

  it('holds the first patrol without motion', () => {
    const s = peakSchedule({ answerAt: 2, E: 4, speed: 1, peak: true, reduced: true });
    expect(s.episodes).toEqual([{ patrol: 'T-01', from: 8, to: Infinity }]);
  });
});
