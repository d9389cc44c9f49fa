// The page-wide reactive state: which screen is open, the language shown, the boot and motion
// flags, and the home view's display state that the home update writes on every frame.

import { detectLanguage, normalizeLanguage, type Language } from '../texts';
import type { Screen } from './query';

export type Tier = 'gpu' | 'soft' | 'none';
export type Tone = 'ok' | 'wait' | 'busy' | 'bad';
export type EntryMode = 'full' | 'short' | 'off';

export interface FixOffer {
  label: string;
  cmd: string;
  quiet: boolean;
}

export interface DroneWindow {
  shown: boolean;
  open: number;
  label: string;
  readout: string;
  lost: boolean;
  stamp: number;
  chase: number;
}

export interface SceneLine {
  a: number;
  d: string;
}

export interface LeaderLine extends SceneLine {
  lost: boolean;
}

export interface TargetSquare {
  x: number;
  y: number;
  w: number;
  h: number;
  stroke: number;
  fill: number;
}

export interface PlayFrame {
  show: boolean;
  col: string;
  dash: boolean;
  gr: number;
}

export interface ScreenStart {
  screen: Screen;
  // Showcase fixture name and case, for the inspection hooks.
  state: string;
  case: 'none' | 'fast';
  reduced: boolean;
  light: boolean;
  entryMode: EntryMode;
  tier?: Tier;
  renderer?: string;
  lang?: Language;
  innerWidth?: number;
  innerHeight?: number;
}

// The window's height in stage units (the stage is 1600 units wide).
export function stageHeight(innerWidth: number, innerHeight: number): number {
  return innerWidth > 0 ? (innerHeight * 1600) / innerWidth : 900;
}

// Fixed once at load: no entry under reduced motion or when the page opens on another screen;
// otherwise the stored choice, where an unknown one gives the short entry once one was seen.
export function entryModeAtLoad(
  reduced: boolean,
  screen: Screen,
  stored: string | null,
  seen: string | null,
): EntryMode {
  if (reduced || screen !== 'home') return 'off';
  if (stored === 'off') return 'off';
  if (stored === 'full') return 'full';
  return seen === '1' ? 'short' : 'full';
}

export class ScreenState {
  lang: Language = $state('en');
  screen: Screen = $state('home');
  tier: Tier = $state('none');
  renderer: string = $state('');
  state: string = $state('ready');
  case: 'none' | 'fast' = $state('fast');
  viewH: number = $state(900);
  t: number = $state(0);
  mode: string = $state('boot');
  rest: boolean = $state(false);
  entry: boolean = $state(true);
  ready: boolean = $state(false);
  tx: Record<string, string> = $state({});
  // The address at the end of the reason line (tx.why) to be opened by hand, or null.
  byHand: string | null = $state(null);
  tones: { dayz: Tone; mods: Tone; server: Tone } = $state({ dayz: 'ok', mods: 'wait', server: 'ok' });
  playOn: boolean = $state(false);
  modsAction: boolean = $state(false);
  launched: boolean = $state(false);
  fix: FixOffer | null = $state(null);
  diagnose: boolean = $state(false);
  tryOn: boolean = $state(false);
  callsign: string | null = $state(null);
  reduced: boolean = $state(false);
  light: boolean = $state(false);
  entryMode: EntryMode = $state('full');
  dwin: DroneWindow = $state({ shown: false, open: 0, label: '', readout: '', lost: false, stamp: 0, chase: 0 });
  tie: SceneLine = $state({ a: 0, d: '' });
  tie2: SceneLine = $state({ a: 0, d: '' });
  sq: TargetSquare = $state({ x: 0, y: 0, w: 0, h: 0, stroke: 0, fill: 0 });
  leader: LeaderLine = $state({ a: 0, d: '', lost: false });
  frame: PlayFrame = $state({ show: false, col: '', dash: false, gr: 0 });

  constructor(start: ScreenStart) {
    this.lang = start.lang ?? normalizeLanguage(detectLanguage());
    this.screen = start.screen;
    this.state = start.state;
    this.case = start.case;
    this.reduced = start.reduced;
    this.light = start.light;
    this.entryMode = start.entryMode;
    this.tier = start.tier ?? 'none';
    this.renderer = start.renderer ?? '';
    this.viewH = stageHeight(start.innerWidth ?? 0, start.innerHeight ?? 0);
  }
}
