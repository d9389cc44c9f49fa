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

describe('layout measure of laid-out blocks', () => {
  it('reads the blocks in stage units and lifts the checks by the wrapped lines', () => {
    document.body.innerHTML = `
      <div data-unit="play"></div><div data-unit="dwin"></div>
      <div data-unit="checks"><span class="value" id="a"></span><span class="value" id="b"></span></div>`;
    const boxes: Record<string, DOMRect> = {
      play: new DOMRect(854.4, 377.6, 391.68, 89.6),
      dwin: new DOMRect(33.28, 102.4, 288.96, 172.8),
      a: new DOMRect(0, 0, 100, 36),
      b: new DOMRect(0, 0, 100, 18),
    };
    for (const el of document.querySelectorAll<HTMLElement>('[data-unit], .value')) {
      const key = el.dataset.unit ?? el.id;
      el.getBoundingClientRect = () => boxes[key]!;
      if (el.classList.contains('value')) el.style.lineHeight = '18px';
    }
    const win = Object.assign(Object.create(window) as Window, { innerWidth: 1280, innerHeight: 720 });
    win.getComputedStyle = window.getComputedStyle.bind(window);
    const layout = new Layout(() => {}, document, win);
    layout.measure();
    const round = (v: number) => Math.round(v * 100) / 100;
    const play = layout.value.play;
    expect([play.x, play.y, play.w, play.h].map(round)).toEqual([1068, 472, 489.6, 112]);
    expect([layout.value.dwin.x, layout.value.dwin.y].map(round)).toEqual([402.8, 344]);
    expect(document.documentElement.style.getPropertyValue('--chk-rise')).toBe('18px');
  });
});
