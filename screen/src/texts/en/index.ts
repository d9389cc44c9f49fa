// The English text table. Its shape is the shape of every other language's table.

import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const en = { ...view, ...screens, ...messages };

export type Texts = typeof en;

// The home view's own words; the rest of its table comes from `Texts`.
export interface HomeOwnTexts {
  stub: string;
  voiceNav: string;
  min: string;
  restarting: string;
  // Where a language words these differently from its `Texts`.
  steam?: string;
  skip?: string;
  noServers?: string;
  badCharacter?: string;
}

export const enHome: HomeOwnTexts = {
  stub: 'logo stub',
  voiceNav: 'Voice',
  min: 'min',
  restarting: 'Restarting Steam…',
  steam: 'Sign in through Steam',
  skip: 'Any key — skip',
};

// The map's labels as running text writes them. The map shows them in capitals, made from these
// by the language's rules (HUD_LABELS); capitals are never turned back into words, which loses
// letters ("VERGRÖSSERN" is not "vergrößern").
export const enHud = {
  unknown: 'unknown',
  found: 'operator',
  lost: 'no contact',
  search: 'search',
  meter: 'detection',
  optic: 'drone optic · 90° · perimeter KOVRA',
  enh: 'enhance',
  nodata: 'no data · frame not developed',
  square: 'square',
  guarded: 'guarded · NWAF',
  m: 'm',
};

export type HudWords = typeof enHud;
