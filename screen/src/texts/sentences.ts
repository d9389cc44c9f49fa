// Sentences built from snapshot records: why the game cannot start, what a command failed to do,
// what the checkup found and what the mods download is doing.
//
// Every value put into a sentence (server, mod and file names, ids, details, feed names) comes
// from outside the page. The builders return plain strings or segments; nothing that shows them
// may render them as HTML.

import type { Language } from './languages';
import { formatClockTime, formatSize } from './format';
import type {
  ConfigError,
  DocumentError,
  Finding,
  Fix,
  ModFault,
  ModsBy,
  ModsJob,
  ModsJobProblem,
  Problem,
} from './records';
import { logPlace } from './log_place.svelte';
import { TEXTS } from './tables';

// The present moment and the zone that clock times are written in (the computer's own when absent).
export interface TimeContext {
  nowSeconds: number;
  timeZone?: string;
}

function currentTime(): TimeContext {
  return { nowSeconds: Date.now() / 1000 };
}

// A failure sentence that sends the player to the log, with those words replaced by where the
// details are while the launcher's log cannot be written (as the newest snapshot tells).
export function withDetailsPlace(language: Language, text: string): string {
  const words = TEXTS[language].logPlace;
  if (logPlace.elsewhere === null && !logPlace.lost) return text;
  const instead = logPlace.elsewhere !== null ? words.elsewhere(logPlace.elsewhere) : words.none;
  return text.replace(words.inLog, instead);
}

export function noticeText(
  language: Language,
  problem: Problem,
  serverName: string,
  time: TimeContext = currentTime(),
): string {
  const t = TEXTS[language];
  const n = t.notice;
  switch (problem.code) {
    case 'CONFIG':
      return configErrorText(language, problem.error);
    case 'PASSPORT_REJECTED':
      return rejectedText(language, problem.error, t.rejected.passport);
    case 'SERVER_NOT_FOUND':
      return n.SERVER_NOT_FOUND(problem.id);
    case 'DAYZ_DOWNLOADING':
      return n.DAYZ_DOWNLOADING(problem.size > 0 ? formatSize(language, problem.size) : null);
    case 'MAP_COUNT_LOW':
      return n.MAP_COUNT_LOW(problem.have, problem.need);
    case 'LAUNCHER_BELOW_MINIMUM':
      return n.LAUNCHER_BELOW_MINIMUM(problem.min);
    case 'SERVER_UNAVAILABLE':
    case 'SERVER_UNREACHABLE':
    case 'READY':
      return n[problem.code](serverName);
    case 'SERVER_CLOSED':
      switch (problem.reason) {
        case 'RESTART': {
          const openAt = problem.open_at;
          const ahead = openAt != null && openAt > time.nowSeconds;
          return n.SERVER_CLOSED_RESTART(
            serverName,
            ahead ? formatClockTime(language, openAt, time.timeZone) : null,
          );
        }
        case 'STARTING':
          return n.SERVER_CLOSED_STARTING(serverName);
        case 'BY_ADMIN':
          return n.SERVER_CLOSED_BY_ADMIN(serverName);
        case 'DOWN':
          return n.SERVER_CLOSED_DOWN(serverName);
        case 'OTHER':
          return n.SERVER_CLOSED_OTHER(serverName);
      }
      return n.SERVER_CLOSED_OTHER(serverName);
    case 'GAME_VERSION_MISMATCH':
      return n.GAME_VERSION_MISMATCH(problem.server, problem.client);
    case 'SERVER_GAME_UPDATING':
      return n.SERVER_GAME_UPDATING(problem.client);
    case 'MODS_MISSING':
    case 'MODS_DOWNLOADING':
    case 'MODS_UPDATE_PENDING':
    case 'MODS_UNKNOWN':
    case 'MODS_MISMATCH':
    case 'SERVER_UPDATING':
    case 'SERVER_REJECTED_UPDATE':
      return n[problem.code](t.modCount(problem.count));
    case 'GAME_EXITED_EARLY':
      return n.GAME_EXITED_EARLY(problem.after_secs);
    case 'GAME_CRASHED':
      return problem.cause === 'GRAPHICS_DRIVER'
        ? n.GAME_CRASHED_DRIVER
        : problem.cause === 'OUT_OF_MEMORY'
          ? n.GAME_CRASHED_MEMORY
          : n.GAME_CRASHED;
    case 'ACTION_FAILED': {
      // The detail goes to the log only: it is English and technical.
      const phrase: unknown = t.action[problem.action];
      return typeof phrase === 'string'
        ? withDetailsPlace(language, n.ACTION_FAILED(phrase))
        : t.bridgeFailed;
    }
    case 'BAD_PROFILE_NAME': {
      const text: unknown = t.profileName[problem.error];
      return typeof text === 'string' ? text : t.bridgeFailed;
    }
    default: {
      // A value this page does not know (from a newer launcher) reads as the generic failure
      // rather than as a wrong sentence.
      const text: unknown = n[problem.code];
      return typeof text === 'string' ? text : t.bridgeFailed;
    }
  }
}

