import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShellInterface } from '../bridge/page_interface';
import { WindowState, type WindowFlags } from './window_state';

function fakeShell(flags: WindowFlags) {
  let resized: (() => void) | null = null;
  let stateHandler: ((e: { event: string; payload: unknown }) => void) | null = null;
  const calls: string[] = [];
  const window = {
    minimize: vi.fn(async () => void calls.push('minimize')),
    toggleMaximize: vi.fn(async () => {
      calls.push('toggleMaximize');
      flags.maximized = !flags.maximized;
    }),
    setFullscreen: vi.fn(async (on: boolean) => {
      calls.push(`setFullscreen ${on}`);
      flags.fullscreen = on;
    }),
    isMaximized: vi.fn(async () => flags.maximized),
    isFullscreen: vi.fn(async () => flags.fullscreen),
    onResized: (h: () => void) => {
      resized = h;
      return () => (resized = null);
    },
    close: vi.fn(async () => void calls.push('close')),
    startDragging: vi.fn(async () => {}),
    startResizeDragging: vi.fn(async () => {}),
  };
  const shell = {
    invoke: vi.fn(),
    listen: vi.fn(async (_event: string, h: typeof stateHandler) => {
      stateHandler = h;
      return () => (stateHandler = null);
    }),
    unlisten: vi.fn(),
    coverSrc: (id: string) => id,
    window,
  } as unknown as ShellInterface;
  return {
    shell,
    window,
    calls,
    resize: () => resized?.(),
    emit: (payload: unknown) => stateHandler?.({ event: 'window-state', payload }),
  };
}

async function flush() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

describe('window state reads', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('reads at start and once 80 ms after the last of a burst of resizes', async () => {
    const flags = { maximized: false, fullscreen: false };
    const f = fakeShell(flags);
    const seen: WindowFlags[] = [];
    const ws = new WindowState(f.shell, (s) => seen.push({ ...s }));
    ws.start();
    await flush();
    expect(f.window.isMaximized).toHaveBeenCalledTimes(1);
    flags.maximized = true;
    f.resize();
    vi.advanceTimersByTime(50);
    f.resize();
    vi.advanceTimersByTime(79);
    expect(f.window.isMaximized).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    await flush();
    expect(f.window.isMaximized).toHaveBeenCalledTimes(2);
    expect(seen.at(-1)).toEqual({ maximized: true, fullscreen: false });
    ws.stop();
  });

  it('reads right after its own change and again 140 ms later', async () => {
    const flags = { maximized: false, fullscreen: false };
    const f = fakeShell(flags);
    const seen: WindowFlags[] = [];
    const ws = new WindowState(f.shell, (s) => seen.push({ ...s }));
    await ws.toggleMaximize(false);
    await flush();
    expect(seen).toEqual([{ maximized: true, fullscreen: false }]);
    // The window manager settles later without a resize notification.
    flags.maximized = false;
    vi.advanceTimersByTime(140);
    await flush();
    expect(seen.at(-1)).toEqual({ maximized: false, fullscreen: false });
  });

  it('maximize leaves full screen when in it; F11 toggles full screen', async () => {
    const flags = { maximized: false, fullscreen: true };
    const f = fakeShell(flags);
    const ws = new WindowState(f.shell, () => {});
    await ws.toggleMaximize(true);
    await ws.toggleFullscreen(false);
    ws.minimize();
    ws.close();
    await flush();
    expect(f.calls).toEqual(['setFullscreen false', 'setFullscreen true', 'minimize', 'close']);
  });

  it('takes both flags from the window-state event and ignores broken ones', async () => {
    const f = fakeShell({ maximized: false, fullscreen: false });
    const seen: WindowFlags[] = [];
    const ws = new WindowState(f.shell, (s) => seen.push({ ...s }));
    ws.start();
    await flush();
    seen.length = 0;
    f.emit({ maximized: true, fullscreen: true });
    f.emit({ maximized: 'yes' });
    f.emit(null);
    expect(seen).toEqual([{ maximized: true, fullscreen: true }]);
  });

  it('failing window operations and reads change nothing and are logged', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const f = fakeShell({ maximized: false, fullscreen: false });
    f.window.toggleMaximize.mockRejectedValue('denied');
    f.window.isMaximized.mockRejectedValue('denied');
    f.window.close.mockRejectedValue('denied');
    f.window.minimize.mockImplementation(() => {
      throw new Error('gone');
    });
    const seen: WindowFlags[] = [];
    const ws = new WindowState(f.shell, (s) => seen.push(s));
    await expect(ws.toggleMaximize(false)).resolves.toBeUndefined();
    ws.close();
    ws.minimize();
    vi.advanceTimersByTime(140);
    await flush();
    expect(seen).toEqual([]);
    expect(log.mock.calls.map(([line, error]) => `${line}: ${String(error)}`).sort()).toEqual([
      'window: close failed: denied',
      'window: maximize failed: denied',
      'window: minimize failed: Error: gone',
      'window: reading its size state failed: denied',
      'window: reading its size state failed: denied',
    ]);
    log.mockRestore();
  });

  it('logs a refused "window-state" listener', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const f = fakeShell({ maximized: false, fullscreen: false });
    vi.mocked(f.shell.listen).mockRejectedValue('no events');
    const ws = new WindowState(f.shell, () => {});
    ws.start();
    await flush();
    expect(log).toHaveBeenCalledWith('window: listening to "window-state" failed', 'no events');
    ws.stop();
    log.mockRestore();
  });

  it('without the shell nothing is called and nothing is set', async () => {
    const seen: WindowFlags[] = [];
    const ws = new WindowState(null, (s) => seen.push(s));
    ws.start();
    await ws.toggleMaximize(false);
    ws.minimize();
    vi.advanceTimersByTime(1000);
    await flush();
    expect(seen).toEqual([]);
    expect(ws.present).toBe(false);
  });
});
