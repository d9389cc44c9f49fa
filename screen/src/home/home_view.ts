// The home view's record: can the game start now, and if not, why not and what fixes it. Derived
// by pure rules from the launcher store's values and the present time, once per frame.

import {
  TEXTS,
  modsJobLine,
  noticeText,
  type ConfigError,
  type Language,
  type ModsBy,
  type ModsJob,
  type Played,
  type Problem,
  type Weather,
} from '../texts';

import type { Tone } from '../frame/screen_state.svelte';
import type { DisplayMode } from '../map/home_frame';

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
  modsPercent: number | null;
  restartOffer: boolean;
  restartIn: number | null;
  copied: Copied;
  // Unix milliseconds.
  now: number;
}

const MODS_UNREADY = new Set(['MISSING', 'DOWNLOADING', 'UPDATE_PENDING', 'UNKNOWN', 'MISMATCH']);
const MODS_NOTICES = new Set([
  'MODS_MISSING',
  'MODS_DOWNLOADING',
  'MODS_UPDATE_PENDING',
  'MODS_UNKNOWN',
  'MODS_MISMATCH',
]);
const DIAGNOSED_LAUNCH_FAILURES = new Set([
  'LAUNCH_TIMED_OUT',
  'BATTLEYE_FAILED',
  'GAME_EXITED_EARLY',
  'GAME_CRASHED',
]);
// Seconds before a restart from which the reason line announces it.
const RESTART_BAND = 900;

export const CLIPBOARD_UNAVAILABLE: Readonly<Record<Language, string>> = {
  ru: 'Буфер обмена недоступен',
  en: 'The clipboard is unavailable',
  uk: 'Буфер обміну недоступний',
  pl: 'Schowek jest niedostępny',
  cs: 'Schránka není dostupná',
  de: 'Zwischenablage nicht verfügbar',
};

function row(tone: Tone, text: string): Row {
  return { tone, text };
}

