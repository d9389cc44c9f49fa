// What the mods screen shows, worked out from the store's values: tones and words of each mod,
// the offers of the set card, its notes, figure and bar, and the actions of the detail panel.

import {
  jobProblemText,
  modCheckFaultText,
  modsJobLine,
  PAGE_TEXTS,
  type Language,
  type ModsBy,
  type ModsJob,
  type ModsJobItem,
} from '../../texts';
import type { A2sInfo, ModCheck, ModEntry, ModState, PassportState } from '../../store';

export type ModTone = 'ok' | 'wait' | 'busy' | 'bad';

export const STATE_TONE: Readonly<Record<ModState, ModTone>> = {
  READY: 'ok',
  MISSING: 'wait',
  DOWNLOADING: 'busy',
  UPDATE_PENDING: 'wait',
  SERVER_UPDATING: 'wait',
  SERVER_REJECTED: 'bad',
  MISMATCH: 'bad',
  UNKNOWN: 'bad',
};

// States a download can help.
const FETCHABLE: ReadonlySet<ModState> = new Set(['MISSING', 'DOWNLOADING', 'UPDATE_PENDING', 'UNKNOWN', 'MISMATCH']);
// States a Steam restart can help.
const RESTARTABLE: ReadonlySet<ModState> = new Set(['UPDATE_PENDING', 'MISMATCH', 'UNKNOWN']);

export const MEDIUM_TILES = 2;

export interface ModsInput {
  mods: readonly ModEntry[];
  server: A2sInfo | null;
  incomplete: boolean;
  passport: PassportState;
  job: ModsJob;
  percent: number | null;
  by: ModsBy;
  restartOffer: boolean;
  check: ModCheck | null;
  error: string | null;
  steamRestarting: boolean;
  gameRunning: boolean;
  launching: boolean;
  playOn: boolean;
}

export function fetchable(mod: ModEntry): boolean {
  return FETCHABLE.has(mod.state);
}

export function restartable(mod: ModEntry): boolean {
  return RESTARTABLE.has(mod.state);
}

export function jobItem(mod: ModEntry, job: ModsJob): ModsJobItem | null {
  if (mod.state === 'READY') return null;
  return job.items.find((i) => i.id === mod.id) ?? null;
}

export function itemPercent(item: ModsJobItem): number | null {
  if (item.total <= 0) return null;
  return Math.min(100, Math.round((item.downloaded / item.total) * 100));
}

export function modTone(mod: ModEntry, job: ModsJob): ModTone {
  const item = jobItem(mod, job);
  if (item?.phase === 'FAILED') return 'bad';
  if (job.running && item && item.phase !== 'DONE') return 'busy';
  return STATE_TONE[mod.state];
}

export function modWord(language: Language, mod: ModEntry, job: ModsJob): string {
  const p = PAGE_TEXTS[language].modsPage;
  const item = jobItem(mod, job);
  if (item?.phase === 'FAILED') return p.failed;
  if (job.running && item) {
    switch (item.phase) {
      case 'SUBSCRIBING':
        return p.subscribing;
      case 'QUEUED':
        return p.queued;
      case 'INSTALLING':
        return p.installing;
      case 'DOWNLOADING': {
        const percent = itemPercent(item);
        return percent === null ? p.word.DOWNLOADING : `${p.word.DOWNLOADING} · ${p.progress(percent)}`;
      }
      default:
        break;
    }
  }
  return p.word[mod.state];
}

export function tilePercent(mod: ModEntry, job: ModsJob): number | null {
  if (mod.state === 'READY') return 100;
  const item = jobItem(mod, job);
  if (!job.running || !item || (item.phase !== 'DOWNLOADING' && item.phase !== 'INSTALLING')) return null;
  return itemPercent(item);
}

export function tileHatched(mod: ModEntry, job: ModsJob): boolean {
  return job.running && jobItem(mod, job)?.phase === 'INSTALLING';
}

