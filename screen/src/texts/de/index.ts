// The German text table.

import type { HomeOwnTexts, HudWords, Texts } from '../en';
import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const de = { ...view, ...screens, ...messages } satisfies Texts;

export const deHome: HomeOwnTexts = {
  stub: 'Logo-Platzhalter',
  voiceNav: 'Sprachchat',
  min: 'min',
  restarting: 'Steam wird neu gestartet…',
};

export const deHud: HudWords = {
  unknown: 'unbekannt',
  found: 'Operator',
  lost: 'kein Kontakt',
  search: 'Suche',
  meter: 'Erkennung',
  optic: 'Drohnenoptik · 90° · Perimeter KOVRA',
  enh: 'vergrößern',
  nodata: 'keine Daten · Bild nicht entwickelt',
  square: 'Planquadrat',
  guarded: 'bewacht · NWAF',
  m: 'm',
};
