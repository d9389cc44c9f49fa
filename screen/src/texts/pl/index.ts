// The Polish text table.

import type { HomeOwnTexts, HudWords, Texts } from '../en';
import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const pl = { ...view, ...screens, ...messages } satisfies Texts;

export const plHome: HomeOwnTexts = {
  stub: 'zaślepka logo',
  voiceNav: 'Głos',
  min: 'min',
  restarting: 'Ponowne uruchamianie Steam…',
};

export const plHud: HudWords = {
  unknown: 'nieznany',
  found: 'operator',
  lost: 'brak kontaktu',
  search: 'szukanie',
  meter: 'wykrywanie',
  optic: 'optyka drona · 90° · perymetr KOVRA',
  enh: 'powiększenie',
  nodata: 'brak danych · klatka niewywołana',
  square: 'kwadrat',
  guarded: 'strzeżone · NWAF',
  m: 'm',
};
