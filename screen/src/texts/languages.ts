// The six interface languages and how the page picks one.

export type Language = 'en' | 'ru' | 'uk' | 'pl' | 'cs' | 'de';

export const LANGUAGES: readonly Language[] = ['en', 'ru', 'uk', 'pl', 'cs', 'de'];

// A table by language whose entries are made when first read, each once: the tables of a language
// nobody reads are never made (nor, where they travel apart from the page's script, run).
export function perLanguage<T>(make: (language: Language) => T): Readonly<Record<Language, T>> {
  const record = {} as Record<Language, T>;
  for (const language of LANGUAGES) {
    let value: { made: T } | null = null;
    Object.defineProperty(record, language, {
      enumerable: true,
      get: () => (value ??= { made: make(language) }).made,
    });
  }
  return Object.freeze(record);
}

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
