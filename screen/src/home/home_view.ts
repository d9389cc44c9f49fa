// The home view's record: can the game start now, and if not, why not and what fixes it. Derived
// by pure rules from the launcher store's values and the present time, once per frame.

import {
  TEXTS,
  modsJobLine,
  noticeText,
  type ConfigError,
  type Language,
  type ModsJob,
  type Problem,
  type Texts,
} from '../texts';
import type { DisplayMode } from '../map/home_frame';
import { dayzCell, modsCell, serverCell } from './home_cells';
import type {
  FixCommand,
  FixOffer,
  HomeInputs,
  HomeReadiness,
  HomeSnapshot,
  HomeView,
  PlayState,
} from './home_record';

export type * from './home_record';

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

// What the rules of every part of the view read: the snapshot (S), the selected server's readiness
// (R) and the mods job (J), and the facts the parts share.
interface Situation {
  t: Texts;
  S: HomeSnapshot | null;
  R: HomeReadiness;
  J: ModsJob;
  boot: boolean;
  configError: ConfigError | null;
  launcherOld: boolean;
  launchProblem: Problem | null;
  restarting: boolean;
  warning: boolean;
  installing: boolean;
  modsNotice: boolean;
  noServer: boolean;
  modsAction: boolean;
  unreadyCount: number;
}

function situation(input: HomeInputs): Situation {
  const S = input.snapshot;
  const R = input.ready;
  const J = input.modsJob;
  const boot = S === null || R.state === 'BOOTING';
  const configError = S?.config_error ?? null;
  const restarting = S?.steam_restarting ?? false;
  const warning = S?.steam_restart_warning ?? false;
  const installing = S?.launcher?.installing ?? false;
  const modsNotice = MODS_NOTICES.has(R.notice.code);
  return {
    t: TEXTS[input.lang],
    S,
    R,
    J,
    boot,
    configError,
    launcherOld: R.state === 'LAUNCHER_UPDATE_REQUIRED',
    launchProblem: S?.launch_problem ?? null,
    restarting,
    warning,
    installing,
    modsNotice,
    noServer: !boot && (configError !== null || R.server_id === ''),
    modsAction:
      !boot && J.supported && !R.mods_incomplete && modsNotice && !restarting && !warning && !installing,
    unreadyCount: R.mods.filter((m) => MODS_UNREADY.has(m.state)).length,
  };
}

export function deriveHomeView(input: HomeInputs): HomeView {
  const s = situation(input);
  const { R, boot, noServer } = s;
  const why = reasonLine(input, s);
  return {
    boot,
    play: playState(s),
    on: !boot && R.state === 'READY' && !s.installing,
    modsAction: s.modsAction,
    playLabel: playLabel(input, s),
    dayz: dayzCell(input.lang, boot, R),
    mods: modsCell(input.lang, boot, R, input.modsReady),
    server: serverCell(input.lang, boot, noServer, R),
    why,
    byHand: byHandAddress(input, why),
    fix: fixOffer(input, s, why),
    diagnose: diagnoseButton(s, why),
    answered: !boot && R.server !== null,
    silent: !boot && !noServer && R.server === null && R.state === 'SERVER_UNAVAILABLE',
    noServer,
    busy: s.restarting,
    name: serverListHint(s),
  };
}

// The address the reason line ends with when it shows the held error that carries one.
function byHandAddress(input: HomeInputs, why: string): string | null {
  const address = input.byHand;
  if (address === null || address === '' || why !== input.error || !why.endsWith(address)) return null;
  return address;
}

// The play button's label while it fetches the mods.
function playLabel(input: HomeInputs, s: Situation): string | null {
  if (!s.modsAction) return null;
  if (s.J.running) return s.t.play.modsProgress(input.modsPercent);
  return s.R.mods.some((m) => m.state === 'MISSING') ? s.t.play.installMods : s.t.play.updateMods;
}

function noticeLine(input: HomeInputs, problem: Problem): string {
  return noticeText(input.lang, problem, input.serverName, { nowSeconds: input.now / 1000 });
}

