// The Czech words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) =>
  pluralForm('cs', count, { one: 'mod', few: 'mody', many: 'modu', other: 'modů' });

export const sky: Record<Sky, string> = {
  CLEAR: 'jasno',
  CLOUDY: 'oblačno',
  OVERCAST: 'zataženo',
  FOG: 'mlha',
  RAIN: 'déšť',
  SNOW: 'sníh',
};
