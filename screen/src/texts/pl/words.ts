// The Polish words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) =>
  pluralForm('pl', count, { one: 'mod', few: 'mody', many: 'modów', other: 'moda' });

export const sky: Record<Sky, string> = {
  CLEAR: 'bezchmurnie',
  CLOUDY: 'pochmurno',
  OVERCAST: 'całkowite zachmurzenie',
  FOG: 'mgła',
  RAIN: 'deszcz',
  SNOW: 'śnieg',
};
