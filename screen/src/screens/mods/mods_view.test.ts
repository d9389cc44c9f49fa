import { describe, expect, it } from 'vitest';
import type { ModsJob, ModsJobItem } from '../../texts';
import type { ModEntry, ModState } from '../../store';
import { modFixture, modsJobFixture } from '../../../test/support/snapshot_fixtures';
import {
  detailActions,
  checkLines,
  downloadOffered,
  modTone,
  modWord,
  playOffered,
  setBar,
  setFigure,
  setNotes,
  setTone,
  shownSelection,
  tileHatched,
  tilePercent,
  versionRows,
  type ModsInput,
} from './mods_view';

function input(over: Partial<ModsInput> = {}): ModsInput {
  return {
    mods: [],
    server: null,
    incomplete: false,
    passport: { kind: 'ACCEPTED', revision: 1, build: '1.27', outdated: false },
    job: modsJobFixture(),
    percent: null,
    by: 'LAUNCHER',
    restartOffer: false,
    check: null,
    error: null,
    steamRestarting: false,
    gameRunning: false,
    launching: false,
    playOn: false,
    ...over,
  };
}

function item(id: string, phase: ModsJobItem['phase'], downloaded = 0, total = 0): ModsJobItem {
  return { id, phase, downloaded, total };
}

const running = (items: ModsJobItem[]): ModsJob => modsJobFixture({ running: true, items });

describe('a mod by phase of its job item', () => {
  const rows: [string, ModState, ModsJob, string, string, number | null, boolean][] = [
    // label, state, job, tone, word, tile percent, hatched
    ['ready mod', 'READY', modsJobFixture(), 'ok', 'ready', 100, false],
    ['ready mod ignores its job item', 'READY', running([item('1', 'FAILED')]), 'ok', 'ready', 100, false],
    ['missing, idle', 'MISSING', modsJobFixture(), 'wait', 'not downloaded', null, false],
    ['refused by Steam', 'MISSING', modsJobFixture({ items: [item('1', 'FAILED')] }), 'bad', 'refused by Steam', null, false],
    ['subscribing', 'MISSING', running([item('1', 'SUBSCRIBING')]), 'busy', 'subscribing', null, false],
    ['queued', 'MISSING', running([item('1', 'QUEUED')]), 'busy', 'in Steam queue', null, false],
    ['downloading, total known', 'MISSING', running([item('1', 'DOWNLOADING', 333, 1000)]), 'busy', 'downloading · 33%', 33, false],
    ['downloading, total unknown', 'MISSING', running([item('1', 'DOWNLOADING', 5, 0)]), 'busy', 'downloading', null, false],
    ['downloading past its total', 'MISSING', running([item('1', 'DOWNLOADING', 1200, 1000)]), 'busy', 'downloading · 100%', 100, false],
    ['installing', 'UPDATE_PENDING', running([item('1', 'INSTALLING', 1000, 1000)]), 'busy', 'installing', 100, true],
    ['done item while running', 'MISMATCH', running([item('1', 'DONE', 10, 10)]), 'bad', 'does not match', null, false],
    ['item of a stopped job', 'UPDATE_PENDING', modsJobFixture({ items: [item('1', 'DOWNLOADING', 1, 2)] }), 'wait', 'waiting for Steam', null, false],
    ['another mod’s item', 'UNKNOWN', running([item('2', 'DOWNLOADING', 1, 2)]), 'bad', 'version unknown', null, false],
  ];
  it.each(rows)('%s', (_label, state, job, tone, word, percent, hatched) => {
    const mod = modFixture('1', state);
    expect(modTone(mod, job)).toBe(tone);
    expect(modWord('en', mod, job)).toBe(word);
    expect(tilePercent(mod, job)).toBe(percent);
    expect(tileHatched(mod, job)).toBe(hatched);
  });

  it('writes the percent the Russian way', () => {
    expect(modWord('ru', modFixture('1', 'MISSING'), running([item('1', 'DOWNLOADING', 1, 2)]))).toMatch(/ · 50\u00a0%$/);
  });
});

