// The patrols' words on the map and in the optic. They are kept as running text writes them and
// shown in capitals like the map's other labels, made by the language's rules.

import { TEXTS } from '../texts';
import { perLanguage, type Language } from '../texts/languages';
import type { PatrolKind } from './patrols';

export interface TrackTexts {
  track: (p: { id: string }) => string;
  robot: string;
  vehicle: string;
}

export const TRACK_WORDS: Readonly<Record<Language, TrackTexts>> = {
  en: { track: ({ id }) => `tracking · ${id}`, robot: 'patrol', vehicle: 'vehicle' },
  ru: { track: ({ id }) => `сопровождение · ${id}`, robot: 'патруль', vehicle: 'техника' },
  uk: { track: ({ id }) => `супровід · ${id}`, robot: 'патруль', vehicle: 'техніка' },
  pl: { track: ({ id }) => `śledzenie · ${id}`, robot: 'patrol', vehicle: 'pojazd' },
  cs: { track: ({ id }) => `sledování · ${id}`, robot: 'hlídka', vehicle: 'vozidlo' },
  de: { track: ({ id }) => `Verfolgung · ${id}`, robot: 'Patrouille', vehicle: 'Fahrzeug' },
};

function inCapitals(language: Language): TrackTexts {
  const words = TRACK_WORDS[language];
  const locale = TEXTS[language].locale;
  const up = (text: string) => text.toLocaleUpperCase(locale);
  return { track: (p) => up(words.track(p)), robot: up(words.robot), vehicle: up(words.vehicle) };
}

export const TRACK_TEXTS: Readonly<Record<Language, TrackTexts>> = perLanguage(inCapitals);

// A marker's tag: "T-01 · VEHICLE".
export function patrolTag(texts: TrackTexts, id: string, kind: PatrolKind): string {
  return `${id} · ${texts[kind]}`;
}
