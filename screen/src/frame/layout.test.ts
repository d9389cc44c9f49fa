// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { DWIN_CORNER, Layout, PLAY_BOX, checksRise, wrapDrop } from './layout';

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

  it.each([
    ['nothing', [], 0],
    ['one row of a label, a value and a taller button', [{ top: 3, bottom: 19 }, { top: 2, bottom: 20 }, { top: 0, bottom: 24 }], 0],
    ['the button wrapped to a second row', [{ top: 3, bottom: 19 }, { top: 2, bottom: 20 }, { top: 20, bottom: 44 }], 24],
    ['the button first, a pair wrapped under it', [{ top: 0, bottom: 24 }, { top: 24, bottom: 40.5 }], 16.5],
  ])('the drop of a line with %s', (_name, items, want) => {
    expect(wrapDrop(items)).toBe(want);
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
      <div data-unit="checks"><span class="value" id="a"></span><span class="value" id="b"></span></div>
      <div data-unit="net"><span id="online"></span><button id="change"></button></div>`;
    const boxes: Record<string, DOMRect> = {
      play: new DOMRect(854.4, 377.6, 391.68, 89.6),
      dwin: new DOMRect(33.28, 102.4, 288.96, 172.8),
      a: new DOMRect(0, 0, 100, 36),
      b: new DOMRect(0, 0, 100, 18),
      online: new DOMRect(854.4, 486.4, 300, 16),
      change: new DOMRect(1100, 502.4, 100, 24),
    };
    for (const el of document.querySelectorAll<HTMLElement>('[data-unit="play"], [data-unit="dwin"], .value, [data-unit="net"] *')) {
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
    expect(document.documentElement.style.getPropertyValue('--net-drop')).toBe('24px');
  });
});
