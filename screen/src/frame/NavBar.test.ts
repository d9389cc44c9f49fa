// @vitest-environment jsdom
import { cleanup, render, screen as dom } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { HOME_TEXTS, TEXTS } from '../texts';
import NavBar from './NavBar.svelte';
import { ScreenState } from './screen_state.svelte';

afterEach(() => cleanup());

function page(lang: 'en' | 'de') {
  return new ScreenState({
    screen: 'home',
    state: 'ready',
    case: 'fast',
    reduced: false,
    light: false,
    entryMode: 'off',
    lang,
  });
}

describe('navigation', () => {
  // The dot on the news entry is drawn only; its words are in the entry's name.
  it.each(['en', 'de'] as const)('names the unread news in %s', (lang) => {
    const news = HOME_TEXTS[lang].news;
    render(NavBar, { props: { page: page(lang), newsDot: true, voiceDot: false, go: () => {} } });
    expect(dom.getByRole('button', { name: new RegExp(`^${news}\\s*, ${TEXTS[lang].head.unread}$`) })).toBeTruthy();
    cleanup();
    render(NavBar, { props: { page: page(lang), newsDot: false, voiceDot: false, go: () => {} } });
    expect(dom.getByRole('button', { name: news })).toBeTruthy();
  });
});
