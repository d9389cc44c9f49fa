import { describe, expect, it } from 'vitest';
import { readQuery, showcase } from './query';

describe('query options and showcase states', () => {
  it.each([
    // query, screen, label, fixture, case
    ['?screen=settings&state=diag-crash', 'settings', 'diag-crash', 'crashed', 'fast'],
    ['?screen=settings&state=nope', 'settings', 'general', 'ready', 'fast'],
    ['?screen=news', 'news', 'front', 'ready', 'fast'],
    ['?screen=mods&state=unknown', 'mods', 'unknown', 'booting', 'none'],
    ['?screen=mods&state=error', 'mods', 'error', 'mods-downloading', 'fast'],
    ['?screen=mods&state=detail', 'mods', 'detail', 'a8', 'fast'],
    ['?screen=mods&state=offer', 'mods', 'offer', 'mods-restart', 'fast'],
    ['?screen=settings&state=game-problem', 'settings', 'game-problem', 'linux-setup', 'fast'],
    ['?screen=voice&state=diag-crash', 'voice', 'lobby', 'ready', 'fast'],
    ['?screen=home&state=diag-crash', 'home', null, 'ready', 'fast'],
    ['?screen=SETTINGS', 'home', null, 'ready', 'fast'],
    ['', 'home', null, 'ready', 'fast'],
  ])('%s opens %s at %s, fixture %s, case %s', (search, screen, label, state, kase) => {
    const q = readQuery(search);
    expect([q.screen, q.label]).toEqual([screen, label]);
    expect(showcase(q.screen, q.label)).toEqual({ state, case: kase });
  });

  it.each([
    ['', { langList: false, probe: false, look: true, still: false, topShade: true, grain: true, patrols: true }],
    [
      '?langlist=1&probe=1&look=0&still=x&top=0&grain=0&peak=0',
      { langList: true, probe: true, look: false, still: true, topShade: false, grain: false, patrols: false },
    ],
    [
      '?langlist=yes&probe=true&look=1&still=&top=1&grain=&peak=2',
      { langList: false, probe: false, look: true, still: false, topShade: true, grain: true, patrols: true },
    ],
  ])('switches of %j', (search, want) => {
    expect(readQuery(search)).toMatchObject(want);
  });
});
