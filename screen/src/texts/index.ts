// The page's words: text tables by language, the formatters and the sentences built from records.
// Builders insert outside values (server, mod and file names, ids, feed titles) as they come and
// return plain strings or segments: whatever shows them must never render them as HTML.

export { LANGUAGES, detectLanguage, normalizeLanguage, shownLanguage } from './languages';
export type { Language } from './languages';
export { formatDecimal, formatTemperature, ordinal, pluralForm } from './numbers';
export type { PluralForms } from './numbers';
export type { HudWords, Texts } from './en';
export type { HudLabels } from './tables';
export { HOME_TEXTS, HUD_LABELS, HUD_WORDS, TEXTS } from './tables';
export type { HomeTexts } from './tables';
export { PAGE_TEXTS } from './page_texts';
export type { ModsPageTexts, NewsPageTexts, PageTexts } from './page_texts';
export { formatClockTime, formatDate, formatSize, playedSummary, weatherLine } from './format';
export {
  commandErrorText,
  configErrorText,
  findingFix,
  findingSegments,
  findingSeverity,
  findingText,
  fixPermissionHint,
  jobProblemText,
  markNumbers,
  modCheckFaultText,
  modsJobLine,
  noticeText,
  rejectedText,
  withDetailsPlace,
} from './sentences';
export { logPlace, setLogPlace } from './log_place.svelte';
export type { FixAction, Segment, TimeContext } from './sentences';
export type * from './records';
export type { SettingsPageTexts } from './settings_page';
