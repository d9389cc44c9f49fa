import { describe, expect, it } from 'vitest';
import { LIST_LANGUAGES, activeOf, chooseLanguage, listKey } from './language_list';
import type { Language } from '../texts';

describe('language list keys', () => {
  it('lists the languages in their order', () => {
    expect(LIST_LANGUAGES).toEqual(['en', 'ru', 'pl', 'cs', 'de', 'uk']);
    expect(activeOf('uk')).toBe(5);
  });

  it.each([
    ['ArrowDown', 2, { kind: 'move', active: 3 }],
    ['ArrowDown', 5, { kind: 'move', active: 5 }],
    ['ArrowUp', 2, { kind: 'move', active: 1 }],
    ['ArrowUp', 0, { kind: 'move', active: 0 }],
    ['Home', 4, { kind: 'move', active: 0 }],
    ['End', 1, { kind: 'move', active: 5 }],
    ['Enter', 3, { kind: 'choose', active: 3 }],
    [' ', 1, { kind: 'choose', active: 1 }],
    ['Escape', 2, { kind: 'close', refocus: true }],
    ['Tab', 2, { kind: 'close', refocus: false }],
    ['a', 2, { kind: 'pass' }],
    ['ArrowLeft', 2, { kind: 'pass' }],
  ])('%j at %i', (key, active, want) => {
    expect(listKey(key, active)).toEqual(want);
  });
});

describe('choosing a language', () => {
  it.each([
    [true, ['de']],
    [false, ['de', 'ru']],
  ])('sent with success %s shows %j in turn', async (ok, shownInTurn) => {
    const shown: Language[] = [];
    const sent: Language[] = [];
    await chooseLanguage(
      'de',
      (l) => shown.push(l),
      async (l) => {
        sent.push(l);
        return ok;
      },
      () => 'ru',
    );
    expect(sent).toEqual(['de']);
    expect(shown).toEqual(shownInTurn);
  });
});
