// The Russian text table.

import type { HomeOwnTexts, HudWords, Texts } from '../en';
import { messages } from './messages';
import { screens } from './screens';
import { view } from './view';

export const ru = { ...view, ...screens, ...messages } satisfies Texts;

export const ruHome: HomeOwnTexts = {
  stub: 'заглушка логотипа',
  voiceNav: 'Голос',
  min: 'мин',
  restarting: 'Перезапуск Steam…',
  skip: 'Любая клавиша — пропустить',
  noServers: 'Серверов нет',
  badCharacter: 'Без кавычек, обратной косой черты и управляющих символов',
};

export const ruHud: HudWords = {
  unknown: 'неизвестно',
  found: 'оператор',
  lost: 'нет контакта',
  search: 'поиск',
  meter: 'обнаружение',
  optic: 'оптика дрона · 90° · периметр KOVRA',
  enh: 'увеличение',
  nodata: 'нет данных · кадр не проявлен',
  square: 'квадрат',
  guarded: 'под охраной · NWAF',
  m: 'м',
};
