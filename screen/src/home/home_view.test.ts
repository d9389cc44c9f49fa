import { describe, expect, it } from 'vitest';
import { HOME_TEXTS, TEXTS, noticeText, type Problem } from '../texts';
import { displayMode, deriveHomeView, CLIPBOARD_UNAVAILABLE, type HomeInputs } from './home_view';
import { homeFlags } from './home_screen';
import { NOW, homeInputs, homeSnapshot, homeTexts, idleJob, readyReadiness } from '../../test/support/home_fixtures';

const en = TEXTS.en;
const home = HOME_TEXTS.en;
const time = { nowSeconds: NOW / 1000 };

function derive(over: Partial<HomeInputs>) {
  const input = homeInputs(over);
  const view = deriveHomeView(input);
  const mode = displayMode(view);
  return { view, mode, flags: homeFlags(view, mode, null) };
}

const texts = (over: Partial<HomeInputs>) => homeTexts(over, { timeZone: undefined, r: 10 });

describe('the reason and its fix', () => {
  it.each([
    ['899 s ahead', 899, en.band.restartSoon(14)],
    ['900 s ahead', 900, ''],
    ['30 s ahead', 30, en.band.restartSoon(0)],
    ['in the past', -5, ''],
  ])('announces a restart %s', (_name, ahead, why) => {
    const snapshot = homeSnapshot({ next_restart_at: NOW / 1000 + ahead });
    const { view, mode } = derive({ snapshot });
    expect(view.why).toBe(why);
    expect(view.fix).toBeNull();
    expect(mode).toBe('ready');
  });

  it('ends the reason line with the sign-in address to open by hand, and only then', () => {
    const address = 'https://site.example/auth/launcher/start?port=4100&state=s';
    const held = en.signInByHand(address);
    expect(derive({ error: held, byHand: address }).view).toMatchObject({ why: held, byHand: address });
    // A failed command's words in its place, or an address the words do not end with.
    expect(derive({ error: 'The launcher could not do that', byHand: null }).view.byHand).toBeNull();
    expect(derive({ error: 'The launcher could not do that', byHand: address }).view.byHand).toBeNull();
  });

  it('puts a failed command first and still offers to keep Steam during a warning', () => {
    const snapshot = homeSnapshot({ steam_restart_warning: true });
    const { view } = derive({ snapshot, error: 'The launcher could not do that', restartIn: 9 });
    expect(view.why).toBe('The launcher could not do that');
    expect(view.fix).toEqual({ label: en.fix.keepSteam, cmd: 'keepSteam', quiet: true });
  });

  it.each([
    ['without a countdown', null, en.steamRestart.warning],
    ['with a countdown', 9, en.steamRestart.warningIn(9)],
  ])('warns of a Steam restart %s', (_name, restartIn, why) => {
    const snapshot = homeSnapshot({ steam_restart_warning: true });
    expect(derive({ snapshot, restartIn }).view.why).toBe(why);
  });

  it('offers nothing while Steam restarts, but the button reads restarting and Mods is busy', () => {
    const ready = readyReadiness({
      state: 'MODS_NOT_READY',
      notice: { code: 'MODS_UPDATE_PENDING', count: 1 },
      mods: [{ state: 'UPDATE_PENDING' }],
    });
    const snapshot = homeSnapshot({ steam_restarting: true });
    const { view, mode, flags } = derive({ ready, snapshot, restartOffer: true });
    expect(view.why).toBe(en.steamRestart.restarting);
    expect(view.fix).toBeNull();
    expect(view.modsAction).toBe(false);
    expect(mode).toBe('busy');
    expect(flags.tones.mods).toBe('busy');
    expect(flags.fix).toEqual({ cmd: 'restartSteam', quiet: false });
    expect(flags.diagnose).toBe(false);
    const tx = texts({ ready, snapshot });
    expect(tx.fix).toBe(home.fixes.restarting);
    expect(tx.play).toBe(home.booting);
  });

  it('shows a crash with the quiet copy offer and the diagnostics button', () => {
    const problem: Problem = { code: 'GAME_CRASHED', cause: null };
    const { view } = derive({ snapshot: homeSnapshot({ launch_problem: problem }) });
    expect(view.why).toBe(noticeText('en', problem, 'Alpha', time));
    expect(view.fix).toEqual({ label: en.fix.copyDiagnostics, cmd: 'copyDiagnostics', quiet: true });
    expect(view.diagnose).toBe(true);
  });

  it.each([
    ['copied', en.settingsPage.copied],
    ['failed', CLIPBOARD_UNAVAILABLE.en],
  ] as const)('relabels the copy offer once the copy %s', (copied, label) => {
    const problem: Problem = { code: 'GAME_CRASHED', cause: null };
    const { view } = derive({ snapshot: homeSnapshot({ launch_problem: problem }), copied });
    expect(view.fix?.label).toBe(label);
  });

  it('offers the antivirus help for a blocked start, without diagnostics', () => {
    const problem: Problem = { code: 'ANTIVIRUS_BLOCKED' };
    const { view } = derive({ snapshot: homeSnapshot({ launch_problem: problem }) });
    expect(view.fix).toEqual({ label: en.fix.howToAllow, cmd: 'openSupport', quiet: true });
    expect(view.diagnose).toBe(false);
  });

  it('asks for the mods through the play button when the job is idle', () => {
    const ready = readyReadiness({
      state: 'MODS_NOT_READY',
      notice: { code: 'MODS_UPDATE_PENDING', count: 2 },
      mods: [{ state: 'UPDATE_PENDING' }, { state: 'READY' }, { state: 'UNKNOWN' }],
    });
    const { view, flags } = derive({ ready, modsJob: idleJob(), restartOffer: false });
    expect(view.fix).toBeNull();
    expect(view.why).toBe(en.modsJob.need(2));
    expect(view.modsAction).toBe(true);
    expect(view.playLabel).toBe(en.play.updateMods);
    expect(flags.modsAction).toBe(true);
    expect(flags.playOn).toBe(false);
  });

  it.each([
    ['a running job with a known share', idleJob({ running: true }), 40, en.play.modsProgress(40)],
    ['a missing mod', idleJob(), null, en.play.installMods],
  ])('labels the mods action for %s', (_name, modsJob, modsPercent, label) => {
    const ready = readyReadiness({
      state: 'MODS_NOT_READY',
      notice: { code: 'MODS_MISSING', count: 1 },
      mods: [{ state: 'MISSING' }],
    });
    expect(derive({ ready, modsJob, modsPercent }).view.playLabel).toBe(label);
  });

  it.each([
    ['Steam starting with no items', idleJob({ steam_starting: true }), true, en.modsJob.steamStarting],
    ['a restart offer', idleJob({ items: [{ id: '1', phase: 'QUEUED', downloaded: 0, total: 0 }] }), true, en.steamRestart.offer],
    ['an unsupported job', idleJob({ supported: false }), false, null],
  ])('explains pending mods with %s', (_name, modsJob, restartOffer, why) => {
    const notice: Problem = { code: 'MODS_UPDATE_PENDING', count: 1 };
    const ready = readyReadiness({ state: 'MODS_NOT_READY', notice, mods: [{ state: 'UPDATE_PENDING' }] });
    const { view } = derive({ ready, modsJob, restartOffer });
    expect(view.why).toBe(why ?? noticeText('en', notice, 'Alpha', time));
    expect(view.fix?.cmd).toBe('restartSteam');
  });

  it('prefers the readiness notice to a configuration error while the launcher is too old', () => {
    const notice: Problem = { code: 'LAUNCHER_BELOW_MINIMUM', min: '2.0.0' };
    const ready = readyReadiness({ state: 'LAUNCHER_UPDATE_REQUIRED', notice, server: null });
    const snapshot = homeSnapshot({
      config_error: { code: 'NO_SERVERS' },
      launcher: { diagnostics: true, self_update: true, update: '2.1.0', installing: false },
    });
    const { view } = derive({ ready, snapshot });
    expect(view.why).toBe(noticeText('en', notice, 'Alpha', time));
    expect(view.fix).toEqual({ label: en.fix.updateLauncher, cmd: 'installUpdate', quiet: false });
    const manual = homeSnapshot({ config_error: { code: 'NO_SERVERS' } });
    expect(derive({ ready, snapshot: manual }).view.fix).toBeNull();
  });

  it('shows a configuration error with no offer', () => {
    const ready = readyReadiness({ state: 'CONFIG_ERROR', server_id: '', notice: { code: 'READY' } });
    const snapshot = homeSnapshot({ config_error: { code: 'NO_SERVERS' } });
    const { view } = derive({ ready, snapshot });
    expect(view.why).toBe(noticeText('en', { code: 'CONFIG', error: { code: 'NO_SERVERS' } }, 'Alpha'));
    expect(view.fix).toBeNull();
    expect(view.noServer).toBe(true);
  });

  it('says the launcher updates before anything but an error', () => {
    const snapshot = homeSnapshot({
      launcher: { diagnostics: true, self_update: true, update: '2.1.0', installing: true },
      next_restart_at: NOW / 1000 + 60,
    });
    const { view, mode } = derive({ snapshot });
    expect(view.why).toBe(noticeText('en', { code: 'LAUNCHER_UPDATING' }, 'Alpha'));
    expect(view.on).toBe(false);
    expect(mode).toBe('blocked');
  });

  it.each<[string, Problem, string | null, boolean]>([
    ['STEAM_NOT_RUNNING', { code: 'STEAM_NOT_RUNNING' }, 'startSteam', false],
    ['STEAM_SIGNED_OUT', { code: 'STEAM_SIGNED_OUT' }, 'startSteam', false],
    ['DAYZ_DOWNLOADING', { code: 'DAYZ_DOWNLOADING', size: 0 }, 'openDownloads', false],
    ['GAME_VERSION_MISMATCH', { code: 'GAME_VERSION_MISMATCH', client: '1', server: '2' }, 'openDownloads', false],
    ['DAYZ_FILES_BROKEN', { code: 'DAYZ_FILES_BROKEN' }, 'validateGame', false],
    ['BATTLEYE_MISSING', { code: 'BATTLEYE_MISSING' }, 'validateGame', false],
    ['MODS_MISMATCH', { code: 'MODS_MISMATCH', count: 1 }, null, false],
    ['MODS_DOWNLOADING', { code: 'MODS_DOWNLOADING', count: 1 }, null, false],
    ['MOD_LIST_INCOMPLETE', { code: 'MOD_LIST_INCOMPLETE' }, 'openMods', false],
    ['SERVER_UNREACHABLE', { code: 'SERVER_UNREACHABLE' }, 'copyDiagnostics', true],
    ['SERVER_CLOSED', { code: 'SERVER_CLOSED', reason: 'DOWN' }, null, false],
    ['PASSPORT_STALE', { code: 'PASSPORT_STALE' }, null, false],
  ])('offers the notice fix for %s with a supported job', (_name, notice, cmd, quiet) => {
    const ready = readyReadiness({ state: 'STEAM_NOT_RUNNING', notice });
    const fix = derive({ ready }).view.fix;
    expect(fix?.cmd ?? null).toBe(cmd);
    if (fix) expect(fix.quiet).toBe(quiet);
  });

  it.each<[string, Problem, string]>([
    ['MODS_UNKNOWN', { code: 'MODS_UNKNOWN', count: 1 }, 'restartSteam'],
    ['MODS_MISSING', { code: 'MODS_MISSING', count: 1 }, 'openMods'],
    ['MODS_UPDATE_PENDING', { code: 'MODS_UPDATE_PENDING', count: 1 }, 'restartSteam'],
  ])('offers the notice fix for %s without a supported job', (_name, notice, cmd) => {
    const ready = readyReadiness({ state: 'MODS_NOT_READY', notice, mods: [{ state: 'MISSING' }] });
    const { view } = derive({ ready, modsJob: idleJob({ supported: false }) });
    expect(view.fix?.cmd).toBe(cmd);
    expect(view.modsAction).toBe(false);
  });

  it.each<[string, Problem, string, boolean]>([
    ['an unanswered server', { code: 'SERVER_UNAVAILABLE' }, 'SERVER_UNAVAILABLE', true],
    ['a closed server', { code: 'SERVER_CLOSED', reason: 'BY_ADMIN' }, 'SERVER_UNAVAILABLE', false],
    ['an unreachable server', { code: 'SERVER_UNREACHABLE' }, 'STEAM_NOT_RUNNING', true],
    ['a Steam notice', { code: 'STEAM_NOT_RUNNING' }, 'STEAM_NOT_RUNNING', false],
  ])('offers diagnostics for %s', (_name, notice, state, diagnose) => {
    const ready = readyReadiness({ state, notice, server: null });
    expect(derive({ ready }).view.diagnose).toBe(diagnose);
  });
});

