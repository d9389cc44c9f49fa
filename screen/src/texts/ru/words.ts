// The Russian words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) =>
  pluralForm('ru', count, { one: 'мод', few: 'мода', many: 'модов', other: 'мода' });

export const sky: Record<Sky, string> = {
  CLEAR: 'ясно',
  CLOUDY: 'облачно',
  OVERCAST: 'пасмурно',
  FOG: 'туман',
  RAIN: 'дождь',
  SNOW: 'снег',
};
