// The launcher's page interface: the window program puts a frozen `window.__KOVRA__` into every
// load of the page, before any of the page's own scripts run. Outside the launcher (a plain
// browser, the tests) it is absent and the page does without it.

import type { CommandCall } from './commands';

export type ResizeEdge =
  | 'north'
  | 'south'
  | 'west'
  | 'east'
  | 'north-west'
  | 'north-east'
  | 'south-west'
  | 'south-east';

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: ShellEvent<T>) => void;

export interface ShellWindow {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  isMaximized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  // Called after every change of the window's size; the returned function stops it.
  onResized(handler: () => void): () => void;
  close(): Promise<void>;
  // Both drags follow the pointer from the last button press on the page.
  startDragging(): Promise<void>;
  startResizeDragging(edge: ResizeEdge): Promise<void>;
}

// What the launcher tells the page of the renderer that draws the web view's graphics: the web
// view hides its name from WebGL.
export interface ShellGraphics {
  renderer: string;
  software: boolean;
}

export interface ShellInterface {
  // Absent from launchers that do not tell.
  graphics?: ShellGraphics;
  // Resolves with the command's answer; rejects with its error value (a problem record or a text).
  invoke<T = unknown>(...call: CommandCall): Promise<T>;
  // Resolves once the handler is in place, with the function that removes it again.
  listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void>;
  unlisten<T = unknown>(event: string, handler: EventHandler<T>): void;
  // The address under which the launcher serves a cached news cover.
  coverSrc(id: string): string;
  window: ShellWindow;
}