describe('play state, mode and hint', () => {
  it('boots without a snapshot and shows only a held error', () => {
    const { view, mode } = derive({ snapshot: null, ready: readyReadiness({ state: 'BOOTING', server: null, server_id: '' }) });
    expect(view).toMatchObject({ boot: true, play: 'booting', on: false, why: '', name: null, noServer: false });
    expect(mode).toBe('boot');
    const failed = derive({ snapshot: null, error: en.bridgeFailed, ready: readyReadiness({ state: 'BOOTING', server: null }) });
    expect(failed.view.why).toBe(en.bridgeFailed);
  });

  it.each([
    ['LAUNCHING', 'launching', 'launching', home.launching],
    ['RUNNING', 'running', 'running', home.running],
    ['GAME_VERSION_MISMATCH', 'update', 'blocked', home.update],
    ['DAYZ_UPDATE_REQUIRED', 'update', 'blocked', home.update],
    ['STEAM_NOT_RUNNING', 'play', 'blocked', home.play],
    ['READY', 'play', 'ready', home.play],
  ])('%s plays as %s in mode %s', (state, play, mode, label) => {
    const ready = readyReadiness({ state, notice: { code: 'READY' } });
    const got = derive({ ready });
    expect(got.view.play).toBe(play);
    expect(got.mode).toBe(mode);
    expect(got.flags.launched).toBe(mode === 'launching' || mode === 'running');
    expect(texts({ ready }).play).toBe(label);
  });

  it('goes silent when the selected server stops answering', () => {
    const ready = readyReadiness({ state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null });
    const { view, mode } = derive({ ready });
    expect(view).toMatchObject({ silent: true, answered: false });
    expect(mode).toBe('silent');
    const tx = texts({ ready });
    expect([tx.online, tx.ping, tx.clock]).toEqual(['—', '—', '––:––']);
  });

  it.each([
    ['no servers', [], 'none', home.noServers, ''],
    ['one server', [{ id: 'alpha' }], null, '', ''],
    ['three servers', [{ id: 'a' }, { id: 'b' }, { id: 'c' }], 'change', '', home.changeServer],
  ])('hints at the server list with %s', (_name, servers, name, noServers, change) => {
    const ready =
      servers.length === 0 ? readyReadiness({ server_id: '', state: 'CONFIG_ERROR', server: null }) : readyReadiness();
    const over = { ready, snapshot: homeSnapshot({ servers }) };
    expect(derive(over).view.name).toBe(name);
    const tx = texts(over);
    expect(tx.name).toBe(noServers);
    expect(tx['change-server']).toBe(change);
  });
});

