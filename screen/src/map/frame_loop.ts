// The page's frame loop: one scheduled tick at a time that updates the home view model and runs
// the scene's painters, slowing down or pausing whenever nothing on screen needs to move.

export interface LoopHost {
  // Milliseconds on a monotonic clock.
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(id: number): void;
  setTimer(callback: () => void, ms: number): number;
  clearTimer(id: number): void;
  hidden(): boolean;
  report(message: string, error: unknown): void;
}

// What the model tells the loop after each update.
export interface TickFacts<F> {
  frame: F;
  // The launched game runs and the window lacks the focus.
  resting: boolean;
  // Reduced motion or the still tier: nothing moves by itself.
  still: boolean;
  // The scene time reached the entry's end.
  rest: boolean;
  // Another screen covers the home view.
  covered: boolean;
  // What a static or covered frame shows; painting is skipped while it stays the same.
  key: string;
  // How often a frame is painted at rest on the home view; REST_FRAME_MS when not said.
  restFrameMs?: number;
}

export interface LoopModel<F> {
  // Updates the home view model and the screen state for real time `r` (seconds).
  update(r: number): TickFacts<F>;
}

export type Painter<F> = (frame: F) => void;

export const RESTING_MS = 1000;
// While the game runs, a frame that shows something new is followed by this many more at the
// resting rate: what the change set off (an answer's ring and tag, the optic developing) lasts
// under two seconds, and the frame left standing shows it run out.
export const RESTING_SETTLE_TICKS = 3;
export const STILL_MS = 250;
export const COVERED_MIN_MS = 29;
// At rest on the home view a frame is painted at most this often (the model may ask for less).
// The grain changes 24 times a second and the drift moves the map at most 2.5 design units a
// second (a tenth of a pixel a frame at this rate), so more frames show nothing new; only the
// entry keeps every display frame.
export const REST_FRAME_MS = Math.ceil(1000 / 24);

interface Entry<F> {
  order: number;
  seq: number;
  paint: Painter<F>;
}

export class FrameLoop<F> {
  private painters: Entry<F>[] = [];
  private painterSeq = 0;
  private frameId: number | null = null;
  private timerId: number | null = null;
  // Real time stands at zero until the clock starts: what is drawn before shows the scene's
  // first moment, however long the page took to come up.
  private start: number | null = null;
  private lastPainted = -Infinity;
  private lastKey: string | null = null;
  private readonly reported = new Set<string>();
  private running = false;
  private settleTicks = 0;

  constructor(
    private readonly host: LoopHost,
    private readonly model: LoopModel<F>,
  ) {}

  // Painters run in ascending order, those of one order in the order they were added.
  addFramePainter(order: number, paint: Painter<F>): () => void {
    const entry = { order, seq: this.painterSeq++, paint };
    this.painters.push(entry);
    this.painters.sort((a, b) => a.order - b.order || a.seq - b.seq);
    return () => {
      this.painters = this.painters.filter((p) => p !== entry);
    };
  }

  // Drops the pending tick and starts again: with `force`, one painted frame at once.
  requestFrames(force = false): void {
    this.cancel();
    this.running = true;
    if (force) this.tick(true);
    else this.scheduleFrame();
  }

  // Real time starts (again) at zero.
  resetClock(): void {
    this.start = this.host.now();
  }

  get clockStarted(): boolean {
    return this.start !== null;
  }

  // Real time reads `r` seconds now (the scene seek of outside tools).
  setClock(r: number): void {
    this.start = this.host.now() - r * 1000;
  }

  stop(): void {
    this.cancel();
    this.running = false;
  }

  get pending(): boolean {
    return this.frameId !== null || this.timerId !== null;
  }

  private cancel(): void {
    if (this.frameId !== null) this.host.cancelFrame(this.frameId);
    if (this.timerId !== null) this.host.clearTimer(this.timerId);
    this.frameId = null;
    this.timerId = null;
  }

  private scheduleFrame(): void {
    this.frameId = this.host.requestFrame(() => {
      this.frameId = null;
      this.tick(false);
    });
  }

  private scheduleTimer(ms: number): void {
    this.timerId = this.host.setTimer(() => {
      this.timerId = null;
      this.tick(false);
    }, ms);
  }

