// The German words that parts of the table build with.

import { pluralForm } from '../numbers';
import type { Sky } from '../records';

export const mods = (count: number) => pluralForm('de', count, { one: 'Mod', other: 'Mods' });

export const sky: Record<Sky, string> = {
  CLEAR: 'klar',
  CLOUDY: 'bewölkt',
  OVERCAST: 'bedeckt',
  FOG: 'Nebel',
  RAIN: 'Regen',
  SNOW: 'Schnee',
};
