// The Ukrainian text table.

import type { HomeOwnTexts, HudWords, Texts } from '../en';
import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const uk = { ...view, ...screens, ...messages } satisfies Texts;

export const ukHome: HomeOwnTexts = {
  stub: 'заглушка логотипа',
  voiceNav: 'Голос',
  min: 'хв',
  restarting: 'Перезапуск Steam…',
};

export const ukHud: HudWords = {
  unknown: 'невідомо',
  found: 'оператор',
  lost: 'немає контакту',
  search: 'пошук',
  meter: 'виявлення',
  optic: 'оптика дрона · 90° · периметр KOVRA',
  enh: 'збільшення',
  nodata: 'немає даних · кадр не проявлено',
  square: 'квадрат',
  guarded: 'під охороною · NWAF',
  m: 'м',
};
