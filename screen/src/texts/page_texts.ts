// The side screens' own text table. Each screen reads its words here rather than from `Texts`:
// most entries are the main table's, and where a screen words something its own way (the news
// rubric panel, say) the entry lives only here.

import type { Texts } from './en';
import { perLanguage, type Language } from './languages';
import { pluralForm } from './numbers';
import { SETTINGS_PAGE_TEXTS, type SettingsPageTexts } from './settings_page';
import { HOME_TEXTS, TEXTS } from './tables';

// The news screen's words; the main table's section with the rubric panel's additions.
export type NewsPageTexts = Texts['newsPage'] & {
  rubrics: string;
  all: string;
};

// The mods screen's words: its own section and the entries of other sections it shows.
export interface ModsPageTexts {
  modsPage: Texts['modsPage'];
  mods: Texts['mods'];
  fix: Pick<Texts['fix'], 'downloadMods' | 'updateMods' | 'restartSteam'>;
  modCheck: Pick<Texts['modCheck'], 'checking' | 'ok' | 'redownload' | 'redownloadHint' | 'redownloading'>;
  steamRestart: Pick<Texts['steamRestart'], 'offer'>;
  play: Pick<Texts['play'], 'play'>;
  fixes: { restarting: string };
}

export interface PageTexts extends ModsPageTexts, SettingsPageTexts {
  newsPage: NewsPageTexts;
}

// Per language: the rubric panel's words and the unread note, which on this screen also says
// what the square mark means.
interface NewsOwn {
  rubrics: string;
  all: string;
  unreadNote: (count: number) => string;
}

const NEWS_OWN: Readonly<Record<Language, NewsOwn>> = {
  en: {
    rubrics: 'Rubrics',
    all: 'All',
    unreadNote: (count) => `${count} new · the square marks unread`,
  },
  ru: {
    rubrics: 'Рубрики',
    all: 'Все',
    unreadNote: (count) =>
      `${count} ${pluralForm('ru', count, { one: 'новая', few: 'новые', many: 'новых', other: 'новой' })} · квадрат отмечает непрочитанное`,
  },
  uk: {
    rubrics: 'Рубрики',
    all: 'Усі',
    unreadNote: (count) =>
      `${count} ${pluralForm('uk', count, { one: 'нова', few: 'нові', many: 'нових', other: 'нової' })} · квадрат позначає непрочитане`,
  },
  pl: {
    rubrics: 'Rubryki',
    all: 'Wszystkie',
    unreadNote: (count) =>
      `${count} ${pluralForm('pl', count, { one: 'nowy', few: 'nowe', many: 'nowych', other: 'nowego' })} · kwadrat oznacza nieprzeczytane`,
  },
  cs: {
    rubrics: 'Rubriky',
    all: 'Vše',
    unreadNote: (count) =>
      `${count} ${pluralForm('cs', count, { one: 'nový', few: 'nové', many: 'nového', other: 'nových' })} · čtverec značí nepřečtené`,
  },
  de: {
    rubrics: 'Rubriken',
    all: 'Alle',
    unreadNote: (count) => `${count} neu · das Quadrat markiert Ungelesenes`,
  },
};

function pageTexts(language: Language): PageTexts {
  const t = TEXTS[language];
  return {
    newsPage: { ...t.newsPage, ...NEWS_OWN[language] },
    modsPage: t.modsPage,
    mods: t.mods,
    fix: { downloadMods: t.fix.downloadMods, updateMods: t.fix.updateMods, restartSteam: t.fix.restartSteam },
    modCheck: {
      checking: t.modCheck.checking,
      ok: t.modCheck.ok,
      redownload: t.modCheck.redownload,
      redownloadHint: t.modCheck.redownloadHint,
      redownloading: t.modCheck.redownloading,
    },
    steamRestart: { offer: t.steamRestart.offer },
    play: { play: t.play.play },
    fixes: { restarting: HOME_TEXTS[language].fixes.restarting },
    ...SETTINGS_PAGE_TEXTS[language],
  };
}

export const PAGE_TEXTS: Readonly<Record<Language, PageTexts>> = perLanguage(pageTexts);
