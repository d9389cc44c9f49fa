// What the settings screen's rows say, derived from the snapshot: the readiness checks, the update
// card, the section hints, the checkup's fix buttons and link lines. Pure functions of plain input.

import type { Tone } from '../../frame/screen_state.svelte';
import type {
  Checkup,
  LauncherState,
  LinkSummary,
  Readiness,
  ReadinessState,
  SignIn,
  Staff,
  SteamAccount,
} from '../../store';
import {
  PAGE_TEXTS,
  TEXTS,
  fixPermissionHint,
  markNumbers,
  withDetailsPlace,
  type FixAction,
  type Language,
  type Segment,
} from '../../texts';
import type { Section } from './edits.svelte';

export interface CheckRow {
  key: 'steamClient' | 'dayzFolder' | 'battleye' | 'gameVersion' | 'mapCount';
  title: string;
  hint: string | null;
  value: string;
  tone: Tone;
}

const EARLY: ReadonlySet<ReadinessState> = new Set<ReadinessState>([
  'BOOTING',
  'CONFIG_ERROR',
  'RUNNING',
  'LAUNCHING',
  'STEAM_NOT_FOUND',
  'DAYZ_NOT_FOUND',
  'STEAM_NOT_RUNNING',
  'STEAM_LOGIN_REQUIRED',
  'DAYZ_UPDATE_REQUIRED',
]);

// `selected`: a server is chosen and the readiness record is its own.
export function checkRows(
  language: Language,
  ready: Readiness,
  selected: boolean,
  linux: boolean,
): CheckRow[] {
  const p = TEXTS[language].settingsPage;
  const live = PAGE_TEXTS[language].live;
  const s = p.state;
  const state = ready.state;
  const notice = ready.notice;
  const unknown = !selected || state === 'BOOTING' || notice.code === 'LAUNCHER_BELOW_MINIMUM';
  const early = EARLY.has(state);
  const rows: CheckRow[] = [];

  const steam = unknown
    ? { value: s.unknown, tone: 'busy' as const }
    : state === 'STEAM_NOT_FOUND'
      ? { value: s.notFound, tone: 'bad' as const }
      : state === 'STEAM_NOT_RUNNING'
        ? { value: s.notRunning, tone: 'wait' as const }
        : { value: s.running, tone: 'ok' as const };
  rows.push({ key: 'steamClient', title: p.steamClient, hint: p.steamClientHint, ...steam });

  const folder =
    unknown || state === 'STEAM_NOT_FOUND'
      ? { value: s.unknown, tone: 'wait' as const }
      : state === 'DAYZ_NOT_FOUND'
        ? { value: s.notFound, tone: 'bad' as const }
        : { value: s.found, tone: 'ok' as const };
  rows.push({ key: 'dayzFolder', title: p.dayzFolder, hint: p.dayzFolderHint, ...folder });

  const battleye =
    unknown || early
      ? { value: s.unknown, tone: 'wait' as const }
      : state === 'BATTLEYE_MISSING'
        ? { value: live.battleyeMissing, tone: 'bad' as const }
        : { value: s.ok, tone: 'ok' as const };
  rows.push({ key: 'battleye', title: live.battleye, hint: live.battleyeHint, ...battleye });

  const serverVersion = ready.server?.version ?? null;
  const client = ready.client_version;
  const gameUpdating = notice.code === 'SERVER_GAME_UPDATING';
  const matching =
    (state === 'READY' ||
      state === 'MODS_NOT_READY' ||
      (state === 'SERVER_UPDATING' && !gameUpdating)) &&
    serverVersion !== null &&
    client !== null &&
    !ready.version_unchecked;
  const mismatch = state === 'GAME_VERSION_MISMATCH';
  rows.push({
    key: 'gameVersion',
    title: p.gameVersion,
    hint:
      serverVersion === null
        ? null
        : mismatch || gameUpdating
          ? p.serverVersion(serverVersion)
          : matching
            ? p.matches(serverVersion)
            : null,
    value: client ?? s.unknown,
    tone: mismatch ? 'bad' : matching ? 'ok' : 'wait',
  });

  if (notice.code === 'MAP_COUNT_LOW') {
    rows.push({
      key: 'mapCount',
      title: p.mapCount,
      hint: p.mapLow(notice.have, notice.need),
      value: s.low,
      tone: 'bad',
    });
  } else if (linux) {
    const quiet = unknown || early || state === 'BATTLEYE_MISSING';
    rows.push({
      key: 'mapCount',
      title: p.mapCount,
      hint: quiet ? null : p.mapOk,
      value: quiet ? s.unknown : s.ok,
      tone: quiet ? 'wait' : 'ok',
    });
  }
  return rows;
}

export function problemCount(rows: readonly CheckRow[]): number {
  return rows.filter((row) => row.tone === 'bad').length;
}

export interface SectionHintFacts {
  changes: number;
  update: string | null;
  version: string | null;
  callsign: string | null;
  problems: number;
}

export interface SectionHint {
  text: string;
  warn: boolean;
  changed: boolean;
}

export function sectionHint(language: Language, section: Section, f: SectionHintFacts): SectionHint {
  const page = PAGE_TEXTS[language];
  const p = page.settingsPage;
  const plain = (text: string): SectionHint => ({ text, warn: false, changed: false });
  switch (section) {
    case 'general':
      return f.changes > 0
        ? { text: p.changes(f.changes), warn: false, changed: true }
        : plain(p.sections.general[1]);
    case 'updates':
      return plain(f.update !== null ? p.available(f.update) : (f.version ?? ''));
    case 'profile':
      return plain(f.callsign || page.o.unset);
    case 'game':
      return f.problems > 0 ? { text: p.problems(f.problems), warn: true, changed: false } : plain('');
    case 'support':
      return plain(p.sections.support[1]);
  }
}

