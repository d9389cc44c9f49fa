// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen as dom } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Readiness } from '../store';
import { modFixture, settingsFixture } from '../store/fixtures';
import { HOME_TEXTS, TEXTS } from '../texts';
import { CLIPBOARD_UNAVAILABLE } from './home_view';
import { homeHarness } from './home_harness';
import HomeView from './HomeView.svelte';

const home = HOME_TEXTS.en;

const unbind: (() => void)[] = [];

afterEach(() => {
  for (const u of unbind.splice(0)) u();
  cleanup();
  vi.useRealTimers();
});

async function mount(options: Parameters<typeof homeHarness>[0] = {}) {
  const h = homeHarness(options);
  h.push();
  render(HomeView, { props: { screen: h.screen, store: h.store, actions: h.actions } });
  // The frame passes the page's keys and presses to the home.
  const onKey = (e: KeyboardEvent) => h.home.hooks.onKey?.(e);
  window.addEventListener('keydown', onKey);
  unbind.push(() => window.removeEventListener('keydown', onKey));
  await tick();
  return h;
}

// Lets settled promises run without moving the fake clock.
async function flush() {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
  await tick();
}

const commands = (sent: { cmd: string }[]) => sent.map((s) => s.cmd);

describe('callsign form', () => {
  async function save(text: string) {
    const h = await mount();
    h.sent.length = 0;
    await fireEvent.click(dom.getByRole('button', { name: home.callsignEdit }));
    const field = dom.getByRole('textbox');
    await fireEvent.input(field, { target: { value: text } });
    await fireEvent.click(dom.getByRole('button', { name: home.cs.save }));
    await tick();
    return { h, field };
  }

  it.each([
    ['33 letters', 'a'.repeat(33), home.cs.TOO_LONG],
    ['a quote', 'Sa"sha', home.cs.BAD_CHARACTER],
  ])('refuses %s locally and sends nothing', async (_name, text, note) => {
    const { h, field } = await save(text);
    expect(commands(h.sent)).toEqual([]);
    expect(dom.getByText(note)).toBeTruthy();
    expect(document.activeElement).toBe(field);
    await fireEvent.input(field, { target: { value: 'ok' } });
    expect(dom.getByText(home.cs.hint)).toBeTruthy();
  });

  it.each([
    ['spaces around', '  Ghost  ', 'Ghost'],
    ['all spaces', '    ', null],
  ])('sends %s trimmed and closes', async (_name, text, name) => {
    const { h } = await save(text);
    expect(h.sent).toEqual([{ cmd: 'set_profile_name', args: { name } }]);
    expect(dom.queryByTestId('callsign-form')).toBeNull();
    expect(document.activeElement).toBe(dom.getByRole('button', { name: home.callsignEdit }));
  });

  it('shows the launcher refusal and keeps the form open', async () => {
    const h = await mount();
    h.answers.set('set_profile_name', () => Promise.reject({ code: 'BAD_PROFILE_NAME', error: 'TOO_LONG' }));
    await fireEvent.click(dom.getByRole('button', { name: home.callsignEdit }));
    await fireEvent.input(dom.getByRole('textbox'), { target: { value: 'Ghost' } });
    await fireEvent.click(dom.getByRole('button', { name: home.cs.save }));
    await tick();
    await tick();
    expect(dom.getByTestId('callsign-form')).toBeTruthy();
    expect(dom.getByText(h.store.error!)).toBeTruthy();
  });

  it('closes on Escape without leaving the home screen', async () => {
    await mount();
    await fireEvent.click(dom.getByRole('button', { name: home.callsignEdit }));
    await fireEvent.keyDown(dom.getByRole('textbox'), { key: 'Escape' });
    await tick();
    expect(dom.queryByTestId('callsign-form')).toBeNull();
  });
});

