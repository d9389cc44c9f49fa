// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ScreenState } from '../frame/screen_state.svelte';
import { MapScene, PICTURE_FAILED, marksTime } from './map_scene';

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
