// The six interface languages and how the page picks one.

export type Language = 'en' | 'ru' | 'uk' | 'pl' | 'cs' | 'de';

export const LANGUAGES: readonly Language[] = ['en', 'ru', 'uk', 'pl', 'cs', 'de'];

function isLanguage(code: string): code is Language {
  return (LANGUAGES as readonly string[]).includes(code);
}

export function normalizeLanguage(code: string | null | undefined): Language {
  return code != null && isLanguage(code) ? code : 'en';
}

function preferredLanguages(): readonly string[] {
  if (typeof navigator === 'undefined') return [];
  if (navigator.languages && navigator.languages.length > 0) return navigator.languages;
  return navigator.language ? [navigator.language] : [];
}

// Belarusian and Kazakh readers get Russian rather than English: it is the language they more
// likely read.
export function detectLanguage(preferred: readonly string[] = preferredLanguages()): Language {
  for (const entry of preferred) {
    const base = entry.toLowerCase().split(/[-_]/)[0] ?? '';
    if (isLanguage(base)) return base;
    if (base === 'be' || base === 'kk') return 'ru';
  }
  return 'en';
}

// The language the page shows: the one chosen in the settings, else the system's.
export function shownLanguage(
  settingsLanguage: string | null | undefined,
  preferred: readonly string[] = preferredLanguages(),
): Language {
  return normalizeLanguage(settingsLanguage ?? detectLanguage(preferred));
}
