// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Navigation } from './navigation';
import type { Screen } from './query';

function page(): { nav: Navigation; target: { screen: Screen }; skip: () => void } {
  document.body.innerHTML = `
    <button id="nav-home">home</button><button id="play">play</button>
    <section data-screen="news"><h1 id="screen-title">News</h1><form><input id="field" /></form>
      <div role="listbox" tabindex="0" id="list"></div></section>`;
  const target = { screen: 'home' as Screen };
  const skip = vi.fn();
  const nav = new Navigation(target, { skipEntry: skip, settled: () => Promise.resolve() });
  return { nav, target, skip };
}

function escape(on: Element = document.body, prevented = false): KeyboardEvent {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  if (prevented) e.preventDefault();
  Object.defineProperty(e, 'target', { value: on });
  return e;
}

async function settle() {
  for (let i = 0; i < 3; i++) await Promise.resolve();
}

describe('navigation and Escape', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('moves the focus to the screen title and back to what had it on home', async () => {
    const { nav, target, skip } = page();
    document.getElementById('play')!.focus();
    await nav.go('news');
    expect(target.screen).toBe('news');
    expect(skip).toHaveBeenCalledOnce();
    expect(document.activeElement?.id).toBe('screen-title');
    await nav.go('home');
    expect(document.activeElement?.id).toBe('play');
  });

  it('falls back to the home nav item when the remembered element left the document', async () => {
    const { nav } = page();
    document.getElementById('play')!.focus();
    await nav.go('news');
    document.getElementById('play')!.remove();
    await nav.go('home');
    expect(document.activeElement?.id).toBe('nav-home');
  });

  it('Escape runs the back-step first and goes home only when it did nothing', async () => {
    const { nav, target } = page();
    await nav.go('news');
    let open = true;
    nav.setBackStep(() => {
      const did = open;
      open = false;
      return did;
    });
    const first = escape();
    nav.handleKey(first);
    await settle();
    expect([first.defaultPrevented, target.screen, open]).toEqual([true, 'news', false]);
    nav.handleKey(escape());
    await settle();
    expect(target.screen).toBe('home');
  });

  it('Escape without a back-step goes home; navigation clears a registered one', async () => {
    const { nav, target } = page();
    await nav.go('news');
    const step = vi.fn(() => true);
    nav.setBackStep(step);
    await nav.go('mods');
    nav.handleKey(escape());
    await settle();
    expect(step).not.toHaveBeenCalled();
    expect(target.screen).toBe('home');
  });

  it('an unregistered back-step is not called', async () => {
    const { nav, target } = page();
    await nav.go('news');
    const step = vi.fn(() => true);
    const drop = nav.setBackStep(step);
    drop();
    nav.handleKey(escape());
    await settle();
    expect(step).not.toHaveBeenCalled();
    expect(target.screen).toBe('home');
  });

  it.each([
    ['a field', () => document.getElementById('field')!, false],
    ['a form', () => document.querySelector('form')!, false],
    ['a list box', () => document.getElementById('list')!, false],
    ['an event already handled', () => document.body, true],
  ])('Escape aimed at %s stays on the screen', async (_name, on, prevented) => {
    const { nav, target } = page();
    await nav.go('news');
    const step = vi.fn(() => true);
    nav.setBackStep(step);
    const e = escape(on(), prevented);
    nav.handleKey(e);
    await settle();
    expect(step).not.toHaveBeenCalled();
    expect(target.screen).toBe('news');
  });

  it('Escape on home and other keys are left alone', () => {
    const { nav, target } = page();
    const e = escape();
    nav.handleKey(e);
    expect([e.defaultPrevented, target.screen]).toEqual([false, 'home']);
  });

  it('the support request is taken once', async () => {
    const { nav, target } = page();
    const heard = vi.fn();
    nav.onSupportRequest(heard);
    await nav.openSupport();
    expect(target.screen).toBe('settings');
    expect(heard).toHaveBeenCalledOnce();
    expect(nav.takeSupportRequest()).toBe(true);
    expect(nav.takeSupportRequest()).toBe(false);
  });
});