export function readyCount(mods: readonly ModEntry[]): number {
  return mods.filter((m) => m.state === 'READY').length;
}

// The job could be started now (whatever the mods).
function jobIdle(job: ModsJob): boolean {
  return job.supported && !job.running && !job.steam_starting;
}

export function downloadOffered(input: ModsInput): boolean {
  return jobIdle(input.job) && !input.incomplete && input.mods.some(fetchable);
}

export function playOffered(input: ModsInput): boolean {
  return input.playOn && readyCount(input.mods) === input.mods.length;
}

export function checkBusy(input: ModsInput): boolean {
  return (input.check !== null && input.check.phase !== 'DONE') || input.steamRestarting;
}

export function gameBusy(input: ModsInput): boolean {
  return input.gameRunning || input.launching;
}

export function setPercent(input: ModsInput): number | null {
  return input.job.running ? input.percent : null;
}

export function setTone(input: ModsInput): ModTone {
  const tones = input.mods.map((m) => modTone(m, input.job));
  if (tones.includes('bad')) return 'bad';
  if (tones.includes('busy') || input.mods.some((m) => m.state === 'DOWNLOADING')) return 'busy';
  return readyCount(input.mods) < input.mods.length ? 'wait' : 'ok';
}

export interface Note {
  text: string;
  error: boolean;
}

// `selected`: whether the detail panel is shown (which then carries the command error).
export function setNotes(language: Language, input: ModsInput, selected: boolean): Note[] {
  const t = PAGE_TEXTS[language];
  const notes: Note[] = [];
  const problem = input.job.problem;
  if (input.error !== null && !selected) notes.push({ text: input.error, error: true });
  else if (problem && !input.job.running && readyCount(input.mods) < input.mods.length)
    notes.push({ text: jobProblemText(language, problem, input.by === 'LAUNCHER'), error: true });
  if (input.incomplete) notes.push({ text: t.mods.incompleteHint, error: true });
  if (input.passport.kind === 'ACCEPTED' && input.passport.outdated)
    notes.push({ text: t.mods.passportOutdated, error: false });
  if (input.restartOffer) notes.push({ text: t.steamRestart.offer, error: false });
  return notes;
}

export type SetFigure =
  | { kind: 'percent'; percent: number }
  | { kind: 'fetch'; count: number; missing: boolean }
  | { kind: 'ready'; ready: number; total: number };

export function setFigure(input: ModsInput): SetFigure {
  const percent = setPercent(input);
  if (percent !== null) return { kind: 'percent', percent };
  if (downloadOffered(input))
    return {
      kind: 'fetch',
      count: input.mods.filter(fetchable).length,
      missing: input.mods.some((m) => m.state === 'MISSING'),
    };
  return { kind: 'ready', ready: readyCount(input.mods), total: input.mods.length };
}

export interface BarValue {
  percent: number | null;
  done: boolean;
  installing: boolean;
  installed: number | null;
}

export function setBar(input: ModsInput): BarValue {
  const n = input.mods.length;
  const r = readyCount(input.mods);
  const share = n > 0 ? (r / n) * 100 : 0;
  const percent = setPercent(input);
  if (percent !== null) return { percent, done: false, installing: false, installed: share };
  return { percent: share, done: n > 0 && r === n, installing: false, installed: null };
}

export function setLine(language: Language, input: ModsInput): string | null {
  const n = input.mods.length;
  const r = readyCount(input.mods);
  if (input.job.running || (input.job.steam_starting && r < n))
    return modsJobLine(language, input.job, input.mods.filter(fetchable).length, input.by);
  return PAGE_TEXTS[language].modsPage.readyOf(r, n);
}

export type ModAction = 'download' | 'workshop' | 'restart' | 'redownload' | 'verify';

export interface ActionButton {
  action: ModAction;
  label: string;
  disabled: boolean;
  primary: boolean;
  testid: string;
}

