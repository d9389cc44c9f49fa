import { describe, expect, it } from 'vitest';
import { formatDecimal, formatTemperature, ordinal, pluralForm } from './numbers';
import { TEXTS } from './tables';

const ruMod = { one: 'мод', few: 'мода', many: 'модов', other: 'мода' };

describe('pluralForm', () => {
  it.each([
    [1, 'мод'],
    [2, 'мода'],
    [5, 'модов'],
    [11, 'модов'],
    [21, 'мод'],
    [22, 'мода'],
    [25, 'модов'],
    [111, 'модов'],
    [0, 'модов'],
  ])('ru %i takes %s', (count, form) => {
    expect(pluralForm('ru', count, ruMod)).toBe(form);
  });

  it('takes the Czech other form for 5 and the many form for a fraction', () => {
    const forms = { one: 'mod', few: 'mody', many: 'modu', other: 'modů' };
    expect(pluralForm('cs', 5, forms)).toBe('modů');
    expect(pluralForm('cs', 3, forms)).toBe('mody');
    expect(pluralForm('cs', 1.5, forms)).toBe('modu');
  });

  it('falls back to the other form when a category has none', () => {
    expect(pluralForm('ru', 5, { one: 'раз', other: 'раза' })).toBe('раза');
    expect(pluralForm('pl', 22, { other: 'x' })).toBe('x');
  });

  it('writes the mod count with the word of every table', () => {
    expect(TEXTS.ru.modCount(21)).toBe('21 мод');
    expect(TEXTS.ru.modCount(22)).toBe('22 мода');
    expect(TEXTS.ru.modCount(25)).toBe('25 модов');
    expect(TEXTS.ru.modCount(11)).toBe('11 модов');
    expect(TEXTS.cs.modCount(5)).toBe('5 modů');
    expect(TEXTS.pl.modCount(22)).toBe('22 mody');
    expect(TEXTS.pl.modCount(25)).toBe('25 modów');
    expect(TEXTS.uk.modCount(3)).toBe('3 моди');
    expect(TEXTS.de.modCount(1)).toBe('1 Mod');
    expect(TEXTS.en.modCount(3)).toBe('3 mods');
    expect(TEXTS.en.modCount(1)).toBe('1 mod');
  });
});

describe('ordinal', () => {
  it.each([
    [1, '1st'],
    [2, '2nd'],
    [3, '3rd'],
    [4, '4th'],
    [11, '11th'],
    [12, '12th'],
    [13, '13th'],
    [21, '21st'],
    [101, '101st'],
    [112, '112th'],
  ])('en %i is %s', (n, text) => {
    expect(ordinal('en', n)).toBe(text);
  });

  it.each([
    ['de', '3.'],
    ['pl', '3.'],
    ['cs', '3.'],
    ['ru', '3-й'],
    ['uk', '3-й'],
  ] as const)('%s writes 3 as %s', (language, text) => {
    expect(ordinal(language, 3)).toBe(text);
  });

  it('reaches the mods page through its builders', () => {
    expect(TEXTS.en.modsPage.serverMod(2)).toBe('Server mod · 2nd');
    expect(TEXTS.en.modsPage.loadOrder(13)).toBe('13th in load order');
  });
});

describe('formatTemperature', () => {
  it.each([
    [7, '+7°'],
    [-3, '\u22123°'],
    [0, '0°'],
    [-0.5, '\u22120.5°'],
  ])('%d reads %s', (degrees, text) => {
    expect(formatTemperature(degrees)).toBe(text);
  });
});

describe('formatDecimal', () => {
  it.each([
    ['en', 2.5, '2.5'],
    ['ru', 2.5, '2,5'],
    ['de', 1, '1,0'],
    ['en', 1234.56, '1234.6'],
    ['cs', 1234.56, '1234,6'],
  ] as const)('%s %d reads %s', (language, value, text) => {
    expect(formatDecimal(language, value)).toBe(text);
  });
});
