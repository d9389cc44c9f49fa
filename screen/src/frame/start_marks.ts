// Marks on the page's performance timeline at the steps of its start (the script running, the
// first snapshot taken, the first frame and the home view painted, and the home at rest after its
// entry, when Play can be pressed). They cost one timeline entry
// each and are read only by whoever asks the timeline for them: the start-up bench does, through
// the launcher.

export const START_MARK_PREFIX = 'kovra:';

export type StartMark = 'script' | 'mounted' | 'first-frame' | 'snapshot' | 'home' | 'play';

export function startMark(name: StartMark, perf: Pick<Performance, 'mark'> | undefined = globalThis.performance): void {
  try {
    perf?.mark(START_MARK_PREFIX + name);
  } catch {
    // A timeline that refuses a mark loses the mark and nothing else.
  }
}

// Marks once the frame that the document shows now has been painted: a display frame's callback
// runs before that frame paints, and a task it queues runs after.
export function markWhenPainted(name: StartMark, win: Window = window): void {
  try {
    win.requestAnimationFrame(() => win.setTimeout(() => startMark(name, win.performance), 0));
  } catch {
    startMark(name, win.performance);
  }
}
