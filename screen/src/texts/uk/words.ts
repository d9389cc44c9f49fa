// The Ukrainian words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) =>
  pluralForm('uk', count, { one: 'мод', few: 'моди', many: 'модів', other: 'мода' });

// "об одинадцятій", but "о дванадцятій": the preposition follows the hour's first sound.
export const at = (time: string) => `${time.startsWith('11') ? 'об' : 'о'} ${time}`;

export const sky: Record<Sky, string> = {
  CLEAR: 'ясно',
  CLOUDY: 'хмарно',
  OVERCAST: 'похмуро',
  FOG: 'туман',
  RAIN: 'дощ',
  SNOW: 'сніг',
};