function reasonLine(input: HomeInputs, s: Situation): string {
  const { t, S, R, boot, configError, launchProblem, installing } = s;
  if (input.error !== null) return input.error;
  if (installing) return noticeLine(input, { code: 'LAUNCHER_UPDATING' });
  if (s.restarting) return t.steamRestart.restarting;
  if (s.warning) {
    return input.restartIn === null ? t.steamRestart.warning : t.steamRestart.warningIn(input.restartIn);
  }
  if (launchProblem) return noticeLine(input, launchProblem);
  if (configError && !s.launcherOld) return noticeLine(input, { code: 'CONFIG', error: configError });
  if (!boot && R.state !== 'READY') {
    return (s.modsNotice ? modsReason(input, s) : null) ?? noticeLine(input, R.notice);
  }
  const restartAt = S?.next_restart_at ?? null;
  if (!boot && R.state === 'READY' && !installing && restartAt !== null) {
    const left = restartAt - input.now / 1000;
    if (left > 0 && left < RESTART_BAND) return t.band.restartSoon(Math.floor(left / 60));
  }
  return '';
}

// The reason line while the selected server's mods are not ready.
function modsReason(input: HomeInputs, s: Situation): string | null {
  const { t, J, modsAction } = s;
  if (J.steam_starting && J.items.length === 0) return t.modsJob.steamStarting;
  if (modsAction && input.restartOffer && !J.problem) return t.steamRestart.offer;
  if (modsAction && !J.running && !J.problem) return t.modsJob.need(s.unreadyCount);
  return modsJobLine(input.lang, J, s.unreadyCount, input.modsBy);
}

function offer(label: string, cmd: FixCommand, quiet = false): FixOffer {
  return { label, cmd, quiet };
}

function fixOffer(input: HomeInputs, s: Situation, why: string): FixOffer | null {
  if (why === '' || s.restarting) return null;
  const { t, launchProblem } = s;
  let fix: FixOffer | null;
  if (s.warning) fix = offer(t.fix.keepSteam, 'keepSteam', true);
  else if (launchProblem?.code === 'ANTIVIRUS_BLOCKED') fix = offer(t.fix.howToAllow, 'openSupport', true);
  else if (launchProblem) fix = offer(t.fix.copyDiagnostics, 'copyDiagnostics', true);
  else fix = noticeFix(input, s);
  if (fix && fix.cmd === 'copyDiagnostics' && input.copied !== null) {
    const label = input.copied === 'copied' ? t.settingsPage.copied : CLIPBOARD_UNAVAILABLE[input.lang];
    fix = { ...fix, label };
  }
  return fix;
}

// The fix the readiness notice offers.
function noticeFix(input: HomeInputs, s: Situation): FixOffer | null {
  const { t, J } = s;
  if (s.launcherOld) {
    const l = s.S?.launcher;
    return l && l.self_update && l.update !== null && !l.installing
      ? offer(t.fix.updateLauncher, 'installUpdate')
      : null;
  }
  if (s.configError) return null;
  switch (s.R.notice.code) {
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

function diagnoseButton(s: Situation, why: string): boolean {
  const { R, launchProblem } = s;
  return (
    why !== '' &&
    (s.S?.launcher?.diagnostics ?? false) &&
    ((launchProblem !== null && DIAGNOSED_LAUNCH_FAILURES.has(launchProblem.code)) ||
      (R.state === 'SERVER_UNAVAILABLE' && R.notice.code !== 'SERVER_CLOSED') ||
      R.notice.code === 'SERVER_UNREACHABLE')
  );
}

function playState(s: Situation): PlayState {
  if (s.boot) return 'booting';
  switch (s.R.state) {
    case 'LAUNCHING':
      return 'launching';
    case 'RUNNING':
      return 'running';
    case 'GAME_VERSION_MISMATCH':
    case 'DAYZ_UPDATE_REQUIRED':
      return 'update';
    default:
      return 'play';
  }
}

// No servers at all, or more than one to change between.
function serverListHint(s: Situation): HomeView['name'] {
  const serverCount = s.S?.servers.length ?? 0;
  if (s.S !== null && !s.boot && serverCount === 0) return 'none';
  if (serverCount > 1) return 'change';
  return null;
}

export function displayMode(view: HomeView): DisplayMode {
  if (view.boot) return 'boot';
  if (view.busy) return 'busy';
  if (view.play === 'launching' || view.play === 'running') return view.play;
  if (view.on) return 'ready';
  if (view.silent) return 'silent';
  return 'blocked';
}