export function configErrorText(language: Language, error: ConfigError): string {
  const t = TEXTS[language];
  const c = t.config;
  switch (error.code) {
    case 'UNREADABLE':
    case 'INVALID':
      return c[error.code](error.file, error.detail);
    case 'BAD_ID':
    case 'DUPLICATE_ID':
    case 'BAD_HOST':
    case 'BAD_PORT':
    case 'BAD_KEY':
      return c[error.code](error.id);
    case 'BAD_TEXT':
      return c.BAD_TEXT(error.field);
    case 'CATALOG_REJECTED':
      return rejectedText(language, error.error, t.rejected.catalog);
    case 'NO_SERVERS':
      return c.NO_SERVERS;
  }
  return t.bridgeFailed;
}

export function rejectedText(language: Language, error: DocumentError, fallback: string): string {
  const r = TEXTS[language].rejected;
  switch (error.code) {
    case 'NOT_FETCHED':
      return r.notFetched;
    case 'UNREADABLE':
    case 'STATE_UNAVAILABLE':
      return r.unreadable;
    case 'UNKNOWN_SCHEMA':
      return r.newerSchema;
    default:
      return fallback;
  }
}

const joinNames = (names: readonly string[], wrap: (value: string) => string) =>
  names.map(wrap).join(', ');

export function findingText(
  language: Language,
  finding: Finding,
  wrap: (value: string) => string = (value) => value,
): string {
  const c = TEXTS[language].checkup;
  switch (finding.kind) {
    case 'LOSSY':
      return c.LOSSY(finding.lost, finding.sent);
    case 'HIGH_PING':
      return c.HIGH_PING(finding.ms);
    case 'JUMPY':
      return c.JUMPY(finding.spread_ms);
    case 'VPN_ROUTE':
    case 'VPN_UP':
    case 'VPN_ON':
    case 'FOREIGN_DLLS':
    case 'HOSTS_OVERRIDE':
    case 'FIREWALL_BLOCKS':
    case 'DEFENDER_THREAT':
    case 'FOLDER_ACCESS_BLOCKED':
      return c[finding.kind](joinNames(finding.names, wrap));
    case 'CLOCK_OFF':
      return c.CLOCK_OFF(clockMinutes(finding.seconds), finding.seconds > 0);
    case 'BATTLEYE_SERVICE':
      return finding.state === 'DISABLED'
        ? c.BATTLEYE_DISABLED
        : finding.state === 'BROKEN'
          ? c.BATTLEYE_BROKEN
          : c.BATTLEYE_MISSING;
    case 'DISK_LOW':
      return c.DISK_LOW(wrap(formatSize(language, finding.free)));
    case 'MEMORY_LOW':
      return c.MEMORY_LOW(wrap(formatSize(language, finding.bytes)));
    case 'MOD_DAMAGED':
      return c.MOD_DAMAGED(wrap(finding.name));
    case 'LOSS_FROM':
      switch (finding.place) {
        case 'HOME':
          return c.LOSS_HOME;
        case 'SERVER':
          return c.LOSS_SERVER;
        case 'PROVIDER':
          return c.LOSS_PROVIDER(finding.hop);
        case 'BEYOND':
          return c.LOSS_BEYOND(finding.hop);
      }
      return c.LOSS_BEYOND(finding.hop);
    default: {
      const text: unknown = c[finding.kind];
      return typeof text === 'string' ? text : TEXTS[language].bridgeFailed;
    }
  }
}

// Whole minutes of the offset either way, to the nearest minute.
function clockMinutes(seconds: number): number {
  return Math.round(Math.abs(seconds) / 60);
}

export interface Segment {
  text: string;
  // Data inside the sentence (names, sizes, counts), set in the monospaced face.
  technical: boolean;
}

const OPEN = '\uE000';
const CLOSE = '\uE001';
const MARKS = /[\uE000\uE001]/g;

