// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ShellInterface } from '../bridge/page_interface';
import { Navigation } from './navigation';
import type { FrameStore } from './ports';
import ResizeHandles from './ResizeHandles.svelte';
import { ScreenState } from './screen_state.svelte';
import TitleBar from './TitleBar.svelte';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// A window whose drags fail as the case says: a rejected promise or a throw.
function shellWhoseDrags(fail: 'reject' | 'throw'): ShellInterface {
  const refuse = () => {
    if (fail === 'throw') throw new Error('no pointer');
    return Promise.reject(new Error('no pointer'));
  };
  const window = {
    startDragging: vi.fn(refuse),
    startResizeDragging: vi.fn(refuse),
    isMaximized: async () => false,
    isFullscreen: async () => false,
    onResized: () => () => {},
  };
  return { window, listen: async () => () => {} } as unknown as ShellInterface;
}

const settle = () => new Promise<void>((done) => setTimeout(done, 0));

// jsdom has no pointer events; a mouse event of that name carries the button the handlers read.
function press(target: Element): void {
  target.dispatchEvent(new MouseEvent('pointerdown', { button: 0, bubbles: true, cancelable: true }));
}

describe('window drags', () => {
  it.each(['reject', 'throw'] as const)('log a resize the window refuses (%s)', async (fail) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { container } = render(ResizeHandles, { props: { shell: shellWhoseDrags(fail) } });
    press(container.querySelector('.rz-south-east')!);
    await settle();
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0]![0]).toBe('window: resizing from the south-east edge failed');
    expect(String(log.mock.calls[0]![1])).toBe('Error: no pointer');
  });

  it.each(['reject', 'throw'] as const)('log a move the window refuses (%s)', async (fail) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const page = new ScreenState({ screen: 'home', state: 'ready', case: 'fast', reduced: false, light: false, entryMode: 'off' });
    const store: FrameStore = {
      lang: 'en',
      error: null,
      news: null,
      snapshot: null,
      connect: () => {},
      setLanguage: async () => true,
      openCommunity: async () => true,
    };
    const nav = new Navigation(page, { settled: () => Promise.resolve() });
    const { container } = render(TitleBar, { props: { page, store, nav, shell: shellWhoseDrags(fail) } });
    press(container.querySelector('[data-drag-region]')!);
    await settle();
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0]![0]).toBe('window: dragging failed');
    expect(String(log.mock.calls[0]![1])).toBe('Error: no pointer');
  });
});
