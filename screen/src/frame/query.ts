// The options the page can be opened with (read once, from the address's query) and the showcase
// states that name what an opened screen is meant to show to the inspection hooks.

export const SCREENS = ['home', 'news', 'mods', 'voice', 'settings'] as const;
export type Screen = (typeof SCREENS)[number];

export const SHOWCASE_STATES = {
  news: ['front', 'read', 'all', 'rubric', 'story', 'empty', 'failed', 'loading', 'notes'],
  mods: [
    'ready',
    'downloading',
    'outdated',
    'missing',
    'error',
    'long',
    'detail',
    'empty',
    'unknown',
    'ask',
    'offer',
    'starting',
    'check-ok',
    'check-faults',
    'redownloading',
  ],
  voice: ['lobby'],
  settings: [
    'general',
    'changed',
    'updates',
    'update-available',
    'profile',
    'signed-in',
    'game',
    'game-problem',
    'support',
    'copied',
    'checking',
    'diag-ok',
    'diag-link',
    'diag-internet',
    'diag-start',
    'diag-pc',
    'diag-server',
    'diag-offline',
    'diag-crash',
    'antivirus',
  ],
} as const satisfies Record<Exclude<Screen, 'home'>, readonly string[]>;

export interface QueryOptions {
  screen: Screen;
  // The screen's showcase label; null on home, which has none.
  label: string | null;
  langList: boolean;
  probe: boolean;
  // False when the night look is off everywhere ("look=0").
  look: boolean;
  // No night look in the drawing tiers.
  still: boolean;
  topShade: boolean;
  grain: boolean;
  patrols: boolean;
}

export interface Showcase {
  // The home fixture that the (screen, label) pair selects.
  state: string;
  case: 'none' | 'fast';
}

function isScreen(value: string | null): value is Screen {
  return value !== null && (SCREENS as readonly string[]).includes(value);
}

export function showcaseLabel(screen: Screen, asked: string | null): string | null {
  if (screen === 'home') return null;
  const labels: readonly string[] = SHOWCASE_STATES[screen];
  return asked !== null && labels.includes(asked) ? asked : (labels[0] ?? null);
}

const FIXTURES: Readonly<Record<string, string>> = {
  'mods/downloading': 'mods-downloading',
  'mods/error': 'mods-downloading',
  'mods/missing': 'mods-downloading',
  'mods/redownloading': 'mods-downloading',
  'mods/outdated': 'a8',
  'mods/detail': 'a8',
  'mods/unknown': 'booting',
  'mods/ask': 'mods-install',
  'mods/offer': 'mods-restart',
  'mods/starting': 'steam-starting',
  'settings/game-problem': 'linux-setup',
  'settings/diag-crash': 'crashed',
  'settings/antivirus': 'antivirus',
};

export function showcase(screen: Screen, label: string | null): Showcase {
  const state = FIXTURES[`${screen}/${label}`] ?? 'ready';
  // The booting fixture has no answering server.
  return { state, case: state === 'booting' ? 'none' : 'fast' };
}

export function readQuery(search: string): QueryOptions {
  const q = new URLSearchParams(search);
  const asked = q.get('screen');
  const screen: Screen = isScreen(asked) ? asked : 'home';
  return {
    screen,
    label: showcaseLabel(screen, q.get('state')),
    langList: q.get('langlist') === '1',
    probe: q.get('probe') === '1',
    look: q.get('look') !== '0',
    still: (q.get('still') ?? '') !== '',
    topShade: q.get('top') !== '0',
    grain: q.get('grain') !== '0',
    patrols: q.get('peak') !== '0',
  };
}
