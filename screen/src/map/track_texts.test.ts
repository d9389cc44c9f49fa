import { describe, expect, it } from 'vitest';
import { LANGUAGES } from '../texts/languages';
import { TEXTS } from '../texts';
import { TRACK_TEXTS, TRACK_WORDS, patrolTag } from './track_texts';

describe('track texts', () => {
  it('reads in English as the optic and the tags show it', () => {
    const en = TRACK_TEXTS.en;
    expect(en.track({ id: 'T-03' })).toBe('TRACKING · T-03');
    expect(patrolTag(en, 'T-01', 'vehicle')).toBe('T-01 · VEHICLE');
    expect(patrolTag(en, 'T-04', 'robot')).toBe('T-04 · PATROL');
  });

  it.each(LANGUAGES.map((l) => [l]))('%s writes every text in capitals and keeps the id', (lang) => {
    const t = TRACK_TEXTS[lang];
    const track = t.track({ id: 'T-02' });
    expect(track.endsWith(' · T-02')).toBe(true);
    for (const text of [track, t.robot, t.vehicle]) {
      expect(text).toBe(text.toLocaleUpperCase(lang));
      expect(text.trim()).not.toBe('');
    }
  });

  it.each(LANGUAGES.map((l) => [l]))('%s keeps its words as running text writes them and shows them in its capitals', (lang) => {
    const words = TRACK_WORDS[lang];
    const t = TRACK_TEXTS[lang];
    const up = (text: string) => text.toLocaleUpperCase(TEXTS[lang].locale);
    for (const word of [words.track({ id: 'T-02' }), words.robot, words.vehicle]) expect(word).toMatch(/\p{Ll}/u);
    expect(t.track({ id: 'T-02' })).toBe(up(words.track({ id: 'T-02' })));
    expect([t.robot, t.vehicle]).toEqual([up(words.robot), up(words.vehicle)]);
  });
});