describe('the status cells', () => {
  const d = en.dayz;
  it.each<[string, string, Problem, string, string]>([
    ['BOOTING', 'a', { code: 'READY' }, 'busy', d.checking],
    ['CONFIG_ERROR', '', { code: 'READY' }, 'wait', d.none],
    ['CONFIG_ERROR', 'a', { code: 'READY' }, 'ok', d.ready],
    ['LAUNCHER_UPDATE_REQUIRED', '', { code: 'READY' }, 'wait', d.none],
    ['STEAM_NOT_FOUND', 'a', { code: 'STEAM_NOT_FOUND' }, 'bad', d.steamNotFound],
    ['STEAM_NOT_RUNNING', 'a', { code: 'STEAM_NOT_RUNNING' }, 'wait', d.steamNotRunning],
    ['STEAM_LOGIN_REQUIRED', 'a', { code: 'STEAM_SIGNED_OUT' }, 'wait', d.steamLogin],
    ['BATTLEYE_MISSING', 'a', { code: 'BATTLEYE_MISSING' }, 'bad', d.battleye],
    ['DAYZ_NOT_FOUND', 'a', { code: 'DAYZ_NOT_FOUND' }, 'bad', d.notInstalled],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_UPDATE_QUEUED' }, 'wait', d.queued],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_UPDATE_PAUSED' }, 'wait', d.paused],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_VALIDATING' }, 'busy', d.validating],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_FILES_BROKEN' }, 'bad', d.broken],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_STATE_UNKNOWN' }, 'bad', d.stateUnknown],
    ['DAYZ_UPDATE_REQUIRED', 'a', { code: 'DAYZ_APPLYING' }, 'busy', d.updating],
    ['GAME_VERSION_MISMATCH', 'a', { code: 'GAME_VERSION_MISMATCH', client: '1', server: '2' }, 'busy', d.versionMismatch],
    ['SYSTEM_SETUP_REQUIRED', 'a', { code: 'READY' }, 'bad', d.setup],
    ['READY', 'a', { code: 'READY' }, 'ok', d.ready],
  ])('DayZ in %s (server "%s", %o) is %s', (state, server_id, notice, tone, text) => {
    const ready = readyReadiness({ state, server_id, notice });
    expect(derive({ ready }).view.dayz).toEqual({ tone, text });
  });

  it.each([
    [{ steam_login_unchecked: true, version_unchecked: true }, d.loginUnchecked],
    [{ version_unchecked: true }, d.readyUnchecked],
  ])('DayZ ready with %o reads %s', (over, text) => {
    expect(derive({ ready: readyReadiness(over) }).view.dayz).toEqual({ tone: 'ok', text });
  });

  const m = en.modsRow;
  it.each<[string, Partial<ReturnType<typeof readyReadiness>>, string, string]>([
    ['booting', { state: 'BOOTING' }, 'busy', d.checking],
    ['no answer and no mods', { state: 'SERVER_UNAVAILABLE', server: null, mods: [] }, 'wait', m.noData],
    ['an incomplete list', { mods_incomplete: true }, 'bad', m.incomplete],
    ['one downloading', { mods: [{ state: 'READY' }, { state: 'DOWNLOADING' }] }, 'busy', m.some(1, 2)],
    ['one missing', { mods: [{ state: 'READY' }, { state: 'MISSING' }] }, 'wait', m.some(1, 2)],
    ['none required', { mods: [] }, 'ok', m.none],
    ['all ready', {}, 'ok', m.all(2)],
  ])('Mods with %s is %s', (_name, over, tone, text) => {
    expect(derive({ ready: readyReadiness(over) }).view.mods).toEqual({ tone, text });
  });

  const s = en.serverRow;
  it.each<[string, Partial<ReturnType<typeof readyReadiness>>, string, string]>([
    ['no server selected', { server_id: '', state: 'CONFIG_ERROR' }, 'wait', d.none],
    ['a restart', { state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_CLOSED', reason: 'RESTART' }, server: null }, 'busy', s.restarting],
    ['a start', { state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_CLOSED', reason: 'STARTING' }, server: null }, 'busy', s.restarting],
    ['a closure', { state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_CLOSED', reason: 'BY_ADMIN' } }, 'bad', s.closed],
    ['an update', { state: 'SERVER_UPDATING' }, 'busy', s.updating],
    ['an answer', {}, 'ok', s.online],
    ['no answer', { state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null }, 'bad', s.offline],
    ['no answer yet', { state: 'STEAM_NOT_RUNNING', server: null }, 'busy', s.checking],
  ])('Server with %s is %s', (_name, over, tone, text) => {
    expect(derive({ ready: readyReadiness(over) }).view.server).toEqual({ tone, text });
  });

  it('reads checking everywhere before the first snapshot', () => {
    const { view } = derive({ snapshot: null });
    expect([view.dayz, view.mods, view.server]).toEqual([
      { tone: 'busy', text: d.checking },
      { tone: 'busy', text: d.checking },
      { tone: 'busy', text: s.checking },
    ]);
  });
});
