// The home update, once per frame: derive the home view, follow the server's answers and silence,
// move the entry plan along, and write what the home elements draw from into the screen state.

import { normalizeLanguage } from '../texts';
import type { ScreenState } from '../frame/screen_state.svelte';
import type { LauncherStore } from '../store';
import { dayPhase, nextTurn } from '../map/world_clock';
import type { Entry } from '../map/entry';
import type { FrameFacts } from '../map/home_frame';
import { displayMode, deriveHomeView, type Copied, type HomeView } from './home_view';
import { displayTexts, homeFlags, measureKey, tryOn, worldMinute } from './home_screen';
import { homeInputsOf } from './home_source';
import { frameColour } from './frame_colour';

// Seconds between the selected server's answers.
export const ANSWER_CADENCE = 3;

// Kept between frames.
export class HomeTrack {
  last: HomeView | null = null;
  // Distinct answers seen since the server last stopped answering.
  answers = 0;
  // Real seconds (page clock) of the last answer, and of the first frame of the current silence.
  answerT: number | null = null;
  silentSince: number | null = null;
  copied: Copied = null;
  private counted: number | null = null;
  // Kept for the scene.
  players: number | null = null;
  maxPlayers: number | null = null;
  callsign = '';
  // The store's language as last copied to the screen: the screen follows its changes only, so a
  // language chosen in the title bar stays shown while the launcher takes it.
  storeLang: string | null = null;

  follow(view: HomeView, answeredAt: number, r: number): void {
    this.last = view;
    if (view.answered) {
      if (answeredAt !== this.counted) {
        this.counted = answeredAt;
        this.answers += 1;
        this.answerT = r;
      }
    } else {
      this.answers = 0;
    }
    if (view.silent) this.silentSince ??= r;
    else this.silentSince = null;
  }
}

export interface HomeUpdateInput {
  store: LauncherStore;
  screen: ScreenState;
  entry: Entry;
  track: HomeTrack;
  // Real seconds since the page's clock start; Unix milliseconds.
  r: number;
  now: number;
  // The page shows the home: its clock started.
  shown: boolean;
  timeZone?: string;
}

export interface HomeUpdateResult {
  facts: FrameFacts;
  // The layout needs measuring again.
  remeasure: boolean;
}

export function homeUpdate(input: HomeUpdateInput, lastMeasureKey: { key: string }): HomeUpdateResult {
  const { store, screen, entry, track, r, now, shown } = input;
  const view = deriveHomeView(homeInputsOf(store, now, track.copied));
  const mode = displayMode(view);
  const reduced = screen.reduced || screen.tier === 'none';
  const canPlay = entry.canPlay(screen.reduced, screen.tier);

  track.follow(view, store.answeredAt, r);
  const before = entry.time(r, canPlay);
  entry.follow(
    { r, t: before, answered: view.answered, silent: view.silent, noServer: view.noServer, shown },
    entry.playing(canPlay),
  );
  const t = entry.time(r, canPlay);
  const rest = entry.atRest(t);

  const answer = store.ready.server;
  track.players = answer?.players ?? null;
  track.maxPlayers = answer?.max_players ?? null;
  track.callsign = store.profileName ?? '';

  if (store.snapshot !== null && store.lang !== track.storeLang) {
    track.storeLang = store.lang;
    screen.lang = normalizeLanguage(store.lang);
  }
  const flags = homeFlags(view, mode, store.profileName);
  const tx = displayTexts({
    lang: screen.lang,
    view,
    mode,
    snapshot: store.snapshot,
    answer,
    clock: store.clock,
    profileName: store.profileName,
    now,
    r,
    silentSince: track.silentSince,
    timeZone: input.timeZone,
  });

  screen.mode = flags.mode;
  screen.playOn = flags.playOn;
  screen.modsAction = flags.modsAction;
  screen.launched = flags.launched;
  screen.tones = flags.tones;
  screen.fix = flags.fix ? { ...flags.fix, label: tx.fix ?? '' } : null;
  screen.diagnose = flags.diagnose;
  screen.callsign = flags.callsign;
  screen.tryOn = tryOn(track.silentSince, r, !reduced);
  screen.tx = tx;
  screen.byHand = view.byHand;
  screen.t = t;
  screen.rest = rest;
  screen.entry = !rest;
  // The scene's overlay lifts and times the frame; its colour and dash follow the home view.
  screen.frame = { ...screen.frame, show: screen.frame.show || rest, col: frameColour(flags.tones, mode), dash: view.silent };

  const key = measureKey(screen.lang, tx);
  const remeasure = key !== lastMeasureKey.key;
  lastMeasureKey.key = key;

  const minute = worldMinute(store.clock, now);
  const answered = view.answered;
  const answerT = answered ? track.answerT : null;
  return {
    remeasure,
    facts: {
      r,
      t,
      mode,
      after: rest,
      answered,
      silent: view.silent,
      noServer: view.noServer,
      modsAction: view.modsAction,
      answers: track.answers,
      answerT,
      pollAge: answerT === null ? Infinity : r - answerT,
      tryAge:
        view.silent && track.silentSince !== null ? (r - track.silentSince) % ANSWER_CADENCE : Infinity,
      ping: answer?.ping_ms ?? null,
      minute,
      phase: dayPhase(minute),
      turn: store.clock ? nextTurn(store.clock, minute) : null,
      reduced,
      copied: track.copied === 'copied',
    },
  };
}
