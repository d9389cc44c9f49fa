// The page's only road to the launcher. The window program defines a frozen `window.__KOVRA__`
// before any page script runs; in a plain browser it is absent, and then every call here fails at
// once instead of waiting for an answer that never comes.

import type { CommandCall } from './commands';
import type { EventHandler, ShellGraphics, ShellInterface, ShellWindow } from './page_interface';

declare global {
  interface Window {
    __KOVRA__?: ShellInterface;
  }
}

// What the page reads when the launcher is not there; it is not a problem record, so the store
// shows it as its generic failure text.
export const NO_SHELL = 'the launcher interface is not available';

export function shellInterface(): ShellInterface | null {
  return typeof window !== 'undefined' && window.__KOVRA__ ? window.__KOVRA__ : null;
}

// The calls the store and the voice client make; tests hand the store a fake of their own.
export interface Bridge {
  invoke<T = unknown>(...call: CommandCall): Promise<T>;
  // Resolves once the handler is in place, with the function that removes it again.
  listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void>;
}

// A shell that throws instead of rejecting still gives a rejected promise.
function viaShell<T>(call: (shell: ShellInterface) => Promise<T>): Promise<T> {
  const shell = shellInterface();
  if (!shell) return Promise.reject(NO_SHELL);
  try {
    return call(shell);
  } catch (e) {
    return Promise.reject(e);
  }
}

export function invoke<T = unknown>(...call: CommandCall): Promise<T> {
  const [cmd, args = {}] = call;
  return viaShell((shell) => shell.invoke<T>(...([cmd, args] as CommandCall)));
}

export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void> {
  return viaShell((shell) => shell.listen<T>(event, handler));
}

// Stops a listener given the function that `listen` resolved with.
export function unlisten(stop: () => void): void {
  try {
    stop();
  } catch (e) {
    console.error(e);
  }
}

// The names the launcher gives stored covers: "-"-separated pieces of a-z and 0-9 (1 to 100
// bytes), a "-" and 16 lower-case hex digits. The launcher serves nothing else, and a name from the
// snapshot that is not one never reaches a picture address.
const COVER_NAME = /^[a-z0-9]+(?:-[a-z0-9]+)*-[0-9a-f]{16}$/;

export function isCoverName(name: string): boolean {
  return name.length <= 117 && name.length - 17 <= 100 && COVER_NAME.test(name);
}

// The address under which the launcher serves a cached news cover; null without the launcher or
// for a name that is not a cover name.
export function coverAddress(name: string): string | null {
  const shell = shellInterface();
  if (!shell || !isCoverName(name)) return null;
  try {
    return shell.coverSrc(name);
  } catch {
    return null;
  }
}

// The renderer facts the launcher gives; null without the launcher, or when they are not of the
// expected shape.
export function shellGraphics(): ShellGraphics | null {
  const g = shellInterface()?.graphics;
  if (!g || typeof g.renderer !== 'string' || typeof g.software !== 'boolean') return null;
  return { renderer: g.renderer, software: g.software };
}

// The window operations of the title bar; null without the launcher.
export function shellWindow(): ShellWindow | null {
  return shellInterface()?.window ?? null;
}

export const shellBridge: Bridge = { invoke, listen };
