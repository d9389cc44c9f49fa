import { describe, expect, it } from 'vitest';
import { VOICE_TEXTS, voiceErrorText } from './voice_texts';

describe('voice texts', () => {
  it.each([
    ['en', '“', '”'],
    ['ru', '«', '»'],
    ['uk', '«', '»'],
    ['pl', '„', '”'],
    ['cs', '„', '“'],
    ['de', '„', '“'],
  ] as const)('%s quotes the channel name with its own marks', (lang, open, close) => {
    const line = VOICE_TEXTS[lang].wantsToJoin('Fox', 'Den');
    expect(line).toContain(`${open}Den${close}`);
    expect(line.startsWith('Fox')).toBe(true);
  });

  it.each([
    ['mic_denied', 'Microphone access denied'],
    ['channel_full', 'Channel is full'],
    ['something_new', 'Voice server unreachable'],
    ['constructor', 'Voice server unreachable'],
  ])('%s reads "%s"', (code, text) => {
    expect(voiceErrorText(VOICE_TEXTS.en, code)).toBe(text);
  });
});
