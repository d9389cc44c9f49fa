import { describe, expect, it } from 'vitest';
import { HUD_LABELS, HUD_WORDS } from '../texts/tables';
import { development, opticLabel, opticReadout, opticStep, chaseReadout, type DevelopFacts, type OpticFacts } from './optic';

const en = HUD_LABELS.en;
const answering: OpticFacts = { t: 10, rest: true, answered: true, silent: false, noServer: false };

describe('optic steps', () => {
  it.each<[string, Partial<OpticFacts>, number]>([
    ['opening', { t: 0.5, rest: false }, 0],
    ['first zoom', { t: 0.8, rest: false }, 1],
    ['second zoom', { t: 1.6, rest: false }, 2],
    ['last zoom', { t: 2.2, rest: false }, 3],
    ['rest', {}, 3],
    ['rest, silent', { silent: true, answered: false }, 2],
    ['rest, no server', { noServer: true, answered: false }, 2],
    ['entry, silent early', { t: 1, rest: false, silent: true }, 1],
  ])('%s: step %s', (_name, change, step) => {
    expect(opticStep({ ...answering, ...change })).toBe(step);
  });
});

describe('optic readout', () => {
  it.each<[string, Partial<OpticFacts>, string]>([
    ['rest', {}, '×8 · X 5248 · Z 8808 · 720\u00a0m'],
    ['silent', { silent: true, answered: false }, '×4 · X 5248 · Z 8808 · 1440\u00a0m'],
    ['no server', { noServer: true, answered: false }, '×4 · X 5248 · Z 8808 · 1440\u00a0m'],
    ['waiting for the first answer', { t: 3, rest: false, answered: false }, '×8 · X 5248 · Z 8808 · 720\u00a0m · enhance…'],
    ['second zoom', { t: 1.6, rest: false }, '×4 · X 5248 · Z 8808 · 1440\u00a0m'],
    ['first zoom', { t: 1, rest: false }, '×2 · X 5248 · Z 8808 · 2880\u00a0m'],
  ])('%s', (_name, change, text) => {
    expect(opticReadout({ ...answering, ...change }, en, HUD_WORDS.en)).toBe(text);
  });

  // The word comes from the words as written, not from the capital label lower-cased: that loses
  // the German ß ("VERGRÖSSERN" lower-cased reads "vergrössern").
  it.each([
    ['en', 'enhance', 'm'],
    ['de', 'vergrößern', 'm'],
    ['ru', 'увеличение', 'м'],
    ['uk', 'збільшення', 'м'],
    ['pl', 'powiększenie', 'm'],
    ['cs', 'zvětšení', 'm'],
  ] as const)('waiting for the first answer in %s says "%s…"', (lang, word, m) => {
    const waiting = { ...answering, t: 3, rest: false, answered: false };
    expect(opticReadout(waiting, HUD_LABELS[lang], HUD_WORDS[lang])).toBe(`×8 · X 5248 · Z 8808 · 720\u00a0${m} · ${word}…`);
  });

  it('names the target square in the page language', () => {
    expect(opticLabel(en)).toBe('ENHANCE · SQUARE 0506');
    expect(opticLabel(HUD_LABELS.ru)).toContain('0506');
  });

  it('reads a chased patrol at ×8 in its own world metres', () => {
    expect(chaseReadout(1110, 600, en)).toBe('×8 · X 4840 · Z 9120 · 720\u00a0m');
  });
});

describe('development', () => {
  const entry: DevelopFacts = { ...answering, rest: false, r: 0, answerAt: 1, answerScene: 1 };

  it.each<[string, Partial<DevelopFacts>, number]>([
    ['a zoom step just begun', { t: 0.82 }, 0],
    ['halfway through a zoom step', { t: 0.97 }, 0.5],
    ['a zoom step done', { t: 1.2 }, 1],
    ['the close-up when an early answer came', { t: 2.22 + 0.17 }, 0.5],
    ['the close-up after a late answer', { t: 3.19, answerScene: 3 }, 0.5],
    ['the close-up without an answer', { t: 4, answered: false, answerAt: null, answerScene: null }, 0],
    ['at rest, just after the first answer', { rest: true, r: 20.19, answerAt: 20 }, 0.5],
    ['at rest, long after it', { rest: true, r: 40, answerAt: 20 }, 1],
    ['at rest, silent: the ×4 picture', { rest: true, silent: true, answered: false, answerAt: null }, 1],
  ])('%s', (_name, change, c) => {
    expect(development({ ...entry, ...change })).toBeCloseTo(c, 9);
  });
});