export function deriveHomeView(input: HomeInputs): HomeView {
  const t = TEXTS[input.lang];
  const S = input.snapshot;
  const R = input.ready;
  const J = input.modsJob;
  const time = { nowSeconds: input.now / 1000 };

  const boot = S === null || R.state === 'BOOTING';
  const configError = S?.config_error ?? null;
  const launcherOld = R.state === 'LAUNCHER_UPDATE_REQUIRED';
  const launchProblem = S?.launch_problem ?? null;
  const restarting = S?.steam_restarting ?? false;
  const warning = S?.steam_restart_warning ?? false;
  const installing = S?.launcher?.installing ?? false;
  const serverCount = S?.servers.length ?? 0;
  const modsNotice = MODS_NOTICES.has(R.notice.code);

  const noServer = !boot && (configError !== null || R.server_id === '');
  const answered = !boot && R.server !== null;
  const silent = !boot && !noServer && R.server === null && R.state === 'SERVER_UNAVAILABLE';
  const modsAction =
    !boot &&
    J.supported &&
    !R.mods_incomplete &&
    modsNotice &&
    !restarting &&
    !warning &&
    !installing;
  const unreadyCount = R.mods.filter((m) => MODS_UNREADY.has(m.state)).length;
  const someMissing = R.mods.some((m) => m.state === 'MISSING');

  let playLabel: string | null = null;
  if (modsAction) {
    if (J.running) playLabel = t.play.modsProgress(input.modsPercent);
    else playLabel = someMissing ? t.play.installMods : t.play.updateMods;
  }

  const notice = (problem: Problem) => noticeText(input.lang, problem, input.serverName, time);

  function modsReason(): string | null {
    if (J.steam_starting && J.items.length === 0) return t.modsJob.steamStarting;
    if (modsAction && input.restartOffer && !J.problem) return t.steamRestart.offer;
    if (modsAction && !J.running && !J.problem) return t.modsJob.need(unreadyCount);
    return modsJobLine(input.lang, J, unreadyCount, input.modsBy);
  }

  function reason(): string {
    if (input.error !== null) return input.error;
    if (installing) return notice({ code: 'LAUNCHER_UPDATING' });
    if (restarting) return t.steamRestart.restarting;
    if (warning) {
      return input.restartIn === null ? t.steamRestart.warning : t.steamRestart.warningIn(input.restartIn);
    }
    if (launchProblem) return notice(launchProblem);
    if (configError && !launcherOld) return notice({ code: 'CONFIG', error: configError });
    if (!boot && R.state !== 'READY') {
      return (modsNotice ? modsReason() : null) ?? notice(R.notice);
    }
    const restartAt = S?.next_restart_at ?? null;
    if (!boot && R.state === 'READY' && !installing && restartAt !== null) {
      const left = restartAt - input.now / 1000;
      if (left > 0 && left < RESTART_BAND) return t.band.restartSoon(Math.floor(left / 60));
    }
    return '';
  }

  function noticeFix(): FixOffer | null {
    const offer = (label: string, cmd: FixCommand, quiet = false): FixOffer => ({ label, cmd, quiet });
    if (launcherOld) {
      const l = S?.launcher;
      return l && l.self_update && l.update !== null && !l.installing
        ? offer(t.fix.updateLauncher, 'installUpdate')
        : null;
    }
    if (configError) return null;
    switch (R.notice.code) {
      case 'STEAM_NOT_RUNNING':
        return offer(t.fix.startSteam, 'startSteam');
      case 'STEAM_SIGNED_OUT':
        return offer(t.fix.openSteam, 'startSteam');
      case 'DAYZ_UPDATE_QUEUED':
      case 'DAYZ_UPDATE_PAUSED':
      case 'DAYZ_DOWNLOADING':
      case 'DAYZ_APPLYING':
      case 'DAYZ_STATE_UNKNOWN':
      case 'GAME_VERSION_MISMATCH':
        return offer(t.fix.openDownloads, 'openDownloads');
      case 'DAYZ_FILES_BROKEN':
      case 'BATTLEYE_MISSING':
        return offer(t.fix.validateGame, 'validateGame');
      case 'MODS_UPDATE_PENDING':
        return !J.supported || input.restartOffer ? offer(t.fix.restartSteam, 'restartSteam') : null;
      case 'MODS_UNKNOWN':
      case 'MODS_MISMATCH':
        return J.supported ? null : offer(t.fix.restartSteam, 'restartSteam');
      case 'MODS_MISSING':
      case 'MODS_DOWNLOADING':
        return J.supported ? null : offer(t.fix.openMods, 'openMods');
      case 'MOD_LIST_INCOMPLETE':
        return offer(t.fix.openMods, 'openMods');
      case 'SERVER_UNAVAILABLE':
      case 'SERVER_UNREACHABLE':
        return offer(t.fix.copyDiagnostics, 'copyDiagnostics', true);
      default:
        return null;
    }
  }

  function fixOffer(why: string): FixOffer | null {
    if (why === '' || restarting) return null;
    let fix: FixOffer | null;
    if (warning) fix = { label: t.fix.keepSteam, cmd: 'keepSteam', quiet: true };
    else if (launchProblem?.code === 'ANTIVIRUS_BLOCKED')
      fix = { label: t.fix.howToAllow, cmd: 'openSupport', quiet: true };
    else if (launchProblem) fix = { label: t.fix.copyDiagnostics, cmd: 'copyDiagnostics', quiet: true };
    else fix = noticeFix();
    if (fix && fix.cmd === 'copyDiagnostics' && input.copied !== null) {
      const label =
        input.copied === 'copied' ? t.settingsPage.copied : CLIPBOARD_UNAVAILABLE[input.lang];
      fix = { ...fix, label };
    }
    return fix;
  }

  const why = reason();
  const diagnose =
    why !== '' &&
    (S?.launcher?.diagnostics ?? false) &&
    ((launchProblem !== null && DIAGNOSED_LAUNCH_FAILURES.has(launchProblem.code)) ||
      (R.state === 'SERVER_UNAVAILABLE' && R.notice.code !== 'SERVER_CLOSED') ||
      R.notice.code === 'SERVER_UNREACHABLE');

  let play: PlayState = 'play';
  if (boot) play = 'booting';
  else if (R.state === 'LAUNCHING') play = 'launching';
  else if (R.state === 'RUNNING') play = 'running';
  else if (R.state === 'GAME_VERSION_MISMATCH' || R.state === 'DAYZ_UPDATE_REQUIRED') play = 'update';

  let name: HomeView['name'] = null;
  if (S !== null && !boot && serverCount === 0) name = 'none';
  else if (serverCount > 1) name = 'change';

  return {
    boot,
    play,
    on: !boot && R.state === 'READY' && !installing,
    modsAction,
    playLabel,
    dayz: dayzCell(input.lang, boot, R),
    mods: modsCell(input.lang, boot, R, input.modsReady),
    server: serverCell(input.lang, boot, noServer, R),
    why,
    fix: fixOffer(why),
    diagnose,
    answered,
    silent,
    noServer,
    busy: restarting,
    name,
  };
}

