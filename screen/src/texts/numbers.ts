// Plural forms, ordinals and the number formats that the text tables need themselves.

import type { Language } from './languages';

// Forms of one word by CLDR cardinal category; `other` is always there.
export interface PluralForms {
  one?: string;
  few?: string;
  many?: string;
  other: string;
}

export type PluralCategory = keyof PluralForms;

const pluralRules = new Map<Language, Intl.PluralRules>();

export function pluralCategory(language: Language, count: number): PluralCategory {
  let rules = pluralRules.get(language);
  if (rules === undefined) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  const category = rules.select(count);
  return category === 'one' || category === 'few' || category === 'many' ? category : 'other';
}

export function pluralForm(language: Language, count: number, forms: PluralForms): string {
  return forms[pluralCategory(language, count)] ?? forms.other;
}

// Written by hand rather than through Intl: the suffixes are few and the page's wording fixed.
export function ordinal(language: Language, n: number): string {
  switch (language) {
    case 'en': {
      const lastTwo = n % 100;
      const last = n % 10;
      const suffix =
        lastTwo >= 11 && lastTwo <= 13
          ? 'th'
          : last === 1
            ? 'st'
            : last === 2
              ? 'nd'
              : last === 3
                ? 'rd'
                : 'th';
      return `${n}${suffix}`;
    }
    case 'ru':
    case 'uk':
      return `${n}-й`;
    case 'pl':
    case 'cs':
    case 'de':
      return `${n}.`;
  }
}

export function formatTemperature(degrees: number): string {
  const sign = degrees > 0 ? '+' : degrees < 0 ? '\u2212' : '';
  return `${sign}${Math.abs(degrees)}°`;
}

const decimalFormats = new Map<Language, Intl.NumberFormat>();

// One digit after the separator and no grouping, so that sizes stay short.
export function formatDecimal(language: Language, value: number): string {
  let format = decimalFormats.get(language);
  if (format === undefined) {
    format = new Intl.NumberFormat(language, {
      minimumFractionDigits: 1,
      maximumFractionDigits: 1,
      useGrouping: false,
    });
    decimalFormats.set(language, format);
  }
  return format.format(value);
}
