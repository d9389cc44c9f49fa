// The English words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) => pluralForm('en', count, { one: 'mod', other: 'mods' });

export const sky: Record<Sky, string> = {
  CLEAR: 'clear',
  CLOUDY: 'cloudy',
  OVERCAST: 'overcast',
  FOG: 'fog',
  RAIN: 'rain',
  SNOW: 'snow',
};
