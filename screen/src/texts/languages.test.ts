import { describe, expect, it } from 'vitest';
import { LANGUAGES, detectLanguage, normalizeLanguage, perLanguage, shownLanguage } from './languages';

describe('detectLanguage', () => {
  it.each([
    [['kk-KZ'], 'ru'],
    [['be-BY', 'en-US'], 'ru'],
    [['pt-BR'], 'en'],
    [['fr-FR', 'uk-UA'], 'uk'],
    [['DE_at'], 'de'],
    [['cs'], 'cs'],
    [['en-GB', 'ru-RU'], 'en'],
    [['pl-PL'], 'pl'],
    [[], 'en'],
    [[''], 'en'],
  ] as const)('%j reads as %s', (preferred, language) => {
    expect(detectLanguage(preferred)).toBe(language);
  });
});

describe('normalizeLanguage', () => {
  it.each([
    ['ru', 'ru'],
    ['de', 'de'],
    ['RU', 'en'],
    ['ru-RU', 'en'],
    ['fr', 'en'],
    ['', 'en'],
    [null, 'en'],
    [undefined, 'en'],
  ] as const)('%j is %s', (code, language) => {
    expect(normalizeLanguage(code)).toBe(language);
  });
});

describe('shownLanguage', () => {
  it('takes the settings language over the system one', () => {
    expect(shownLanguage('de', ['ru-RU', 'uk-UA'])).toBe('de');
  });

  it('follows the system when the settings leave it open', () => {
    expect(shownLanguage(null, ['be-BY'])).toBe('ru');
    expect(shownLanguage(undefined, ['pt-BR'])).toBe('en');
  });

  it('reads a stored language it does not know as English', () => {
    expect(shownLanguage('fr', ['ru-RU'])).toBe('en');
  });
});

describe('perLanguage', () => {
  it('makes an entry when it is first read, once, and lists every language', () => {
    const made: string[] = [];
    const table = perLanguage((language) => (made.push(language), { language }));
    expect(made).toEqual([]);
    expect(table.ru.language).toBe('ru');
    expect(table.ru).toBe(table.ru);
    expect(made).toEqual(['ru']);
    expect(Object.keys(table)).toEqual(LANGUAGES);
    expect(made).toEqual(['ru']);
    expect(Object.values(table).map((entry) => entry.language)).toEqual(LANGUAGES);
    expect(made).toEqual(['ru', 'en', 'uk', 'pl', 'cs', 'de']);
  });
});
