// The patrols' words on the map and in the optic, in capitals like the map's other labels.

import type { Language } from '../texts/languages';
import type { PatrolKind } from './patrols';

export interface TrackTexts {
  track: (p: { id: string }) => string;
  robot: string;
  vehicle: string;
}

export const TRACK_TEXTS: Readonly<Record<Language, TrackTexts>> = {
  en: { track: ({ id }) => `TRACKING · ${id}`, robot: 'PATROL', vehicle: 'VEHICLE' },
  ru: { track: ({ id }) => `СОПРОВОЖДЕНИЕ · ${id}`, robot: 'ПАТРУЛЬ', vehicle: 'ТЕХНИКА' },
  uk: { track: ({ id }) => `СУПРОВІД · ${id}`, robot: 'ПАТРУЛЬ', vehicle: 'ТЕХНІКА' },
  pl: { track: ({ id }) => `ŚLEDZENIE · ${id}`, robot: 'PATROL', vehicle: 'POJAZD' },
  cs: { track: ({ id }) => `SLEDOVÁNÍ · ${id}`, robot: 'HLÍDKA', vehicle: 'VOZIDLO' },
  de: { track: ({ id }) => `VERFOLGUNG · ${id}`, robot: 'PATROUILLE', vehicle: 'FAHRZEUG' },
};

// A marker's tag: "T-01 · VEHICLE".
export function patrolTag(texts: TrackTexts, id: string, kind: PatrolKind): string {
  return `${id} · ${texts[kind]}`;
}
