import { describe, expect, it } from 'vitest';
import { PLACEHOLDER_READINESS, type LauncherState, type Readiness, type ReadinessState } from '../../store';
import { readinessFixture, snapshotFixture } from '../../../test/support/snapshot_fixtures';
import { LANGUAGES, PAGE_TEXTS, type FixAction, type Problem, type Segment } from '../../texts';
import { RelaySwitch } from './relay.svelte';
import {
  checkRows,
  fixButton,
  lastCheckValue,
  linkLines,
  problemCount,
  sectionHint,
  staffValue,
  steamRow,
  updateCard,
} from './rows';

const p = PAGE_TEXTS.en.settingsPage;
const live = PAGE_TEXTS.en.live;

function ready(state: ReadinessState, notice: Problem = { code: 'READY' }, over: Partial<Readiness> = {}) {
  return readinessFixture({ state, notice, ...over });
}

const brief = (rows: ReturnType<typeof checkRows>) =>
  Object.fromEntries(rows.map((r) => [r.key, `${r.value}/${r.tone}`]));

describe('check rows', () => {
  it.each([
    [
      'no server selected',
      PLACEHOLDER_READINESS,
      false,
      { steamClient: 'unknown/busy', dayzFolder: 'unknown/wait', battleye: 'unknown/wait', gameVersion: 'unknown/wait' },
    ],
    [
      'booting',
      ready('BOOTING'),
      true,
      { steamClient: 'unknown/busy', dayzFolder: 'unknown/wait', battleye: 'unknown/wait', gameVersion: '1.26/wait' },
    ],
    [
      'a launcher below the minimum',
      ready('LAUNCHER_UPDATE_REQUIRED', { code: 'LAUNCHER_BELOW_MINIMUM', min: '2.0' }),
      true,
      { steamClient: 'unknown/busy', dayzFolder: 'unknown/wait', battleye: 'unknown/wait', gameVersion: '1.26/wait' },
    ],
    [
      'Steam not found',
      ready('STEAM_NOT_FOUND'),
      true,
      { steamClient: 'not found/bad', dayzFolder: 'unknown/wait', battleye: 'unknown/wait', gameVersion: '1.26/wait' },
    ],
    [
      'Steam not running',
      ready('STEAM_NOT_RUNNING'),
      true,
      { steamClient: 'not running/wait', dayzFolder: 'found/ok', battleye: 'unknown/wait', gameVersion: '1.26/wait' },
    ],
    [
      'DayZ not found',
      ready('DAYZ_NOT_FOUND'),
      true,
      { steamClient: 'running/ok', dayzFolder: 'not found/bad', battleye: 'unknown/wait', gameVersion: '1.26/wait' },
    ],
    [
      'BattlEye missing',
      ready('BATTLEYE_MISSING'),
      true,
      { steamClient: 'running/ok', dayzFolder: 'found/ok', battleye: 'files missing/bad', gameVersion: '1.26/wait' },
    ],
    [
      'ready',
      ready('READY'),
      true,
      { steamClient: 'running/ok', dayzFolder: 'found/ok', battleye: 'fine/ok', gameVersion: '1.26/ok' },
    ],
    [
      'a version mismatch',
      ready('GAME_VERSION_MISMATCH', { code: 'GAME_VERSION_MISMATCH', client: '1.25', server: '1.26' }, { client_version: '1.25' }),
      true,
      { steamClient: 'running/ok', dayzFolder: 'found/ok', battleye: 'fine/ok', gameVersion: '1.25/bad' },
    ],
    [
      'a version not checked',
      ready('READY', { code: 'READY' }, { version_unchecked: true }),
      true,
      { steamClient: 'running/ok', dayzFolder: 'found/ok', battleye: 'fine/ok', gameVersion: '1.26/wait' },
    ],
    [
      'no client version',
      ready('MODS_NOT_READY', { code: 'MODS_MISSING', count: 1 }, { client_version: null }),
      true,
      { steamClient: 'running/ok', dayzFolder: 'found/ok', battleye: 'fine/ok', gameVersion: 'unknown/wait' },
    ],
  ])('%s', (_name, readiness, selected, expected) => {
    expect(brief(checkRows('en', readiness, selected, false))).toEqual(expected);
  });

  it.each([
    ['mods not ready', ready('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }), p.matches('1.26'), 'ok'],
    ['the server updating its mods', ready('SERVER_UPDATING', { code: 'READY' }), p.matches('1.26'), 'ok'],
    [
      'the server updating the game',
      ready('SERVER_UPDATING', { code: 'SERVER_GAME_UPDATING', client: '1.26', server: '1.27' }),
      p.serverVersion('1.26'),
      'wait',
    ],
    [
      'a mismatch',
      ready('GAME_VERSION_MISMATCH', { code: 'GAME_VERSION_MISMATCH', client: '1.25', server: '1.26' }),
      p.serverVersion('1.26'),
      'bad',
    ],
    ['no answer from the server', ready('SERVER_UNAVAILABLE', { code: 'READY' }, { server: null }), null, 'wait'],
    ['the game running', ready('RUNNING'), null, 'wait'],
  ])('game version with %s', (_name, readiness, hint, tone) => {
    const row = checkRows('en', readiness, true, false).find((r) => r.key === 'gameVersion')!;
    expect([row.hint, row.tone]).toEqual([hint, tone]);
  });

  it.each([
    ['elsewhere, with nothing low', ready('READY'), false, null],
    ['on Linux, ready', ready('READY'), true, ['fine', 'ok', p.mapOk]],
    ['on Linux, early', ready('STEAM_NOT_RUNNING'), true, ['unknown', 'wait', null]],
    ['on Linux, BattlEye missing', ready('BATTLEYE_MISSING'), true, ['unknown', 'wait', null]],
    [
      'elsewhere, reported low',
      ready('SYSTEM_SETUP_REQUIRED', { code: 'MAP_COUNT_LOW', have: 65530, need: 1048576 }),
      false,
      ['too low', 'bad', p.mapLow(65530, 1048576)],
    ],
  ])('the map-count row %s', (_name, readiness, linux, expected) => {
    const row = checkRows('en', readiness, true, linux).find((r) => r.key === 'mapCount');
    expect(row ? [row.value, row.tone, row.hint] : null).toEqual(expected);
  });

  it.each([
    ['ready', ready('READY'), true, 0],
    ['Steam missing', ready('STEAM_NOT_FOUND'), true, 1],
    ['BattlEye missing with a low map count', ready('BATTLEYE_MISSING', { code: 'MAP_COUNT_LOW', have: 1, need: 2 }), true, 2],
    ['a mismatch', ready('GAME_VERSION_MISMATCH', { code: 'GAME_VERSION_MISMATCH', client: '1', server: '2' }), false, 1],
  ])('the game hint counts the bad rows: %s', (_name, readiness, linux, bad) => {
    const rows = checkRows('en', readiness, true, linux);
    expect(problemCount(rows)).toBe(bad);
    expect(rows.filter((r) => r.tone === 'bad')).toHaveLength(bad);
    const hint = sectionHint('en', 'game', { changes: 0, update: null, version: null, callsign: null, problems: bad });
    expect(hint).toEqual(bad > 0 ? { text: p.problems(bad), warn: true, changed: false } : { text: '', warn: false, changed: false });
  });
});

describe('section hints', () => {
  const facts = { changes: 0, update: null, version: '1.3.0', callsign: null, problems: 0 };
  it.each([
    ['general', facts, 'language, animation'],
    ['general', { ...facts, changes: 1 }, '1 change'],
    ['general', { ...facts, changes: 3 }, '3 changes'],
    ['updates', facts, '1.3.0'],
    ['updates', { ...facts, version: null }, ''],
    ['updates', { ...facts, update: '1.4.0' }, 'Version 1.4.0 is available'],
    ['profile', facts, 'not set'],
    ['profile', { ...facts, callsign: 'Ghost' }, 'Ghost'],
    ['support', facts, 'report, links'],
  ] as const)('%s with %o', (section, f, text) => {
    expect(sectionHint('en', section, f).text).toBe(text);
  });
});

const LAUNCHER = snapshotFixture(1).launcher!;
const launcher = (over: Partial<LauncherState>): LauncherState => ({ ...LAUNCHER, ...over });

describe('update card', () => {
  const at = 1767225600; // 1 January 2026, 00:00 UTC
  it.each([
    ['an update', { self_update: true, update: '1.4.0', checked: true }, 'Version 1.4.0 is available', null],
    ['checked', { self_update: true, checked: true, checked_at: at }, 'Launcher 1.0.0 — up to date', 'Checked 1 January at 00:00'],
    ['a failed check', { self_update: true, check_failed: true }, live.checkFailed('1.0.0'), null],
    ['not checked yet', { self_update: true }, live.notChecked('1.0.0'), null],
    ['no updater', {}, 'Launcher 1.0.0', live.noUpdater],
    ['no updater, no version', { version: null }, 'Launcher —', live.noUpdater],
    ['a check under way', { self_update: true, checking: true }, live.notChecked('1.0.0'), live.checking],
    ['an install under way', { self_update: true, update: '1.4.0', installing: true }, 'Version 1.4.0 is available', live.installing],
    ['unknown version, checked', { version: null, self_update: true, checked: true }, 'Launcher  — up to date', null],
  ])('%s', (_name, over, title, line) => {
    const card = updateCard('en', launcher(over), 'UTC');
    expect([card.title, card.line]).toEqual([title, line]);
  });

  it.each([
    ['no updater', {}, true],
    ['idle', { self_update: true }, false],
    ['installing', { self_update: true, installing: true }, true],
    ['checking', { self_update: true, checking: true }, true],
  ])('the update button with %s is disabled: %s', (_name, over, disabled) => {
    expect(updateCard('en', launcher({ update: '2.0', ...over })).button?.disabled).toBe(disabled);
  });

  it('shows an install failure only while nothing installs, and the required version', () => {
    expect(updateCard('en', launcher({ install_failed: true, required: '1.2' }))).toMatchObject({
      installFailed: live.installFailed,
      required: 'Version 1.2 or newer is required to play.',
      button: null,
    });
    expect(updateCard('en', launcher({ install_failed: true, installing: true })).installFailed).toBeNull();
  });

  it.each([
    ['a failed check with a known time', { self_update: true, check_failed: true, checked_at: at }, 'failed; last successful 1 January at 00:00'],
    ['a failed check, never successful', { self_update: true, check_failed: true }, 'failed'],
    ['never checked', { self_update: true }, 'not yet'],
    ['checked', { self_update: true, checked_at: at }, '1 January at 00:00'],
    ['no updater', {}, live.noCheck],
  ])('last check: %s', (_name, over, text) => {
    expect(lastCheckValue('en', launcher(over), 'UTC')).toBe(text);
  });

  // The card above already says it at length; the row says the time or a word of its own.
  it.each([
    ['no updater', {}],
    ['no updater, checking', { checking: true }],
    ['no updater, installing', { installing: true }],
    ['checked', { self_update: true, checked_at: at }],
    ['never checked', { self_update: true }],
  ])('the last-check row does not repeat the card with %s', (_name, over) => {
    for (const language of LANGUAGES) {
      const card = updateCard(language, launcher(over), 'UTC');
      expect(lastCheckValue(language, launcher(over), 'UTC')).not.toBe(card.line);
    }
  });
});

describe('profile rows', () => {
  const account = { id: '7656', name: 'Ghost', avatar: null, verified: true };
  it.each([
    ['signed in, verified', { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' }, account, p.steamVerified, true],
    ['signed in, unconfirmed', { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' }, { ...account, verified: false }, p.steamUnconfirmed, true],
    ['signed out after a refusal', { available: true, state: 'SIGNED_OUT', problem: 'DENIED', attempt: 1, phase: 'ENDED' }, null, p.steamProblem.DENIED, false],
    ['signed out', { available: true, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null }, null, p.steamHint, false],
    ['without sign-in', { available: false, state: 'SIGNED_IN', problem: 'FAILED', attempt: 0, phase: null }, account, p.steamHint, false],
  ] as const)('steam row %s', (_name, signIn, acc, hint, signedIn) => {
    const row = steamRow('en', signIn, acc);
    expect([row.hint, row.signedIn, row.canSignIn]).toEqual([hint, signedIn, signIn.available]);
  });

  it('the account shows its name, else its id', () => {
    expect(steamRow('en', null, { ...account, name: null }).value).toBe('7656');
    expect(steamRow('en', null, null).value).toBeNull();
  });

  it.each([
    [{ superadmin: true, categories: ['moderator'], actions: [] }, 'main admin, moderator'],
    [{ superadmin: false, categories: ['moderator', 'builder'], actions: [] }, 'moderator, builder'],
    [{ superadmin: false, categories: [], actions: ['kick', 'ban'] }, 'actions allowed: 2'],
  ])('staff %o', (staff, text) => {
    expect(staffValue('en', staff)).toBe(text);
  });
});

describe('checkup fix buttons', () => {
  it.each([
    [{ kind: 'VALIDATE' }, 'Verify game files', null],
    [{ kind: 'REDOWNLOAD', id: '1' }, 'Download again', 'Steam closes, downloads the whole mod and starts again.'],
    [{ kind: 'FIX', fix: 'STOP_GAME' }, 'End the game', null],
    [{ kind: 'FIX', fix: 'DISK_CLEANUP' }, 'Disk Cleanup', null],
    [{ kind: 'FIX', fix: 'PROTECTION_HISTORY' }, 'Open Windows Security', null],
    [{ kind: 'FIX', fix: 'RANSOMWARE_PROTECTION' }, 'Open Windows Security', null],
    [{ kind: 'FIX', fix: 'PAGE_FILE' }, 'Fix', 'Windows will ask for permission. Takes effect after a restart'],
    [{ kind: 'FIX', fix: 'FOREIGN_DLLS' }, 'Fix', 'Moves them into _disabled_by_launcher inside the game folder'],
    [{ kind: 'FIX', fix: 'FIREWALL' }, 'Fix', 'Windows will ask for permission'],
    [{ kind: 'FIX', fix: 'DNS_CACHE' }, 'Fix', null],
  ] as [FixAction, string, string | null][])('%o', (action, label, tooltip) => {
    expect(fixButton('en', action)).toEqual({ label, tooltip });
  });
});

describe('link lines', () => {
  const shown = (lines: Segment[][]) =>
    lines.map((line) => line.map((s) => (s.technical ? `[${s.text}]` : s.text)).join(''));
  const done = { phase: 'DONE' as const, findings: [], vpn_checked: true };

  it.each([
    ['ping and loss', { ...done, link: { sent: 20, lost: 2, ping_ms: 40 } }, null, ['Ping [40]\u00a0ms, [2] of [20] lost']],
    ['no answer', { ...done, link: { sent: 20, lost: 20, ping_ms: null } }, null, ['The server answered none of [20] queries']],
    // The count 0 and the count 20 must each be marked once, not inside one another.
    ['a ping equal to the count', { ...done, link: { sent: 20, lost: 0, ping_ms: 20 } }, null, ['Ping [20]\u00a0ms, [0] of [20] lost']],
    [
      'a game without stalls',
      null,
      { from: 0, to: 20, stalls: 0, longest_stall: 0, rx_bad: 0, switches: 0 },
      ['In the last game ([1]\u00a0min) link stalls: [0]'],
    ],
    [
      'a rough game and no VPN look',
      { ...done, vpn_checked: false, link: null },
      { from: 0, to: 3600, stalls: 3, longest_stall: 12, rx_bad: 7, switches: 2 },
      [
        'In the last game ([60]\u00a0min) link stalls: [3], longest [12]\u00a0s',
        'Packets dropped by the adapter: [7]',
        'The network to the server changed during the game ([2] times): that drops the game off the server',
        'VPNs are not looked for on this system yet.',
      ],
    ],
  ])('%s', (_name, checkup, last, lines) => {
    expect(shown(linkLines('en', checkup, last))).toEqual(lines);
  });
});

describe('anti-cheat relay button', () => {
  it.each([
    [false, false, true],
    [true, false, false],
    [false, true, false],
    [true, true, false],
  ])('active %s, managed %s sends on = %s, once while the command runs', async (active, managed, on) => {
    const sent: boolean[] = [];
    let answer: (ok: boolean) => void = () => {};
    const relay = new RelaySwitch((value) => {
      sent.push(value);
      return new Promise((resolve) => (answer = resolve));
    });
    const first = relay.press(active, managed);
    expect(relay.busy).toBe(true);
    await relay.press(active, managed);
    answer(true);
    await first;
    expect(sent).toEqual([on]);
    expect(relay.busy).toBe(false);
  });

  it('a failed command lets the button be pressed again', async () => {
    const sent: boolean[] = [];
    const relay = new RelaySwitch(async (value) => {
      sent.push(value);
      return false;
    });
    await relay.press(false, false);
    await relay.press(false, false);
    expect(sent).toEqual([true, true]);
  });
});