  // One error of each kind reaches the console; the loop itself never dies of one.
  private fail(where: string, error: unknown): void {
    const kind = `${where}: ${error instanceof Error ? `${error.name}: ${error.message}` : String(error)}`;
    if (this.reported.has(kind)) return;
    this.reported.add(kind);
    this.host.report(`frame loop: ${where} failed`, error);
  }

  private tick(force: boolean): void {
    if (!this.running) return;
    const now = this.host.now();
    let facts: TickFacts<F> | null = null;
    try {
      facts = this.model.update(this.start === null ? 0 : (now - this.start) / 1000);
    } catch (error) {
      this.fail('the model update', error);
    }
    // While the game runs a frame is painted only when forced (the page's first frame, the one
    // asked for when the launcher stops resting) or when what it shows changed, and then until
    // it settled: a page that starts resting must still show the home as it stands, not the
    // frame it started with.
    let paintResting = false;
    if (facts?.resting) {
      if (force || facts.key !== this.lastKey) {
        this.settleTicks = RESTING_SETTLE_TICKS;
        paintResting = true;
      } else if (this.settleTicks > 0) {
        this.settleTicks -= 1;
        paintResting = true;
      }
    } else {
      this.settleTicks = 0;
    }
    if (facts !== null && (!facts.resting || paintResting) && this.shouldPaint(facts, now, force)) {
      this.lastPainted = now;
      this.lastKey = facts.key;
      for (const { order, paint } of this.painters.slice()) {
        try {
          paint(facts.frame);
        } catch (error) {
          this.fail(`painter ${order}`, error);
        }
      }
    }
    this.scheduleNext(facts, now);
  }

  private shouldPaint(facts: TickFacts<F>, now: number, force: boolean): boolean {
    if (force) return true;
    const changed = facts.key !== this.lastKey;
    if (facts.covered) {
      // Covered, the map is not painted more often than it would be in full view.
      if (now - this.lastPainted < Math.max(COVERED_MIN_MS, facts.restFrameMs ?? 0)) return false;
      return !facts.still || changed;
    }
    if (facts.still && facts.rest) return changed;
    return true;
  }

  // `began` is when this tick started: the rest rate counts from tick to tick.
  private scheduleNext(facts: TickFacts<F> | null, began: number): void {
    if (this.host.hidden()) return;
    if (facts?.resting) this.scheduleTimer(RESTING_MS);
    else if (facts?.still && facts.rest) this.scheduleTimer(STILL_MS);
    // A timer, not display frames: nothing runs at all between two painted frames.
    else if (facts?.rest && !facts.covered) {
      const period = facts.restFrameMs ?? REST_FRAME_MS;
      this.scheduleTimer(Math.max(0, period - (this.host.now() - began)));
    }
    else this.scheduleFrame();
  }
}

// Covered: at rest on another screen, from 220 ms after the switch (at once under reduced motion),
// so the home view can still finish drawing what the switch left half done.
export function homeCovered(p: {
  rest: boolean;
  home: boolean;
  reduced: boolean;
  // Milliseconds since the screen last changed.
  sinceSwitch: number;
}): boolean {
  return p.rest && !p.home && (p.reduced || p.sinceSwitch >= 220);
}

// The page's own restart triggers: the page shown again and the window focused.
export function bindRestartTriggers(loop: { requestFrames(force?: boolean): void }, win: Window): () => void {
  const onVisible = () => {
    if (!win.document.hidden) loop.requestFrames();
  };
  const onFocus = () => loop.requestFrames();
  win.document.addEventListener('visibilitychange', onVisible);
  win.addEventListener('focus', onFocus);
  return () => {
    win.document.removeEventListener('visibilitychange', onVisible);
    win.removeEventListener('focus', onFocus);
  };
}

// `hidden`: whether nobody can see the page (by default the document's own word).
export function browserLoopHost(win: Window, hidden: () => boolean = () => win.document.hidden): LoopHost {
  return {
    now: () => win.performance.now(),
    requestFrame: (cb) => win.requestAnimationFrame(() => cb()),
    cancelFrame: (id) => win.cancelAnimationFrame(id),
    setTimer: (cb, ms) => win.setTimeout(cb, ms),
    clearTimer: (id) => win.clearTimeout(id),
    hidden,
    report: (message, error) => console.error(message, error),
  };
}
