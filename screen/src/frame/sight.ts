// Whether anybody can see the page. The web view hides the document only while the window is
// minimised; unmapped, on another workspace or fully covered it keeps it "visible", so the
// launcher says so itself with the "window-visibility" event. Until it has spoken the window
// counts as seen, and the document alone decides.

import { shellBridge, shellInterface } from '../bridge/bridge';
import type { EventHandler } from '../bridge/page_interface';

export const VISIBILITY_EVENT = 'window-visibility';

export interface SightBridge {
  listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void>;
}

export type SightDocument = Pick<Document, 'hidden' | 'addEventListener' | 'removeEventListener'>;

// The event's payload is {"visible": boolean}; anything else is not the launcher's word.
export function windowVisible(payload: unknown): boolean | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const visible = (payload as { visible?: unknown }).visible;
  return typeof visible === 'boolean' ? visible : null;
}

export class PageSight {
  private windowSeen = true;
  private wasHidden = false;
  private readonly changes = new Set<(seen: boolean) => void>();
  private stops: (() => void)[] = [];

  constructor(
    private readonly doc: SightDocument | null,
    private readonly bridge: SightBridge | null,
  ) {}

  hidden(): boolean {
    return (this.doc?.hidden ?? false) || !this.windowSeen;
  }

  // Calls `changed` each time the page goes out of sight or comes back; the listeners on the
  // document and the launcher live while anybody follows.
  onChange(changed: (seen: boolean) => void): () => void {
    if (this.changes.size === 0) this.start();
    this.changes.add(changed);
    return () => {
      if (!this.changes.delete(changed)) return;
      if (this.changes.size === 0) this.stop();
    };
  }

  // Each time the page comes back into sight.
  onShown(shown: () => void): () => void {
    return this.onChange((seen) => {
      if (seen) shown();
    });
  }

  private start(): void {
    this.wasHidden = this.hidden();
    const doc = this.doc;
    if (doc) {
      const changed = () => this.check();
      doc.addEventListener('visibilitychange', changed);
      this.stops.push(() => doc.removeEventListener('visibilitychange', changed));
    }
    if (!this.bridge) return;
    let stopped = false;
    const handler: EventHandler<unknown> = (e) => {
      const visible = windowVisible(e.payload);
      if (visible === null || stopped) return;
      this.windowSeen = visible;
      this.check();
    };
    this.stops.push(() => {
      stopped = true;
    });
    let listening: Promise<() => void>;
    try {
      listening = this.bridge.listen(VISIBILITY_EVENT, handler);
    } catch {
      return;
    }
    // Without the launcher's word the document alone decides.
    listening
      .then((unlisten) => (stopped ? unlisten() : this.stops.push(unlisten)))
      .catch((e) => console.error(`window visibility: listening to "${VISIBILITY_EVENT}" failed`, e));
  }

  private stop(): void {
    for (const s of this.stops.splice(0)) s();
    // A later follower starts from the document alone until the launcher speaks again.
    this.windowSeen = true;
  }

  private check(): void {
    const hidden = this.hidden();
    if (hidden === this.wasHidden) return;
    this.wasHidden = hidden;
    for (const changed of [...this.changes]) changed(!hidden);
  }
}

// The page's one sight, shared by the store (which holds back its views while nobody looks) and
// the frame loop (which rests then). Outside the launcher the document alone decides.
export const pageSight = new PageSight(
  typeof document === 'undefined' ? null : document,
  shellInterface() ? shellBridge : null,
);