describe('the set card', () => {
  const ready = [modFixture('1', 'READY'), modFixture('2', 'READY')];
  const missing = [modFixture('1', 'READY'), modFixture('2', 'MISSING'), modFixture('3', 'UPDATE_PENDING')];
  const pending = [modFixture('1', 'READY'), modFixture('2', 'UPDATE_PENDING')];

  const offers: [string, Partial<ModsInput>, boolean, boolean][] = [
    ['download offered', { mods: missing }, true, false],
    ['not while the job runs', { mods: missing, job: running([]) }, false, false],
    ['not while Steam starts', { mods: missing, job: modsJobFixture({ steam_starting: true }) }, false, false],
    ['not without the job', { mods: missing, job: modsJobFixture({ supported: false }) }, false, false],
    ['not with an incomplete list', { mods: missing, incomplete: true }, false, false],
    ['play offered', { mods: ready, playOn: true }, false, true],
    ['no play while home cannot play', { mods: ready, playOn: false }, false, false],
    ['no play while a mod is missing', { mods: missing, playOn: true }, true, false],
    ['restart only', { mods: pending.map((m) => ({ ...m, state: m.state === 'UPDATE_PENDING' ? ('SERVER_UPDATING' as const) : m.state })), restartOffer: true }, false, false],
  ];
  it.each(offers)('%s', (_label, over, download, play) => {
    expect(downloadOffered(input(over))).toBe(download);
    expect(playOffered(input(over))).toBe(play);
  });

  it('figure and bar: percent while running, fetch count when offered, else ready share', () => {
    const downloading = input({ mods: missing, job: running([item('2', 'DOWNLOADING', 1, 4)]), percent: 25 });
    expect(setFigure(downloading)).toEqual({ kind: 'percent', percent: 25 });
    expect(setBar(downloading)).toEqual({ percent: 25, done: false, installing: false, installed: (1 / 3) * 100 });
    expect(setFigure(input({ mods: missing }))).toEqual({ kind: 'fetch', count: 2, missing: true });
    expect(setFigure(input({ mods: pending }))).toEqual({ kind: 'fetch', count: 1, missing: false });
    // Unknown totals while running: the figure and bar fall back to the ready share.
    const unknown = input({ mods: missing, job: running([item('2', 'QUEUED')]), percent: null });
    expect(setFigure(unknown)).toEqual({ kind: 'ready', ready: 1, total: 3 });
    expect(setBar(unknown)).toEqual({ percent: (1 / 3) * 100, done: false, installing: false, installed: null });
    expect(setBar(input({ mods: ready }))).toMatchObject({ percent: 100, done: true });
  });

  it('tone: bad over busy over wait over ok', () => {
    expect(setTone(input({ mods: ready }))).toBe('ok');
    expect(setTone(input({ mods: pending }))).toBe('wait');
    expect(setTone(input({ mods: [...pending, modFixture('3', 'DOWNLOADING')] }))).toBe('busy');
    expect(setTone(input({ mods: [...pending, modFixture('3', 'DOWNLOADING'), modFixture('4', 'MISMATCH')] }))).toBe('bad');
  });

  it('notes come in their order', () => {
    const all = input({
      mods: missing,
      job: modsJobFixture({ problem: { kind: 'STALLED' } }),
      incomplete: true,
      passport: { kind: 'ACCEPTED', revision: 1, build: 'b', outdated: true },
      restartOffer: true,
    });
    const texts = setNotes('en', all, false);
    expect(texts.map((n) => n.error)).toEqual([true, true, false, false]);
    expect(texts[1]!.text).toMatch(/^There are more mods/);
    expect(texts[2]!.text).toMatch(/^The passport has not been checked/);
    expect(texts[3]!.text).toMatch(/^Steam has not fetched/);
    // The command error stands first, in place of the job problem, while no mod is selected.
    const failed = { ...all, error: 'The launcher could not do that. Try again' };
    expect(setNotes('en', failed, false)[0]).toEqual({ text: failed.error, error: true });
    expect(setNotes('en', failed, true)[0]!.text).toBe(texts[0]!.text);
    // A problem of a running job, or with every mod ready, is not a note.
    expect(setNotes('en', { ...all, job: { ...all.job, running: true } }, false)).toHaveLength(3);
  });
});

