import { describe, expect, it } from 'vitest';
import { HOME_CAMERA } from './geometry';
import { markerPoint, markerStep, markers, placeAtStep, trailAlpha, trailSteps, TRAIL_STEPS } from './patrol_marks';
import { TRACKS } from './patrols';

const cam = { ...HOME_CAMERA, s: 1 };

describe('marker steps', () => {
  it.each<[number, boolean, number | null]>([
    [0, false, null],
    [1, false, null],
    [2, false, 1],
    [9, false, 8],
    [0, true, 3],
  ])('%s answers (reduced %s): step %s', (answers, reduced, step) => {
    expect(markerStep({ answers, reduced, k0: 3 })).toBe(step);
  });

  it('slides each marker from the last step to this one over a quarter second', () => {
    const track = TRACKS[0];
    expect(placeAtStep(track, 1, 4)).toMatchObject(markerPoint(track, 1, 5, 0, false));
    const mid = markerPoint(track, 1, 5, 0.1, false);
    expect(placeAtStep(track, 1, 4)).not.toMatchObject(mid);
    expect(placeAtStep(track, 1, 5)).toMatchObject(markerPoint(track, 1, 5, 0.25, false));
    expect(markerPoint(track, 1, 5, 0, true)).toEqual(placeAtStep(track, 1, 5));
  });

  it('fades the trails in after the entry and brightens them at each answer', () => {
    expect(trailAlpha(4, 5, false)).toBe(0);
    expect(trailAlpha(10, 5, false)).toBeCloseTo(0.72, 9);
    expect(trailAlpha(10, 0, false)).toBeCloseTo(1, 9);
    expect(trailAlpha(0, 0, true)).toBe(0.85);
  });
});

describe('trails', () => {
  it('keeps the moves of the last 24 steps, each from the step before', () => {
    const steps = trailSteps(1, 40);
    expect(steps).toHaveLength(TRAIL_STEPS);
    expect(steps[0]!.k).toBe(40 - TRAIL_STEPS + 1);
    for (const { k, moves } of steps) {
      expect(moves).toHaveLength(4);
      moves.forEach(([from, to], i) => {
        expect(from).toEqual(placeAtStep(TRACKS[i]!, 1, k - 1));
        expect(to).toEqual(placeAtStep(TRACKS[i]!, 1, k));
      });
    }
    expect(trailSteps(1, 3).map((s) => s.k)).toEqual([1, 2, 3]);
  });
});

describe('markers and tags', () => {
  const at = (avoid = [] as { x: number; y: number; w: number; h: number }[]) =>
    markers({ answerAt: 1, s: 5, sinceAnswer: 5, reduced: false, cam, designH: 900, avoid });

  it('puts each tag 6 right of its box and 16 above it', () => {
    const shown = at();
    expect(shown.length).toBeGreaterThan(0);
    for (const m of shown) expect(m.tag).toEqual({ x: m.at.x + m.side / 2 + 6, y: m.at.y - m.side / 2 - 16 });
  });

  it('drops a tag whose box would cover a block, keeping its marker', () => {
    const first = at()[0]!;
    const block = { x: first.tag!.x + 20, y: first.tag!.y, w: 40, h: 10 };
    const again = at([block]).find((m) => m.track.id === first.track.id)!;
    expect(again.tag).toBeNull();
    expect(again.at).toEqual(first.at);
  });

  it('skips markers outside the view', () => {
    for (const m of markers({ answerAt: 1, s: 5, sinceAnswer: 5, reduced: false, cam: { cx: 3000, cy: 600, s: 1 }, designH: 900, avoid: [] })) {
      expect(m.at.x).toBeGreaterThanOrEqual(20);
    }
    expect(markers({ answerAt: 1, s: 5, sinceAnswer: 5, reduced: false, cam: { cx: 5000, cy: 600, s: 1 }, designH: 900, avoid: [] })).toEqual([]);
  });
});
