import { describe, expect, it } from 'vitest';
import { entryModeAtLoad, stageHeight } from './screen_state.svelte';

describe('entry mode at load', () => {
  it.each([
    [true, 'home', 'full', null, 'off'],
    [false, 'news', 'full', null, 'off'],
    [false, 'home', 'off', '1', 'off'],
    [false, 'home', 'full', '1', 'full'],
    [false, 'home', null, null, 'full'],
    [false, 'home', 'short', null, 'full'],
    [false, 'home', null, '1', 'short'],
    [false, 'home', 'weird', '1', 'short'],
  ] as const)('reduced %s, screen %s, stored %s, seen %s: %s', (reduced, screen, stored, seen, want) => {
    expect(entryModeAtLoad(reduced, screen, stored, seen)).toBe(want);
  });

  it('stage height in units, 900 for a window without width', () => {
    expect(stageHeight(1280, 720)).toBe(900);
    expect(stageHeight(1600, 1000)).toBe(1000);
    expect(stageHeight(0, 500)).toBe(900);
  });
});
