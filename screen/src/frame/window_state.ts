// Whether the window is maximized or full screen, as the title bar shows it. The shell answers
// asynchronously; reads may arrive out of order and the last to arrive wins.

import type { ShellInterface, ShellWindow } from '../bridge/page_interface';

export interface WindowFlags {
  maximized: boolean;
  fullscreen: boolean;
}

// A burst of resize notifications is read once, this long after the last one.
export const RESIZE_SETTLE_MS = 80;
// The window manager may finish a maximize after the call returns: read again this much later.
export const CHANGE_SETTLE_MS = 140;

export class WindowState {
  private resizeTimer: ReturnType<typeof setTimeout> | null = null;
  private changeTimers = new Set<ReturnType<typeof setTimeout>>();
  private stops: (() => void)[] = [];

  constructor(
    private readonly shell: ShellInterface | null,
    private readonly set: (flags: WindowFlags) => void,
  ) {}

  get present(): boolean {
    return this.shell !== null;
  }

  // At mount: read once, follow resizes and the "window-state" event.
  start(): void {
    const shell = this.shell;
    if (!shell) return;
    this.read();
    try {
      this.stops.push(shell.window.onResized(() => this.resized()));
    } catch {
      // Without resize notifications the title bar still reads after its own changes.
    }
    const handler = (e: { payload: unknown }) => {
      const p = e.payload as Partial<WindowFlags> | null;
      if (p && typeof p.maximized === 'boolean' && typeof p.fullscreen === 'boolean')
        this.set({ maximized: p.maximized, fullscreen: p.fullscreen });
    };
    let stopped = false;
    shell
      .listen('window-state', handler)
      .then((unlisten) => {
        if (stopped) unlisten();
        else this.stops.push(unlisten);
      })
      .catch((e) => console.error('window: listening to "window-state" failed', e));
    this.stops.push(() => {
      stopped = true;
    });
  }

  stop(): void {
    for (const s of this.stops.splice(0)) s();
    if (this.resizeTimer !== null) clearTimeout(this.resizeTimer);
    this.resizeTimer = null;
    for (const t of this.changeTimers) clearTimeout(t);
    this.changeTimers.clear();
  }

  resized(): void {
    if (this.resizeTimer !== null) clearTimeout(this.resizeTimer);
    this.resizeTimer = setTimeout(() => {
      this.resizeTimer = null;
      this.read();
    }, RESIZE_SETTLE_MS);
  }

  // Maximize or restore: leaves full screen first when in it.
  async toggleMaximize(fullscreen: boolean): Promise<void> {
    const w = this.shell?.window;
    if (!w) return;
    await this.change('maximize', () => (fullscreen ? w.setFullscreen(false) : w.toggleMaximize()));
  }

  async toggleFullscreen(fullscreen: boolean): Promise<void> {
    const w = this.shell?.window;
    if (!w) return;
    await this.change('full screen', () => w.setFullscreen(!fullscreen));
  }

  minimize(): void {
    this.call('minimize', (w) => w.minimize());
  }

  close(): void {
    this.call('close', (w) => w.close());
  }

  // A failing window operation changes nothing the page shows.
  private call(name: string, op: (w: ShellWindow) => Promise<unknown>): void {
    const w = this.shell?.window;
    if (!w) return;
    const failed = (e: unknown) => console.error(`window: ${name} failed`, e);
    try {
      op(w).catch(failed);
    } catch (e) {
      failed(e);
    }
  }

  private async change(name: string, op: () => Promise<unknown>): Promise<void> {
    try {
      await op();
    } catch (e) {
      // The reads below show whatever the window really did.
      console.error(`window: ${name} failed`, e);
    }
    this.read();
    const t = setTimeout(() => {
      this.changeTimers.delete(t);
      this.read();
    }, CHANGE_SETTLE_MS);
    this.changeTimers.add(t);
  }

  read(): void {
    const w = this.shell?.window;
    if (!w) return;
    // The title bar keeps the flags it shows.
    const failed = (e: unknown) => console.error('window: reading its size state failed', e);
    let both: Promise<[boolean, boolean]>;
    try {
      both = Promise.all([w.isMaximized(), w.isFullscreen()]);
    } catch (e) {
      failed(e);
      return;
    }
    both.then(
      ([maximized, fullscreen]) => this.set({ maximized: maximized === true, fullscreen: fullscreen === true }),
      failed,
    );
  }
}
