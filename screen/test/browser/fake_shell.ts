// The launcher's page interface as the browser tests stand it in: `window.__KOVRA__` answering
// from snapshot fixtures and recording every command and window operation. The function below
// runs inside the page (as an init script), so it must stay self-contained.

export interface FakeShellOptions {
  // The answer of "get_snapshot".
  snapshot: unknown;
  // Commands that fail, with their error value (a problem record or a text).
  fail?: Record<string, unknown>;
  // Answers of other commands (default null).
  answers?: Record<string, unknown>;
  maximized?: boolean;
  fullscreen?: boolean;
  // Where cover addresses point (default: the launcher's own cover scheme).
  coverBase?: string;
}

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeRecord {
  calls: FakeCall[];
  window: string[];
}

declare global {
  interface Window {
    __fake?: FakeRecord & { emit(event: string, payload: unknown): void };
  }
}

export function installFakeShell(options: FakeShellOptions): void {
  const record = { calls: [] as FakeCall[], window: [] as string[] };
  const handlers = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
  const flags = { maximized: options.maximized === true, fullscreen: options.fullscreen === true };
  const copy = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;
  const resized = new Set<() => void>();
  const op = (name: string, change?: () => void) => () => {
    record.window.push(name);
    change?.();
    return Promise.resolve();
  };
  const api = {
    invoke(cmd: string, args?: Record<string, unknown>) {
      record.calls.push({ cmd, args: copy(args ?? {}) });
      if (options.fail && cmd in options.fail) return Promise.reject(copy(options.fail[cmd]));
      if (cmd === 'get_snapshot') return Promise.resolve(copy(options.snapshot));
      return Promise.resolve(copy(options.answers?.[cmd] ?? null));
    },
    listen(event: string, handler: (e: { event: string; payload: unknown }) => void) {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return Promise.resolve(() => set.delete(handler));
    },
    unlisten(event: string, handler: (e: { event: string; payload: unknown }) => void) {
      handlers.get(event)?.delete(handler);
    },
    coverSrc: (id: string) => `${options.coverBase ?? 'http://cover.localhost/'}${encodeURIComponent(id)}`,
    window: {
      minimize: op('minimize'),
      toggleMaximize: op('toggleMaximize', () => (flags.maximized = !flags.maximized)),
      setFullscreen: (on: boolean) => op(`setFullscreen ${on}`, () => (flags.fullscreen = on))(),
      isMaximized: () => Promise.resolve(flags.maximized),
      isFullscreen: () => Promise.resolve(flags.fullscreen),
      onResized(handler: () => void) {
        resized.add(handler);
        return () => resized.delete(handler);
      },
      close: op('close'),
      startDragging: op('startDragging'),
      startResizeDragging: (edge: string) => op(`startResizeDragging ${edge}`)(),
    },
  };
  window.addEventListener('resize', () => resized.forEach((h) => h()));
  Object.defineProperty(window, '__KOVRA__', { value: Object.freeze(api) });
  Object.defineProperty(window, '__fake', {
    value: {
      calls: record.calls,
      window: record.window,
      emit(event: string, payload: unknown) {
        handlers.get(event)?.forEach((h) => h({ event, payload: copy(payload) }));
      },
    },
  });
}