function findingNumbers(finding: Finding): string[] {
  switch (finding.kind) {
    case 'LOSSY':
      return [String(finding.lost), String(finding.sent)];
    case 'HIGH_PING':
      return [String(finding.ms)];
    case 'JUMPY':
      return [String(finding.spread_ms)];
    case 'CLOCK_OFF':
      return [String(clockMinutes(finding.seconds))];
    case 'LOSS_FROM':
      return finding.place === 'PROVIDER' || finding.place === 'BEYOND'
        ? [String(finding.hop)]
        : [];
    default:
      return [];
  }
}

export function findingSegments(language: Language, finding: Finding): Segment[] {
  // A name that itself holds a mark character would split the sentence in the wrong place.
  const text = findingText(language, finding, (value) => OPEN + value.replace(MARKS, '') + CLOSE);
  const numbers = findingNumbers(finding);
  const segments: Segment[] = [];
  let rest = text;
  for (;;) {
    const open = rest.indexOf(OPEN);
    if (open < 0) break;
    const close = rest.indexOf(CLOSE, open + 1);
    if (close < 0) break;
    segments.push(...markNumbers(rest.slice(0, open), numbers));
    segments.push({ text: rest.slice(open + 1, close), technical: true });
    rest = rest.slice(close + 1);
  }
  segments.push(...markNumbers(rest, numbers));
  return segments;
}

const isDigit = (c: string | undefined) => c !== undefined && c >= '0' && c <= '9';

// Sets the needles apart as technical segments: each needle marks its first occurrence that is a
// whole number (no digit glued to it) and does not overlap one marked before.
export function markNumbers(text: string, needles: readonly string[]): Segment[] {
  const spans: Array<[number, number]> = [];
  for (const needle of needles) {
    if (needle === '') continue;
    const startsWithDigit = isDigit(needle[0]);
    const endsWithDigit = isDigit(needle[needle.length - 1]);
    for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
      const end = at + needle.length;
      if (startsWithDigit && isDigit(text[at - 1])) continue;
      if (endsWithDigit && isDigit(text[end])) continue;
      if (spans.some(([from, to]) => at < to && from < end)) continue;
      spans.push([at, end]);
      break;
    }
  }
  spans.sort((a, b) => a[0] - b[0]);
  const segments: Segment[] = [];
  let at = 0;
  for (const [from, to] of spans) {
    if (from > at) segments.push({ text: text.slice(at, from), technical: false });
    segments.push({ text: text.slice(from, to), technical: true });
    at = to;
  }
  if (at < text.length) segments.push({ text: text.slice(at), technical: false });
  return segments;
}

export type FixAction =
  | { kind: 'FIX'; fix: Fix }
  | { kind: 'VALIDATE' }
  | { kind: 'REDOWNLOAD'; id: string };

export function findingFix(finding: Finding): FixAction | null {
  const fix = (value: Fix): FixAction => ({ kind: 'FIX', fix: value });
  switch (finding.kind) {
    case 'BATTLEYE_SERVICE':
      return finding.state === 'DISABLED' ? fix('BATTLEYE_SERVICE') : { kind: 'VALIDATE' };
    case 'FIREWALL_BLOCKS':
      return fix('FIREWALL');
    case 'CLOCK_OFF':
      return fix('CLOCK');
    case 'PAGE_FILE_OFF':
      return fix('PAGE_FILE');
    case 'DNS_FAILS':
      return fix('DNS_CACHE');
    case 'FOREIGN_DLLS':
      return fix('FOREIGN_DLLS');
    case 'GAME_STUCK':
      return fix('STOP_GAME');
    case 'DISK_LOW':
      return fix('DISK_CLEANUP');
    case 'MOD_DAMAGED':
      return { kind: 'REDOWNLOAD', id: finding.id };
    case 'DEFENDER_THREAT':
      return fix('PROTECTION_HISTORY');
    case 'FOLDER_ACCESS_BLOCKED':
      return fix('RANSOMWARE_PROTECTION');
    default:
      return null;
  }
}

const BAD_FINDINGS: ReadonlySet<Finding['kind']> = new Set<Finding['kind']>([
  'NO_INTERNET',
  'DNS_FAILS',
  'CDN_UNREACHABLE',
  'STEAM_UNREACHABLE',
  'SERVER_SILENT',
  'SERVER_NO_ANSWER',
  'CLOCK_OFF',
  'BATTLEYE_SERVICE',
  'GAME_STUCK',
  'HOSTS_OVERRIDE',
  'FIREWALL_BLOCKS',
  'MOD_DAMAGED',
  'DEFENDER_THREAT',
  'FOLDER_ACCESS_BLOCKED',
]);

