// The Czech text table.

import type { HomeOwnTexts, HudWords, Texts } from '../en';
import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const cs = { ...view, ...screens, ...messages } satisfies Texts;

export const csHome: HomeOwnTexts = {
  stub: 'zástupné logo',
  voiceNav: 'Hlas',
  min: 'min',
  restarting: 'Restartování Steamu…',
};

export const csHud: HudWords = {
  unknown: 'neznámý',
  found: 'operátor',
  lost: 'bez kontaktu',
  search: 'hledání',
  meter: 'detekce',
  optic: 'optika dronu · 90° · perimetr KOVRA',
  enh: 'zvětšení',
  nodata: 'žádná data · snímek nevyvolán',
  square: 'čtverec',
  guarded: 'střeženo · NWAF',
  m: 'm',
};
