// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ScreenState } from '../frame/screen_state.svelte';
import type { FrameFacts, HomeFrame } from './home_frame';
import { camera } from './geometry';
import { MapScene, PICTURE_FAILED, marksTime } from './map_scene';
import { scenePictures } from './scene_pictures';

describe('the marks time', () => {
  it.each([
    [{ L: 2.6, A: null, E: 4.05 }, 3.1],
    [{ L: null, A: 4, E: 4.9 }, 4.4],
  ])('of %j is %f', (plan, t) => {
    expect(marksTime(plan)).toBeCloseTo(t, 9);
  });
});

describe('the map picture', () => {
  afterEach(() => vi.restoreAllMocks());

  function scene(load: () => Promise<HTMLImageElement>) {
    const page = new ScreenState({ screen: 'home', state: 'ready', case: 'fast', reduced: false, light: false, entryMode: 'full', tier: 'soft' });
    const map = new MapScene({
      page,
      options: { look: true, still: false, topShade: true, grain: true },
      plan: () => ({ L: null, A: 4, E: 4.9 }),
      requestFrames: () => {},
      load,
    });
    return { page, map };
  }

  it('that fails to load leaves the still pictures and says so, instead of stopping the start', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { page, map } = scene(() => Promise.reject(new Error('map image')));
    await expect(map.loadPicture()).resolves.toBeUndefined();
    expect(page.tier).toBe('none');
    expect(document.documentElement.dataset.tier).toBe('none');
    expect(errors).toHaveBeenCalledWith(PICTURE_FAILED, expect.any(Error));
  });

  it('is not loaded at all in the still tier', async () => {
    const load = vi.fn(() => Promise.reject(new Error('unused')));
    const { page, map } = scene(load);
    page.tier = 'none';
    await map.loadPicture();
    expect(load).not.toHaveBeenCalled();
  });
});

// 2D contexts that draw nothing and count what each canvas was asked to fill; `drawn` gets each
// picture drawn.
function countingContexts(drawn: (picture: unknown) => void = () => {}) {
  const fills = new Map<HTMLCanvasElement, number>();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    const canvas = this;
    const target: Record<string, unknown> = {
      fillRect: () => void fills.set(canvas, (fills.get(canvas) ?? 0) + 1),
      drawImage: (picture: unknown) => drawn(picture),
      getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      createImageData: (w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      measureText: () => ({ width: 10 }),
    };
    return new Proxy(target, {
      get: (t, name) => (name in t ? t[name as string] : () => ({})),
      set: (t, name, value) => ((t[name as string] = value), true),
    }) as unknown as RenderingContext;
  });
  return fills;
}