describe('the detail panel', () => {
  const idle = modsJobFixture();
  const actions = (mod: ModEntry, over: Partial<ModsInput> = {}) =>
    detailActions('en', mod, input({ mods: [mod], ...over })).map((a) => `${a.action}${a.disabled ? '(off)' : ''}`);

  it.each<[string, ModState, Partial<ModsInput>, string[]]>([
    ['missing mod', 'MISSING', {}, ['download', 'workshop']],
    ['missing, no job', 'MISSING', { job: modsJobFixture({ supported: false }) }, ['workshop']],
    ['downloading', 'DOWNLOADING', { job: running([]) }, ['workshop']],
    ['pending', 'UPDATE_PENDING', { job: idle }, ['download', 'workshop', 'restart', 'verify']],
    ['pending while Steam restarts', 'UPDATE_PENDING', { steamRestarting: true }, ['download', 'workshop', 'restart(off)', 'verify(off)']],
    ['ready', 'READY', {}, ['workshop', 'verify']],
    ['rejected by the server', 'SERVER_REJECTED', {}, ['workshop', 'verify']],
  ])('%s', (_label, state, over, expected) => {
    expect(actions(modFixture('1', state), over)).toEqual(expected);
  });

  it('offers download again only after a finished check with faults for that mod', () => {
    const mod = modFixture('1', 'READY');
    const faults = { id: '1', phase: 'DONE' as const, faults: [{ kind: 'NO_ADDONS' as const }] };
    expect(actions(mod, { check: faults })).toEqual(['workshop', 'redownload', 'verify']);
    expect(actions(mod, { check: { ...faults, id: '2' } })).toEqual(['workshop', 'verify']);
    expect(actions(mod, { check: { ...faults, faults: [] } })).toEqual(['workshop', 'verify']);
    expect(actions(mod, { check: { ...faults, phase: 'REDOWNLOADING' } })).toEqual(['workshop', 'verify(off)']);
    expect(actions(mod, { check: faults, gameRunning: true })).toEqual(['workshop', 'redownload(off)', 'verify']);
  });

  it('names the workshop button by the job and the state', () => {
    const labels = (state: ModState, supported: boolean) =>
      detailActions('en', modFixture('1', state), input({ job: modsJobFixture({ supported }) })).find(
        (a) => a.action === 'workshop',
      );
    expect(labels('MISSING', false)).toMatchObject({ label: 'Subscribe in Steam Workshop ↗', primary: true });
    expect(labels('MISSING', true)).toMatchObject({ label: 'Open in Steam Workshop ↗', primary: false });
    expect(labels('READY', false)).toMatchObject({ label: 'Open in Steam Workshop ↗', primary: true });
  });

  it('says the verify is running, and what the check found', () => {
    const mod = modFixture('1', 'READY');
    const checking = { id: '1', phase: 'CHECKING' as const, faults: [] };
    expect(detailActions('en', mod, input({ check: checking })).at(-1)).toMatchObject({ label: 'Checking files…', disabled: true });
    expect(checkLines('en', mod, { ...checking, phase: 'DONE' })).toEqual([{ text: "The mod's files are in place.", error: false }]);
    expect(checkLines('en', mod, { ...checking, phase: 'REDOWNLOADING' })[0]!.text).toMatch(/^Steam restarts/);
    const found = checkLines('en', mod, { id: '1', phase: 'DONE', faults: [{ kind: 'NO_FOLDER' }, { kind: 'UNSIGNED', count: 2 }] });
    expect(found[0]!.error).toBe(true);
    expect(found[0]!.text.split(' · ')).toHaveLength(2);
    expect(found[1]!.text).toMatch(/^Steam closes/);
    expect(checkLines('en', mod, { ...checking, id: '2', phase: 'DONE' })).toEqual([]);
  });

  it('lists the versions, the server one only with a passport', () => {
    const mod: ModEntry = { ...modFixture('42', 'MISMATCH'), local: '3', workshop: null };
    const rows = versionRows('en', mod, 2, input({ mods: [mod, mod, mod] }));
    expect(rows.map((r) => `${r.label}=${r.value}`)).toEqual([
      'Workshop ID=42',
      'Your version=3',
      'Server version=unknown',
      'Workshop version=unknown',
      'Order=2 of 3',
    ]);
    expect(versionRows('en', mod, 1, input({ passport: { kind: 'NONE' } })).map((r) => r.label)).not.toContain('Server version');
  });

  it('forgets a selection that left the list', () => {
    const mods = [modFixture('1', 'READY')];
    expect(shownSelection(mods, '1')?.id).toBe('1');
    expect(shownSelection(mods, '2')).toBeNull();
  });
});
