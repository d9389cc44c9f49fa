// The home as the map's painters see it: the facts of each frame, and the loop, the entry and the
// painter slots the moving pieces over the map plug into.

import type { Entry } from './entry';
import type { FrameLoop, Painter } from './frame_loop';
import type { DayPhase, Turn } from './world_clock';

export type DisplayMode = 'boot' | 'busy' | 'launching' | 'running' | 'ready' | 'silent' | 'blocked';

export interface FrameFacts {
  r: number;
  t: number;
  mode: DisplayMode;
  after: boolean;
  answered: boolean;
  silent: boolean;
  noServer: boolean;
  modsAction: boolean;
  answers: number;
  answerT: number | null;
  pollAge: number;
  tryAge: number;
  ping: number | null;
  minute: number;
  phase: DayPhase;
  turn: Turn | null;
  reduced: boolean;
  copied: boolean;
}

// What the painters receive on every painted frame.
export interface HomeFrame {
  t: number;
  s: FrameFacts;
  rest: boolean;
  lang: string;
  covered: boolean;
  layoutSeq: number;
}

export interface FrameHost {
  entry: Entry;
  track: { callsign: string };
  loop: FrameLoop<HomeFrame>;
  addFramePainter(order: number, painter: Painter<HomeFrame>): () => void;
  // Runs on every tick after the home update, painted or not.
  addFrameStep(step: (frame: HomeFrame) => void): void;
  requestFrames(force?: boolean): void;
}