describe('the 2D map at rest', () => {
  afterEach(() => vi.restoreAllMocks());

  const plan = { L: null, A: 4, E: 4.9 };
  const facts = { silent: false, answered: false, answerT: null, pollAge: Infinity, reduced: false } as unknown as FrameFacts;
  const frame = (t: number, rest = true): HomeFrame => ({ t, s: facts, rest, lang: 'en', covered: false, layoutSeq: 0 });

  async function softScene() {
    const fills = countingContexts();
    const page = new ScreenState({ screen: 'home', state: 'ready', case: 'fast', reduced: false, light: false, entryMode: 'off', tier: 'soft' });
    const picture = document.createElement('img');
    picture.src = 'map.jpg';
    const map = new MapScene({
      page,
      options: { look: true, still: false, topShade: true, grain: true },
      plan: () => plan,
      requestFrames: () => {},
      load: () => Promise.resolve(picture),
    });
    map.elements.base = document.createElement('div');
    map.elements.topShade = document.createElement('canvas');
    map.readColours();
    await map.loadPicture();
    map.preparePictures();
    const base = () => {
      const canvas = map.elements.base!.querySelector('canvas');
      return canvas ? (fills.get(canvas) ?? 0) : 0;
    };
    return { map, base, picture };
  }

  // A scene whose build toned the map: `toned` answers for the toned picture.
  async function tonedScene(toned: () => Promise<HTMLImageElement>, look = true) {
    const drawn: unknown[] = [];
    countingContexts((p) => drawn.push(p));
    const page = new ScreenState({ screen: 'home', state: 'ready', case: 'fast', reduced: false, light: false, entryMode: 'off', tier: 'soft' });
    const picture = document.createElement('img');
    picture.src = 'map.jpg';
    const asked: string[] = [];
    const map = new MapScene({
      page,
      options: { look, still: false, topShade: true, grain: true },
      plan: () => plan,
      requestFrames: () => {},
      tonedSource: 'toned.jpg',
      load: (source) => (asked.push(source), source === 'toned.jpg' ? toned() : Promise.resolve(picture)),
    });
    map.readColours();
    await map.loadPicture();
    map.preparePictures();
    return { picture, drawn, asked };
  }

  it('draws the map as the build toned it, and reads the grey picture only for the ring\'s picture', async () => {
    const tonedPicture = document.createElement('img');
    tonedPicture.src = 'toned.jpg';
    const { picture, drawn } = await tonedScene(() => Promise.resolve(tonedPicture));
    expect(drawn).toContain(tonedPicture);
    expect(drawn).not.toContain(picture);
    expect(tonedPicture.hasAttribute('src')).toBe(false);
    expect(picture.hasAttribute('src')).toBe(true);
    expect(scenePictures()?.lit.width).toBe(2200);
    expect(drawn).toContain(picture);
    expect(picture.hasAttribute('src')).toBe(false);
  });

  it('tones the map itself when the toned one does not load, or the look is off', async () => {
    for (const [toned, look] of [
      [() => Promise.reject(new Error('toned')), true],
      [() => Promise.resolve(document.createElement('img')), false],
    ] as const) {
      const { picture, drawn, asked } = await tonedScene(toned, look);
      expect(asked.includes('toned.jpg')).toBe(look);
      expect(drawn[0]).toBe(picture);
      expect(picture.hasAttribute('src')).toBe(false);
      vi.restoreAllMocks();
    }
  });

  it('lets the map picture go once the pictures drawn from it are made', async () => {
    const { picture } = await softScene();
    expect(picture.hasAttribute('src')).toBe(false);
    // The ring's picture is still made on its first use, from the grey levels kept.
    expect(scenePictures()?.lit.width).toBe(2200);
  });

  it('keeps the top band canvas as high as the band', async () => {
    const { map } = await softScene();
    map.paint(frame(10));
    const top = map.elements.topShade!;
    const rows = Math.ceil(330 * (window.innerWidth / 1600));
    expect([top.width, top.height]).toEqual([window.innerWidth, rows]);
    expect(top.style.height).toBe(`${rows}px`);
  });

  it('is painted again only once the drift has moved the map by a whole pixel', async () => {
    const { map, base } = await softScene();
    // Near the turn of the drift, 94 s after the entry, the map moves a thousandth of a unit in
    // 0.4 s; just after the entry it moves a whole pixel (1600 / 1024 units) in 0.7 s.
    const pixel = 1600 / window.innerWidth;
    const turn = plan.E + 30 * Math.PI;
    expect(camera(turn + 0.4, plan.E, false, pixel)).toEqual(camera(turn, plan.E, false, pixel));
    map.paint(frame(turn));
    const first = base();
    expect(first).toBeGreaterThan(0);
    map.paint(frame(turn + 0.4));
    expect(base()).toBe(first);

    map.paint(frame(plan.E + 1));
    const moved = base();
    expect(moved).toBeGreaterThan(first);
    map.paint(frame(plan.E + 1.7));
    expect(base()).toBeGreaterThan(moved);
  });

  it('stands on whole pixels of the base canvas, wherever the drift is', () => {
    for (const width of [1600, 1920, 1366]) {
      const pixel = 1600 / width;
      for (const t of [5, 17.3, 60, 123.4]) {
        const cam = camera(t, plan.E, false, pixel);
        const glide = camera(t, plan.E, false);
        for (const [c, centre] of [[cam.cx, 800], [cam.cy, 450]] as const) {
          const px = (centre - c) * (width / 1600);
          expect(Math.abs(px - Math.round(px))).toBeLessThan(1e-9);
        }
        expect(Math.abs(cam.cx - glide.cx)).toBeLessThanOrEqual(pixel / 2 + 1e-9);
        expect(Math.abs(cam.cy - glide.cy)).toBeLessThanOrEqual(pixel / 2 + 1e-9);
      }
    }
  });

  it('keeps every frame of the entry', async () => {
    const { map, base } = await softScene();
    map.paint(frame(2, false));
    const first = base();
    map.paint(frame(2.05, false));
    expect(base()).toBeGreaterThan(first);
  });
});
