// What the home update writes into the page's screen state each frame: the flags the home elements
// draw from and their display texts.

import {
  HOME_TEXTS,
  TEXTS,
  formatClockTime,
  playedSummary,
  type Language,
} from '../texts';
import { clockMinute, dayPhase, formatGameDuration, nextTurn, type WorldClock } from '../map/world_clock';
import type { DisplayMode } from '../map/home_frame';
import type { FixCommand, HomeAnswer, HomeSnapshot, HomeView, Tone } from './home_view';

export interface Tones {
  dayz: Tone;
  mods: Tone;
  server: Tone;
}

export interface HomeFlags {
  mode: DisplayMode;
  playOn: boolean;
  modsAction: boolean;
  launched: boolean;
  tones: Tones;
  fix: { cmd: FixCommand; quiet: boolean } | null;
  diagnose: boolean;
  callsign: string;
}

export function homeFlags(view: HomeView, mode: DisplayMode, profileName: string | null): HomeFlags {
  let fix: HomeFlags['fix'] = null;
  if (mode === 'busy') fix = { cmd: 'restartSteam', quiet: false };
  else if (view.fix) fix = { cmd: view.fix.cmd, quiet: view.fix.quiet };
  return {
    mode,
    playOn: mode === 'ready',
    modsAction: view.modsAction,
    launched: mode === 'launching' || mode === 'running',
    tones: {
      dayz: view.dayz.tone,
      mods: mode === 'busy' ? 'busy' : view.mods.tone,
      server: view.server.tone,
    },
    fix,
    diagnose: view.diagnose && mode !== 'busy',
    callsign: profileName ?? '',
  };
}

// The default world minute (02:40) for a server that sends no world time.
export const DEFAULT_MINUTE = 160;

export interface TextInputs {
  lang: Language;
  view: HomeView;
  mode: DisplayMode;
  snapshot: HomeSnapshot | null;
  answer: HomeAnswer | null;
  clock: WorldClock | null;
  profileName: string | null;
  // Unix milliseconds; real seconds since the page's clock start, and when the server was first
  // seen silent on that clock.
  now: number;
  r: number;
  silentSince: number | null;
  timeZone?: string;
}

export type DisplayTexts = Record<string, string>;

const two = (n: number) => String(n).padStart(2, '0');
// The last second a date can hold; a later restart time cannot be written as a clock time.
const LAST_DATE_SECONDS = 8.64e12;

export function worldMinute(clock: WorldClock | null, now: number): number {
  return clock ? clockMinute(clock, now) : DEFAULT_MINUTE;
}

function phaseLine(input: TextInputs, o: boolean, w: number): string {
  const h = HOME_TEXTS[input.lang];
  if (input.view.silent) {
    const minutes = input.silentSince === null ? 0 : Math.floor((input.r - input.silentSince) / 60);
    return `${h.silent} · ${minutes < 1 ? '< 1' : minutes} ${h.min}`;
  }
  if (!o) return '';
  if (!input.clock) return h.noClock;
  let line = h.phase[dayPhase(w)];
  const turn = nextTurn(input.clock, w);
  if (turn) {
    const which = turn.kind === 'sunrise' ? h.sunrise : h.sunset;
    line += ` · ${which} ${formatGameDuration(turn.world)} ${h.world} · ${turn.real} ${h.real}`;
  }
  return line;
}

export function displayTexts(input: TextInputs): DisplayTexts {
  const { lang, view, mode, snapshot: S, answer: V, clock: C } = input;
  const t = TEXTS[lang];
  const h = HOME_TEXTS[lang];
  const o = view.answered && !view.silent;
  const nowSeconds = input.now / 1000;
  const w = worldMinute(C, input.now);

  let play = h.play;
  if (view.playLabel !== null) play = view.playLabel;
  else if (view.boot || mode === 'busy') play = h.booting;
  else if (view.play === 'update') play = h.update;
  else if (view.play === 'launching') play = h.launching;
  else if (view.play === 'running') play = h.running;

  let online = '—';
  if (o && V) {
    online = `${V.players} / ${V.max_players}`;
    if (S && S.queue !== null && S.queue > 0) online += ` · ${t.band.queued(S.queue)}`;
  }
  const restartAt = S?.next_restart_at ?? null;

  return {
    play,
    dayz: view.dayz.text,
    mods: view.mods.text,
    server: view.server.text,
    why: view.why,
    fix: mode === 'busy' ? h.fixes.restarting : (view.fix?.label ?? ''),
    online,
    ping: o && V ? `${V.ping_ms} ${h.ms}` : '—',
    name: view.name === 'none' ? h.noServers : '',
    'change-server': view.name === 'change' ? h.changeServer : '',
    clock: o && C ? `${two(Math.floor(w / 60))}:${two(Math.floor(w % 60))}` : '––:––',
    'clock-s': o && C ? two(Math.floor(w * 60) % 60) : '',
    phase: phaseLine(input, o, w),
    weather: o && S?.weather ? t.band.weather(S.weather) : '',
    restart:
      o && restartAt !== null && restartAt > nowSeconds && restartAt <= LAST_DATE_SECONDS
        ? t.band.restartAt(formatClockTime(lang, restartAt, input.timeZone))
        : '',
    stats: S?.played ? playedSummary(lang, S.played, input.timeZone, nowSeconds) : '',
    callsign: input.profileName ?? '',
    'nav-home': h.home,
    'nav-news': h.news,
    'nav-mods': h.modsNav,
    'nav-voice': h.voiceNav,
    'callsign-l': h.callsignL,
    steam: h.steam,
    'dayz-l': h.dayzL,
    'mods-l': h.modsL,
    'server-l': h.serverL,
    enter: h.enter,
    'online-l': h.online,
    'ping-l': h.ping,
    'foot-l': h.unofficial,
    'foot-r': h.test,
    skip: h.skip,
    lang: h.code,
  };
}

// A change of any of these moves the home blocks, so the layout is measured again.
export function measureKey(lang: Language, tx: DisplayTexts): string {
  return [lang, tx.dayz, tx.mods, tx.server, tx.ping, tx.online, tx.name].join('\u0000');
}

// The Server mark pulses during the first 0.4 s of every 3 s of silence.
export function tryOn(silentSince: number | null, r: number, motion: boolean): boolean {
  if (silentSince === null || !motion) return false;
  const age = r - silentSince;
  return age >= 0 && age % 3 < 0.4;
}
