// The home view's record, what it is derived from and the rows of its status cells.

import type { ConfigError, Language, ModsBy, ModsJob, Played, Problem, Weather } from '../texts';
import type { Tone } from '../frame/screen_state.svelte';

export type { Tone };

export interface Row {
  tone: Tone;
  text: string;
}

export type FixCommand =
  | 'installUpdate'
  | 'startSteam'
  | 'openDownloads'
  | 'validateGame'
  | 'restartSteam'
  | 'keepSteam'
  | 'copyDiagnostics'
  | 'openMods'
  | 'openSupport';

export interface FixOffer {
  label: string;
  cmd: FixCommand;
  quiet: boolean;
}

export type PlayState = 'booting' | 'launching' | 'running' | 'update' | 'play';

export interface HomeView {
  boot: boolean;
  play: PlayState;
  on: boolean;
  modsAction: boolean;
  playLabel: string | null;
  dayz: Row;
  mods: Row;
  server: Row;
  why: string;
  // The address at the end of the reason line for the player to open by hand (and copy), or null.
  byHand: string | null;
  fix: FixOffer | null;
  diagnose: boolean;
  answered: boolean;
  silent: boolean;
  noServer: boolean;
  busy: boolean;
  name: 'none' | 'change' | null;
}

export type Copied = 'copied' | 'failed' | null;

// What the derivation reads of the snapshot; the store's records carry more.
export interface HomeAnswer {
  players: number;
  max_players: number;
  ping_ms: number;
}

export interface HomeReadiness {
  server_id: string;
  state: string;
  notice: Problem;
  mods: readonly { state: string }[];
  server: HomeAnswer | null;
  mods_incomplete: boolean;
  version_unchecked: boolean;
  steam_login_unchecked: boolean;
}

export interface HomeSnapshot {
  launcher: { diagnostics: boolean; self_update: boolean; update: string | null; installing: boolean } | null;
  config_error: ConfigError | null;
  servers: readonly { id: string }[];
  launch_problem: Problem | null;
  steam_restart_warning: boolean;
  steam_restarting: boolean;
  weather: Weather | null;
  played: Played | null;
  queue: number | null;
  next_restart_at: number | null;
}

export interface HomeInputs {
  lang: Language;
  snapshot: HomeSnapshot | null;
  ready: HomeReadiness;
  // The selected server's name, or the empty text.
  serverName: string;
  modsReady: number;
  modsBy: ModsBy;
  modsJob: ModsJob;
  // The held error's text, or null.
  error: string | null;
  // The address at the end of the held error's text that the player is to open by hand, or null.
  byHand: string | null;
  modsPercent: number | null;
  restartOffer: boolean;
  restartIn: number | null;
  copied: Copied;
  // Unix milliseconds.
  now: number;
}
