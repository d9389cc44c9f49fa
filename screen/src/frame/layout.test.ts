// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { DWIN_CORNER, Layout, PLAY_BOX, checksRise } from './layout';

describe('layout measure', () => {
  it.each([
    [[], 0],
    [[{ height: 18, lineHeight: 18 }], 0],
    [[{ height: 36.4, lineHeight: 18.2 }, { height: 18, lineHeight: 18 }], 18.2],
    [[{ height: 54.9, lineHeight: 18.333 }], 36.67],
    [[{ height: 20, lineHeight: 0 }], 0],
  ])('checks rise of %j is %f', (texts, want) => {
    expect(checksRise(texts)).toBe(want);
  });

  it('falls back to the grid boxes when the blocks are not laid out, and tells its listeners', () => {
    document.body.innerHTML = '<button id="play"></button>';
    const heights: number[] = [];
    const layout = new Layout((h) => heights.push(h));
    const seen: number[] = [];
    layout.onChange((l) => seen.push(l.count));
    layout.measure();
    layout.measure();
    expect(layout.value.play).toEqual(PLAY_BOX);
    expect(layout.value.dwin).toEqual(DWIN_CORNER);
    expect(seen).toEqual([1, 2]);
    expect(heights).toHaveLength(2);
    expect(document.documentElement.style.getPropertyValue('--chk-rise')).toBe('0px');
  });
});