function dayzCell(lang: Language, boot: boolean, R: HomeReadiness): Row {
  const d = TEXTS[lang].dayz;
  if (boot) return row('busy', d.checking);
  const fine = (): Row => {
    if (R.steam_login_unchecked) return row('ok', d.loginUnchecked);
    if (R.version_unchecked) return row('ok', d.readyUnchecked);
    return row('ok', d.ready);
  };
  switch (R.state) {
    case 'BOOTING':
      return row('busy', d.checking);
    case 'CONFIG_ERROR':
    case 'LAUNCHER_UPDATE_REQUIRED':
      return R.server_id === '' ? row('wait', d.none) : fine();
    case 'STEAM_NOT_FOUND':
      return row('bad', d.steamNotFound);
    case 'STEAM_NOT_RUNNING':
      return row('wait', d.steamNotRunning);
    case 'STEAM_LOGIN_REQUIRED':
      return row('wait', d.steamLogin);
    case 'BATTLEYE_MISSING':
      return row('bad', d.battleye);
    case 'DAYZ_NOT_FOUND':
      return row('bad', d.notInstalled);
    case 'DAYZ_UPDATE_REQUIRED':
      switch (R.notice.code) {
        case 'DAYZ_UPDATE_QUEUED':
          return row('wait', d.queued);
        case 'DAYZ_UPDATE_PAUSED':
          return row('wait', d.paused);
        case 'DAYZ_VALIDATING':
          return row('busy', d.validating);
        case 'DAYZ_FILES_BROKEN':
          return row('bad', d.broken);
        case 'DAYZ_STATE_UNKNOWN':
          return row('bad', d.stateUnknown);
        default:
          return row('busy', d.updating);
      }
    case 'GAME_VERSION_MISMATCH':
      return row('busy', d.versionMismatch);
    case 'SYSTEM_SETUP_REQUIRED':
      return row('bad', d.setup);
    default:
      return fine();
  }
}

function modsCell(lang: Language, boot: boolean, R: HomeReadiness, ready: number): Row {
  const t = TEXTS[lang];
  if (boot || R.state === 'BOOTING') return row('busy', t.dayz.checking);
  const m = R.mods.length;
  if (R.server === null && m === 0) return row('wait', t.modsRow.noData);
  if (R.mods_incomplete) return row('bad', t.modsRow.incomplete);
  if (ready < m) {
    const downloading = R.mods.some((mod) => mod.state === 'DOWNLOADING');
    return row(downloading ? 'busy' : 'wait', t.modsRow.some(ready, m));
  }
  if (m === 0) return row('ok', t.modsRow.none);
  return row('ok', t.modsRow.all(m));
}

function serverCell(lang: Language, boot: boolean, noServer: boolean, R: HomeReadiness): Row {
  const t = TEXTS[lang];
  const s = t.serverRow;
  if (boot) return row('busy', s.checking);
  if (noServer) return row('wait', t.dayz.none);
  if (R.notice.code === 'SERVER_CLOSED') {
    const soon = R.notice.reason === 'RESTART' || R.notice.reason === 'STARTING';
    return soon ? row('busy', s.restarting) : row('bad', s.closed);
  }
  if (R.server !== null && R.state === 'SERVER_UPDATING') return row('busy', s.updating);
  if (R.server !== null) return row('ok', s.online);
  if (R.state === 'SERVER_UNAVAILABLE') return row('bad', s.offline);
  return row('busy', s.checking);
}

export function displayMode(view: HomeView): DisplayMode {
  if (view.boot) return 'boot';
  if (view.busy) return 'busy';
  if (view.play === 'launching' || view.play === 'running') return view.play;
  if (view.on) return 'ready';
  if (view.silent) return 'silent';
  return 'blocked';
}
