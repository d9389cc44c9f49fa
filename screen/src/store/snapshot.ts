// The snapshot as the launcher pushes it: the fields the page reads, enum values in capitals,
// absent values as null. Records shared with the sentence builders come from the texts.

import type {
  ConfigError,
  DocumentError,
  Finding,
  ModFault,
  ModsJob,
  Played,
  Problem,
  Weather,
} from '../texts';
import type { Language } from '../texts';

export type ReadinessState =
  | 'BOOTING'
  | 'CONFIG_ERROR'
  | 'STEAM_NOT_FOUND'
  | 'DAYZ_NOT_FOUND'
  | 'STEAM_NOT_RUNNING'
  | 'STEAM_LOGIN_REQUIRED'
  | 'DAYZ_UPDATE_REQUIRED'
  | 'BATTLEYE_MISSING'
  | 'SYSTEM_SETUP_REQUIRED'
  | 'LAUNCHER_UPDATE_REQUIRED'
  | 'PASSPORT_INVALID'
  | 'SERVER_UNAVAILABLE'
  | 'GAME_VERSION_MISMATCH'
  | 'SERVER_UPDATING'
  | 'MODS_NOT_READY'
  | 'LAUNCHING'
  | 'RUNNING'
  | 'READY';

export type VpnBypass = 'PAST' | 'NOT_NEEDED' | 'BLOCKED' | 'NO_DIRECT_PATH' | 'DECLINED' | 'FAILED';

export interface LauncherState {
  version: string | null;
  diagnostics: boolean;
  self_update: boolean;
  update: string | null;
  checked: boolean;
  check_failed: boolean;
  checking: boolean;
  checked_at: number | null;
  installing: boolean;
  install_failed: boolean;
  required: string | null;
  ru_relay_available: boolean;
  battleye_relay_supported: boolean;
  battleye_relay_active: boolean;
  battleye_relay_managed: boolean;
  vpn_bypass_supported: boolean;
  vpn_bypass: VpnBypass | null;
  // Where the details of a failure are while the launcher's log cannot be written.
  log_elsewhere: string | null;
  log_lost: boolean;
}

export interface Settings {
  language: Language | null;
  server_id: string;
  profile_name: string | null;
  auto_update?: boolean;
  steam_restart_auto?: boolean;
  auto_download_mods?: boolean;
  mods_consent?: boolean;
  ru_relay?: boolean;
  vpn_bypass?: boolean;
}

export interface ServerEntry {
  id: string;
  name: string;
}

export type ModState =
  | 'READY'
  | 'MISSING'
  | 'DOWNLOADING'
  | 'UPDATE_PENDING'
  | 'SERVER_UPDATING'
  | 'SERVER_REJECTED'
  | 'MISMATCH'
  | 'UNKNOWN';

export interface ModEntry {
  id: string;
  name: string;
  state: ModState;
  local: string | null;
  server: string | null;
  workshop: string | null;
}

export interface WorldTime {
  minute: number;
  day_speed_x10: number;
  night_speed_x10: number;
}

export interface A2sInfo {
  name: string;
  map: string;
  players: number;
  max_players: number;
  ping_ms: number;
  version: string;
  world_time: WorldTime | null;
}

export type PassportState =
  | { kind: 'NONE' }
  | { kind: 'ACCEPTED'; revision: number; build: string; outdated: boolean }
  | { kind: 'REJECTED'; error: DocumentError };

export interface Readiness {
  server_id: string;
  state: ReadinessState;
  notice: Problem;
  mods: ModEntry[];
  server: A2sInfo | null;
  mods_incomplete: boolean;
  client_version: string | null;
  version_unchecked: boolean;
  steam_login_unchecked: boolean;
  passport: PassportState;
}

// Where the current sign-in attempt stands (the first three), or how the last one ended.
export type SignInPhase = 'OPENING' | 'BROWSER' | 'BY_HAND' | 'EXPIRED' | 'ENDED';

export interface SignIn {
  available: boolean;
  state: 'SIGNED_IN' | 'SIGNED_OUT';
  problem: 'DENIED' | 'FAILED' | null;
  // The number of the current or last attempt since the launcher started; 0 before the first.
  attempt: number;
  phase: SignInPhase | null;
}

export interface SteamAccount {
  id: string;
  name: string | null;
  avatar: string | null;
  verified: boolean;
}

export interface Staff {
  superadmin: boolean;
  categories: string[];
  actions: unknown[];
}

export interface LocalText {
  title: string;
  summary: string;
  fallback: boolean;
}

export interface NewsPost extends Record<Language, LocalText> {
  id: string;
  source: 'SITE' | 'STEAM';
  date: number;
  cover: string | null;
  unread: boolean;
}

export interface FeedState {
  loaded: boolean;
  outdated: boolean;
  problem: string | null;
}

export interface NewsState {
  posts: NewsPost[];
  site: FeedState;
  steam: FeedState;
  loading: boolean;
}

export interface ModCheck {
  id: string;
  phase: 'CHECKING' | 'REDOWNLOADING' | 'DONE';
  faults: ModFault[];
}

export interface Checkup {
  phase: 'RUNNING' | 'DONE';
  findings: Finding[];
  link: { sent: number; lost: number; ping_ms: number | null } | null;
  vpn_checked: boolean;
}

export interface LinkSummary {
  from: number;
  to: number;
  stalls: number;
  longest_stall: number;
  rx_bad: number;
  switches: number;
}

export interface Snapshot {
  seq: number;
  launcher: LauncherState | null;
  settings: Settings | null;
  config_error: ConfigError | null;
  catalog_problem?: DocumentError | null;
  catalog_outdated?: boolean;
  catalog_newer_format?: boolean;
  servers: ServerEntry[];
  readiness: Readiness | null;
  launch_problem: Problem | null;
  game_running: boolean;
  resting: boolean;
  launching: boolean;
  steam_restart_warning: boolean;
  steam_restarting: boolean;
  mods_job: ModsJob | null;
  mod_check: ModCheck | null;
  checkup: Checkup | null;
  last_link: LinkSummary | null;
  steam_account: SteamAccount | null;
  sign_in: SignIn | null;
  news: NewsState | null;
  played: Played | null;
  staff: Staff | null;
  weather: Weather | null;
  queue: number | null;
  next_restart_at: number | null;
}