describe('Enter and play', () => {
  it('starts the game from the page, never from a field or the language list', async () => {
    const h = await mount();
    h.sent.length = 0;
    const list = document.createElement('div');
    list.setAttribute('role', 'listbox');
    list.tabIndex = 0;
    document.body.append(list);
    await fireEvent.keyDown(list, { key: 'Enter' });
    await fireEvent.click(dom.getByRole('button', { name: home.callsignEdit }));
    await fireEvent.keyDown(dom.getByRole('textbox'), { key: 'Enter' });
    expect(commands(h.sent)).toEqual([]);
    await fireEvent.keyDown(document.body, { key: 'Enter' });
    expect(commands(h.sent)).toEqual(['launch']);
    list.remove();
  });

  it('only skips the entry with Enter while it plays', async () => {
    const h = await mount({ rest: false });
    h.sent.length = 0;
    expect(h.screen.rest).toBe(false);
    const event = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(h.home.entry.skippedAt).not.toBeNull();
    expect(event.defaultPrevented).toBe(true);
    expect(commands(h.sent)).toEqual([]);
    expect(h.screen.rest).toBe(true);
  });

  it('sends nothing for a second press while the launch is in flight', async () => {
    const h = await mount();
    h.sent.length = 0;
    let settle!: () => void;
    h.answers.set('launch', () => new Promise((resolve) => (settle = () => resolve(null))));
    const play = dom.getByTestId('play');
    await fireEvent.click(play);
    await fireEvent.click(play);
    expect(commands(h.sent)).toEqual(['launch']);
    settle();
    await tick();
    await tick();
    await fireEvent.click(play);
    expect(commands(h.sent)).toEqual(['launch', 'launch']);
  });

  it('keeps a play button that cannot play focusable but inert', async () => {
    const h = await mount();
    h.push({ readiness: { ...h.store.ready, state: 'STEAM_NOT_RUNNING', notice: { code: 'STEAM_NOT_RUNNING' } } });
    await tick();
    const play = dom.getByTestId('play');
    expect(play.getAttribute('aria-disabled')).toBe('true');
    expect((play as HTMLButtonElement).disabled).toBe(false);
    h.sent.length = 0;
    await fireEvent.click(play);
    expect(commands(h.sent)).toEqual([]);
  });

  it('says why when pressed while it cannot act, every time it is pressed', async () => {
    const h = await mount();
    const ready = h.store.ready;
    expect(h.screen.playOn).toBe(true);
    h.push({ readiness: { ...ready, state: 'STEAM_NOT_RUNNING', notice: { code: 'STEAM_NOT_RUNNING' } } });
    await tick();
    const play = dom.getByTestId('play');
    const why = h.screen.tx.why ?? '';
    expect(why).not.toBe('');
    // Focused, it names the reason as its description.
    expect(play.getAttribute('aria-describedby')).toBe('why');
    expect(document.getElementById('why')?.textContent).toBe(why);
    const said = () => document.getElementById('play-said')?.textContent ?? '';
    expect(said()).toBe('');
    await fireEvent.click(play);
    await flush();
    expect(said()).toBe(why);
    expect(document.getElementById('why')?.classList.contains('called')).toBe(true);
    // It stays lit while the player does nothing else, and goes out at the next press or key.
    await flush();
    expect(document.getElementById('why')?.classList.contains('called')).toBe(true);
    await fireEvent.keyDown(window, { key: 'Shift' });
    await flush();
    expect(document.getElementById('why')?.classList.contains('called')).toBe(false);
    await fireEvent.click(play);
    await flush();
    expect(document.getElementById('why')?.classList.contains('called')).toBe(true);
    await fireEvent.pointerDown(document.body);
    await flush();
    expect(document.getElementById('why')?.classList.contains('called')).toBe(false);
    // The same words again are said again: the region goes empty in between.
    const seen: string[] = [];
    const watch = new MutationObserver(() => seen.push(said()));
    watch.observe(document.getElementById('play-said')!, { childList: true, characterData: true, subtree: true });
    await fireEvent.click(play);
    await flush();
    watch.disconnect();
    expect(seen.at(-1)).toBe(why);
    expect(seen).toContain('');
    // Ready again: no description, and the press plays.
    h.push({ readiness: ready });
    await tick();
    expect(h.screen.playOn).toBe(true);
    expect(play.getAttribute('aria-describedby')).toBeNull();
  });
});

describe('copy diagnostics', () => {
  it('shows copied or clipboard-unavailable for 4 s, restarted by a later copy', async () => {
    vi.useFakeTimers();
    const h = await mount();
    h.push({ launch_problem: { code: 'GAME_CRASHED', cause: null } });
    h.answers.set('get_diagnostics', () => Promise.resolve('the report'));
    await tick();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await fireEvent.click(dom.getByRole('button', { name: TEXTS.en.fix.copyDiagnostics }));
    await flush();
    expect(dom.getByRole('button', { name: TEXTS.en.settingsPage.copied })).toBeTruthy();
    vi.advanceTimersByTime(3000);
    writeText.mockImplementation(() => Promise.reject(new Error('denied')));
    await fireEvent.click(dom.getByRole('button', { name: TEXTS.en.settingsPage.copied }));
    await flush();
    expect(dom.getByRole('button', { name: CLIPBOARD_UNAVAILABLE.en })).toBeTruthy();
    vi.advanceTimersByTime(3999);
    await tick();
    expect(dom.getByRole('button', { name: CLIPBOARD_UNAVAILABLE.en })).toBeTruthy();
    vi.advanceTimersByTime(1);
    await tick();
    expect(dom.getByRole('button', { name: TEXTS.en.fix.copyDiagnostics })).toBeTruthy();
    Reflect.deleteProperty(navigator, 'clipboard');
  });
});

describe('Steam restart for mod updates', () => {
  const pending: Partial<Readiness> = {
    state: 'MODS_NOT_READY',
    notice: { code: 'MODS_UPDATE_PENDING', count: 1 },
    mods: [modFixture('1', 'UPDATE_PENDING')],
  };

  it('does nothing from the restarting button, and gives play the focus once ready', async () => {
    const h = await mount();
    h.push({ readiness: { ...h.store.ready, ...pending }, mods_job: { ...h.store.modsJob, supported: false } });
    await tick();
    const fix = dom.getByRole('button', { name: TEXTS.en.fix.restartSteam });
    fix.focus();
    await fireEvent.click(fix);
    expect(commands(h.sent)).toContain('restart_steam');
    h.push({ readiness: { ...h.store.ready, ...pending }, steam_restarting: true });
    await tick();
    h.sent.length = 0;
    const busy = dom.getByRole('button', { name: home.fixes.restarting });
    expect(busy.getAttribute('aria-disabled')).toBe('true');
    await fireEvent.click(busy);
    expect(commands(h.sent)).toEqual([]);
    h.push({ readiness: { ...h.store.ready, state: 'READY', notice: { code: 'READY' }, mods: [] } });
    await tick();
    expect(document.activeElement).toBe(dom.getByTestId('play'));
  });
});

describe('outside names', () => {
  it('shows a callsign and a server name with markup as plain text', async () => {
    const h = await mount();
    const markup = '<img src=x onerror="window.hit=1">';
    h.push({
      settings: settingsFixture({ profile_name: markup }),
      servers: [{ id: 'alpha', name: markup }],
      readiness: { ...h.store.ready, state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null },
    });
    await tick();
    expect(dom.getByTestId('callsign').textContent).toBe(markup);
    expect(document.getElementById('why')?.textContent).toContain(markup);
    expect(document.querySelector('[data-testid="home"] img')).toBeNull();
  });
});