function downloadLabel(language: Language, missing: boolean): string {
  const fix = PAGE_TEXTS[language].fix;
  return missing ? fix.downloadMods : fix.updateMods;
}

export function restartLabel(language: Language, steamRestarting: boolean): string {
  const t = PAGE_TEXTS[language];
  return steamRestarting ? t.fixes.restarting : t.fix.restartSteam;
}

export function setDownloadLabel(language: Language, input: ModsInput): string {
  return downloadLabel(language, input.mods.some((m) => m.state === 'MISSING'));
}

export function detailActions(language: Language, mod: ModEntry, input: ModsInput): ActionButton[] {
  const t = PAGE_TEXTS[language];
  const job = input.job;
  const missing = mod.state === 'MISSING';
  const actions: ActionButton[] = [];
  if (jobIdle(job) && fetchable(mod))
    actions.push({
      action: 'download',
      label: downloadLabel(language, missing),
      disabled: false,
      primary: true,
      testid: 'mods-download-one',
    });
  actions.push({
    action: 'workshop',
    label: `${missing && !job.supported ? t.mods.subscribe : t.mods.open} ↗`,
    disabled: false,
    primary: !job.supported,
    testid: 'mods-workshop',
  });
  if (restartable(mod) && !job.running && !job.steam_starting)
    actions.push({
      action: 'restart',
      label: restartLabel(language, input.steamRestarting),
      disabled: input.steamRestarting,
      primary: false,
      testid: 'mods-restart',
    });
  const check = input.check?.id === mod.id ? input.check : null;
  if (check?.phase === 'DONE' && check.faults.length > 0)
    actions.push({
      action: 'redownload',
      label: t.modCheck.redownload,
      disabled: checkBusy(input) || gameBusy(input),
      primary: false,
      testid: 'mods-redownload',
    });
  if (mod.state !== 'MISSING' && mod.state !== 'DOWNLOADING')
    actions.push({
      action: 'verify',
      label: check?.phase === 'CHECKING' ? t.modCheck.checking : t.mods.verifyMod,
      disabled: checkBusy(input),
      primary: false,
      testid: 'mods-verify',
    });
  return actions;
}

// The lines under the detail panel's actions about this mod's file check.
export function checkLines(language: Language, mod: ModEntry, check: ModCheck | null): Note[] {
  if (!check || check.id !== mod.id) return [];
  const t = PAGE_TEXTS[language].modCheck;
  if (check.phase === 'REDOWNLOADING') return [{ text: t.redownloading, error: false }];
  if (check.phase !== 'DONE') return [];
  if (check.faults.length === 0) return [{ text: t.ok, error: false }];
  return [
    { text: check.faults.map((f) => modCheckFaultText(language, f)).join(' · '), error: true },
    { text: t.redownloadHint, error: false },
  ];
}

export interface VersionRow {
  label: string;
  value: string;
}

export function versionRows(language: Language, mod: ModEntry, position: number, input: ModsInput): VersionRow[] {
  const t = PAGE_TEXTS[language];
  const known = (v: string | null) => v ?? t.mods.unknown;
  const rows: VersionRow[] = [
    { label: t.mods.workshopId, value: mod.id },
    { label: t.mods.versionLocal, value: known(mod.local) },
  ];
  if (input.passport.kind !== 'NONE') rows.push({ label: t.mods.versionServer, value: known(mod.server) });
  rows.push({ label: t.mods.versionWorkshop, value: known(mod.workshop) });
  rows.push({ label: t.modsPage.orderLabel, value: t.modsPage.order(position, input.mods.length) });
  return rows;
}

// The selection as shown: a selected mod that has left the list selects nothing.
export function shownSelection(mods: readonly ModEntry[], selected: string | null): ModEntry | null {
  return selected === null ? null : (mods.find((m) => m.id === selected) ?? null);
}
