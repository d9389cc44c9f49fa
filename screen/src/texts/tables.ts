// The text tables of all six languages, and the home view's and the map's tables built from them.
// The English tables are part of the page's script; each other language's travel beside it and
// run when that language is first shown (src/frame/page_parts.ts), so a language read by nobody
// costs the page's start nothing.

import { tables as csTables } from './cs/part';
import { tables as deTables } from './de/part';
import { en, enHome, enHud, type HomeOwnTexts, type HudWords, type Texts } from './en';
import { perLanguage, type Language } from './languages';
import { tables as plTables } from './pl/part';
import { tables as ruTables } from './ru/part';
import type { LanguageTables } from './language_tables';
import { tables as ukTables } from './uk/part';

const MAKERS: Readonly<Record<Language, () => LanguageTables>> = {
  en: () => ({ texts: en, home: enHome, hud: enHud }),
  ru: ruTables,
  uk: ukTables,
  pl: plTables,
  cs: csTables,
  de: deTables,
};

const TABLES = perLanguage((language) => MAKERS[language]());

export const TEXTS: Readonly<Record<Language, Texts>> = perLanguage((language) => TABLES[language].texts);

// The map's words as running text writes them (the optic's readout uses them so).
export const HUD_WORDS: Readonly<Record<Language, HudWords>> = perLanguage((language) => TABLES[language].hud);

// The map's labels: its words in capitals by the rules of the language, the unit as it stands.
export type HudLabels = HudWords;

function hudLabels(language: Language): HudLabels {
  const words = HUD_WORDS[language];
  const locale = TEXTS[language].locale;
  const labels = { ...words };
  for (const key of Object.keys(words) as (keyof HudWords)[]) {
    if (key !== 'm') labels[key] = words[key].toLocaleUpperCase(locale);
  }
  return labels;
}

export const HUD_LABELS: Readonly<Record<Language, HudLabels>> = perLanguage(hudLabels);

const HOME_OWN: Readonly<Record<Language, HomeOwnTexts>> = perLanguage((language) => TABLES[language].home);

// The first letter in capitals the way the language writes it.
function capitalized(text: string, locale: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase(locale) + text.slice(head.length);
}

function homeTexts(language: Language) {
  const t = TEXTS[language];
  const own = HOME_OWN[language];
  return {
    logo: 'KOVRA',
    stub: own.stub,
    home: t.head.home,
    news: t.head.news,
    modsNav: t.head.mods,
    voiceNav: own.voiceNav,
    callsignL: t.callsign.label,
    callsignEdit: t.callsign.edit,
    steam: own.steam ?? t.head.steamIn,
    play: t.play.play,
    booting: t.play.booting,
    launching: t.play.launching,
    running: t.play.running,
    update: t.band.update,
    enter: t.band.enter,
    diagnose: t.band.diagnose,
    dayzL: t.rows.dayz,
    modsL: t.rows.mods,
    serverL: t.rows.server,
    online: t.band.online,
    ping: t.band.ping,
    ms: t.band.ms,
    silent: t.band.silent,
    noClock: t.band.noClock,
    phase: { ...t.band.phase },
    sunrise: t.band.sunrise,
    sunset: t.band.sunset,
    world: t.band.world,
    real: t.band.real,
    min: own.min,
    unofficial: t.foot.unofficial,
    test: t.foot.testServer,
    skip: own.skip ?? t.skip,
    bar: {
      discord: t.bar.discord,
      notifications: t.bar.notifications,
      settings: t.bar.settings,
      language: t.bar.language,
      minimize: t.bar.minimize,
      close: t.bar.close,
      support: `${t.bar.support} · ${t.bar.later}`,
    },
    fixes: { restarting: own.restarting },
    noServers: own.noServers ?? capitalized(t.config.NO_SERVERS, t.locale),
    changeServer: t.changeServer,
    cs: {
      unset: t.callsign.unset,
      save: t.callsign.save,
      cancel: t.callsign.cancel,
      hint: t.callsign.hint,
      EMPTY: t.profileName.EMPTY,
      TOO_LONG: t.profileName.TOO_LONG,
      BAD_CHARACTER: own.badCharacter ?? t.profileName.BAD_CHARACTER,
    },
    code: language.toUpperCase(),
  };
}

export type HomeTexts = ReturnType<typeof homeTexts>;

export const HOME_TEXTS: Readonly<Record<Language, HomeTexts>> = perLanguage(homeTexts);