export interface UpdateCard {
  title: string;
  line: string | null;
  installFailed: string | null;
  required: string | null;
  // The update-now button, while an update exists.
  button: { label: string; disabled: boolean } | null;
}


// No self-update in this build, an install under way or a check under way.
export function updateBusy(l: LauncherState): boolean {
  return !l.self_update || l.installing || l.checking;
}

// A Unix time with day, full month, hours and minutes in the language's locale.
export function longTime(language: Language, unixSeconds: number, timeZone?: string): string {
  return new Intl.DateTimeFormat(TEXTS[language].locale, {
    day: 'numeric',
    month: 'long',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
    timeZone,
  }).format(unixSeconds * 1000);
}

export function updateCard(language: Language, l: LauncherState, timeZone?: string): UpdateCard {
  const p = PAGE_TEXTS[language].settingsPage;
  const live = PAGE_TEXTS[language].live;
  const version = l.version ?? '';
  const title =
    l.update !== null
      ? p.available(l.update)
      : l.checked
        ? p.upToDate(version)
        : l.check_failed
          ? live.checkFailed(version)
          : l.self_update
            ? live.notChecked(version)
            : p.current(l.version ?? '—');
  const line = l.installing
    ? live.installing
    : l.checking
      ? live.checking
      : l.self_update
        ? l.checked_at !== null
          ? p.checked(longTime(language, l.checked_at, timeZone))
          : null
        : live.noUpdater;
  return {
    title,
    line,
    installFailed:
      l.install_failed && !l.installing ? withDetailsPlace(language, live.installFailed) : null,
    required: l.required !== null ? live.required(l.required) : null,
    button:
      l.update !== null
        ? { label: l.installing ? live.installing : p.updateNow, disabled: updateBusy(l) }
        : null,
  };
}

// The last-check row. The launcher keeps the time of the last successful check in `checked_at`.
// A build without self-update has a short word of its own here: the card above already says why.
export function lastCheckValue(language: Language, l: LauncherState, timeZone?: string): string {
  const live = PAGE_TEXTS[language].live;
  const when = l.checked_at !== null ? longTime(language, l.checked_at, timeZone) : null;
  if (l.check_failed) return live.lastFailed(when);
  if (l.self_update) return when ?? live.never;
  return live.noCheck;
}

export interface SteamRow {
  hint: string;
  value: string | null;
  signedIn: boolean;
  // The sign-in button may be pressed.
  canSignIn: boolean;
}

export function steamRow(language: Language, signIn: SignIn | null, account: SteamAccount | null): SteamRow {
  const p = TEXTS[language].settingsPage;
  const available = signIn?.available ?? false;
  const signedIn = available && signIn?.state === 'SIGNED_IN';
  const hint = signedIn
    ? account?.verified
      ? p.steamVerified
      : p.steamUnconfirmed
    : available && signIn?.problem
      ? p.steamProblem[signIn.problem]
      : p.steamHint;
  return {
    hint,
    value: account ? account.name || account.id : null,
    signedIn,
    canSignIn: available,
  };
}

export function staffValue(language: Language, staff: Staff): string {
  const p = TEXTS[language].settingsPage;
  const parts = [...(staff.superadmin ? [p.superadmin] : []), ...staff.categories];
  return parts.length > 0 ? parts.join(', ') : p.staffActions(staff.actions.length);
}

export interface FixButton {
  label: string;
  tooltip: string | null;
}

export function fixButton(language: Language, action: FixAction): FixButton {
  const t = TEXTS[language];
  const c = t.checkup;
  switch (action.kind) {
    case 'VALIDATE':
      return { label: t.fix.validateGame, tooltip: null };
    case 'REDOWNLOAD':
      return { label: t.modCheck.redownload, tooltip: t.modCheck.redownloadHint };
    case 'FIX': {
      const label =
        action.fix === 'STOP_GAME'
          ? c.fixStopGame
          : action.fix === 'DISK_CLEANUP'
            ? c.fixDiskCleanup
            : action.fix === 'PROTECTION_HISTORY' || action.fix === 'RANSOMWARE_PROTECTION'
              ? c.fixSecurity
              : c.fix;
      return { label, tooltip: fixPermissionHint(language, action.fix) };
    }
  }
}

// The lines under the findings, numbers set apart.
export function linkLines(
  language: Language,
  checkup: Checkup | null,
  last: LinkSummary | null,
): Segment[][] {
  const c = TEXTS[language].checkup;
  const lines: Segment[][] = [];
  const link = checkup?.link ?? null;
  if (link) {
    const text = c.link(link.ping_ms, link.lost, link.sent);
    const numbers =
      link.ping_ms === null ? [String(link.sent)] : [String(link.ping_ms), String(link.lost), String(link.sent)];
    lines.push(markNumbers(text, numbers));
  }
  if (last) {
    const minutes = Math.max(1, Math.round((last.to - last.from) / 60));
    const numbers = [String(minutes), String(last.stalls)];
    if (last.stalls > 0) numbers.push(String(last.longest_stall));
    lines.push(markNumbers(c.lastGameLine(minutes, last.stalls, last.longest_stall), numbers));
    if (last.rx_bad > 0) lines.push(markNumbers(c.lastGameBad(last.rx_bad), [String(last.rx_bad)]));
    if (last.switches > 0)
      lines.push(markNumbers(c.lastGameSwitches(last.switches), [String(last.switches)]));
  }
  if (checkup && !checkup.vpn_checked) lines.push([{ text: c.vpnUnknown, technical: false }]);
  return lines;
}