export function findingSeverity(finding: Finding): 'bad' | 'warn' {
  return BAD_FINDINGS.has(finding.kind) ? 'bad' : 'warn';
}

// The hint on a fix button: the fixes that need administrator rights say that Windows will ask.
export function fixPermissionHint(language: Language, fix: Fix): string | null {
  const c = TEXTS[language].checkup;
  switch (fix) {
    case 'BATTLEYE_SERVICE':
    case 'FIREWALL':
    case 'CLOCK':
      return c.fixHint;
    case 'PAGE_FILE':
      return `${c.fixHint}. ${c.fixRestart}`;
    case 'FOREIGN_DLLS':
      return c.fixMoved;
    default:
      return null;
  }
}

export function modCheckFaultText(language: Language, fault: ModFault): string {
  const m = TEXTS[language].modCheck;
  switch (fault.kind) {
    case 'UNSIGNED':
      return m.UNSIGNED(fault.count);
    case 'DAMAGED':
      return m.DAMAGED(fault.names.join(', '));
    case 'SMALLER': {
      // A few missing bytes must not read as "0 MB".
      const missing = fault.missing < 1e9 ? Math.ceil(fault.missing / 1e6) * 1e6 : fault.missing;
      return m.SMALLER(formatSize(language, missing));
    }
    case 'NO_FOLDER':
    case 'NO_ADDONS':
    case 'UNREADABLE':
      return m[fault.kind];
  }
  return TEXTS[language].bridgeFailed;
}

const DISK_FULL = 54;
const FILE_NOT_FOUND = 9;
const ACCESS_DENIED = 15;

// `auto`: the launcher itself brings the mods into order, so it will try again.
export function jobProblemText(language: Language, problem: ModsJobProblem, auto: boolean): string {
  const j = TEXTS[language].jobProblem;
  switch (problem.kind) {
    case 'UNSUPPORTED':
      return j.unsupported;
    case 'STEAM_UNAVAILABLE':
      return auto ? j.steamUnavailableAuto : j.steamUnavailable;
    case 'SIGNED_OUT':
      return j.signedOut;
    case 'ITEM_FAILED':
      if (problem.result === DISK_FULL) return j.noSpace;
      if (problem.result === FILE_NOT_FOUND || problem.result === ACCESS_DENIED) return j.removed;
      return auto ? j.itemFailedAuto : j.itemFailed;
    case 'STALLED':
      return j.stalled;
    case 'HELPER_FAILED':
      return auto ? j.helperFailedAuto : withDetailsPlace(language, j.helperFailed);
  }
  return TEXTS[language].bridgeFailed;
}

export function modsJobLine(
  language: Language,
  job: ModsJob,
  notReadyCount: number,
  modsBy: ModsBy,
): string | null {
  const m = TEXTS[language].modsJob;
  if (!job.supported) return null;
  if (job.steam_starting && job.items.length === 0) return m.steamStarting;
  if (job.running) {
    const active = job.items.filter((item) => item.phase !== 'DONE' && item.phase !== 'FAILED');
    if (active.length > 0 && active.every((item) => item.total > 0)) {
      let downloaded = 0;
      let total = 0;
      for (const item of active) {
        downloaded += Math.min(item.downloaded, item.total);
        total += item.total;
      }
      return m.progress(
        formatSize(language, downloaded),
        formatSize(language, total),
        active.length,
      );
    }
    return m.working;
  }
  if (job.problem) return jobProblemText(language, job.problem, modsBy === 'LAUNCHER');
  if (notReadyCount === 0 || modsBy === 'ASK') return null;
  if (modsBy === 'LAUNCHER') return m.waiting;
  if (modsBy === 'MISMATCH') return m.mismatch;
  return m.byButton;
}

function isProblem(error: unknown): error is Problem {
  return (
    typeof error === 'object' &&
    error !== null &&
    typeof (error as { code?: unknown }).code === 'string'
  );
}

// A failed command's text: a problem record reads as its notice; anything else (a transport
// failure, a plain message) as the one generic sentence.
export function commandErrorText(
  language: Language,
  error: unknown,
  serverName: string,
  time: TimeContext = currentTime(),
): string {
  return isProblem(error)
    ? noticeText(language, error, serverName, time)
    : TEXTS[language].bridgeFailed;
}
