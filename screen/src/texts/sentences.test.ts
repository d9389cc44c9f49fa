import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { LANGUAGES } from './languages';
import type {
  Action,
  BattlEyeServiceState,
  ClosedReason,
  ConfigError,
  CrashCause,
  DocumentError,
  Finding,
  Fix,
  ModFault,
  ModsBy,
  ModsJob,
  ModsJobItem,
  ModsJobProblem,
  LossPlace,
  Problem,
  ProfileNameError,
} from './records';
import {
  commandErrorText,
  configErrorText,
  findingFix,
  findingSegments,
  findingSeverity,
  findingText,
  fixPermissionHint,
  jobProblemText,
  markNumbers,
  modCheckFaultText,
  modsJobLine,
  noticeText,
  rejectedText,
  withDetailsPlace,
} from './sentences';
import { setLogPlace } from './log_place.svelte';
import { PAGE_TEXTS } from './page_texts';
import { TEXTS } from './tables';

const unix = (iso: string) => Date.parse(iso) / 1000;
const NOW = unix('2025-10-20T09:00:00Z');
const AT = { nowSeconds: NOW, timeZone: 'Europe/Moscow' };
const SERVER = 'KOVRA Main';

// The launcher's own declarations of the records, so that a case added there without a sentence
// here fails.
const snapshotHeader = (name: string) =>
  readFileSync(new URL(`../../../core/snapshot/${name}`, import.meta.url), 'utf8');

function caseNames(header: string, json: string, struct: string): string[] {
  const start = header.indexOf(`struct ${struct} {`);
  const using = header.indexOf('using Case', start);
  if (start < 0 || using < 0) throw new Error(`no ${struct} in the header`);
  const body = header.slice(start, using);
  const variant = /std::variant<([^>]*)>/.exec(header.slice(using))?.[1] ?? '';
  return variant
    .split(',')
    .map((ident) => ident.trim())
    .filter((ident) => ident !== '')
    .map((ident) => {
      const unit = new RegExp(`struct ${ident} : UnitCase<${ident}, "([A-Z_]+)">`).exec(body);
      const record = new RegExp(`json::record<${struct}::${ident}>\\(\\s*"([A-Z_]+)"`).exec(json);
      const name = unit?.[1] ?? record?.[1];
      if (name === undefined) throw new Error(`no wire name for ${struct}::${ident}`);
      return name;
    });
}

function enumNames(json: string, enumName: string): string[] {
  const start = json.indexOf(`describe(json::Tag<${enumName}>)`);
  if (start < 0) throw new Error(`no ${enumName} in the declarations`);
  const block = json.slice(start, json.indexOf('return d;', start));
  return [...block.matchAll(/"([A-Z_]+)"/g)].map((match) => match[1] ?? '');
}

const problemH = snapshotHeader('problem.h');
const problemJson = snapshotHeader('problem_json.h');
const errorsH = snapshotHeader('errors.h');
const errorsJson = snapshotHeader('errors_json.h');
const checkupH = snapshotHeader('checkup.h');
const checkupJson = snapshotHeader('checkup_json.h');
const modsH = snapshotHeader('mods.h');
const modsJson = snapshotHeader('mods_json.h');

const CLOSED = enumNames(problemJson, 'Closed') as ClosedReason[];
const CAUSES = enumNames(errorsJson, 'CrashCause') as CrashCause[];
const ACTIONS = enumNames(problemJson, 'Action') as Action[];
const SERVICE_STATES = enumNames(checkupJson, 'BattlEyeServiceState') as BattlEyeServiceState[];
const LOSS_PLACES = enumNames(checkupJson, 'LossPlace') as LossPlace[];
const PROFILE_ERRORS = enumNames(errorsJson, 'ProfileNameError') as ProfileNameError[];

// Every field any case may carry, so that each code reads as a whole record.
const DOCUMENT_ERRORS = caseNames(errorsH, errorsJson, 'DocumentError').map(
  (code) =>
    ({ code, detail: 'x', schema: 3, accepted: 5, got: 4, min: 6, id: 'a' }) as DocumentError,
);

const CONFIG_ERRORS: ConfigError[] = [
  { code: 'UNREADABLE', file: 'servers.json', detail: 'access denied' },
  { code: 'INVALID', file: 'servers.json', detail: 'line 3: expected a value' },
  { code: 'BAD_ID', id: 'main server' },
  { code: 'DUPLICATE_ID', id: 'main' },
  { code: 'BAD_HOST', id: 'main' },
  { code: 'BAD_PORT', id: 'main' },
  { code: 'BAD_TEXT', field: 'main.name' },
  { code: 'BAD_KEY', id: 'main' },
  ...DOCUMENT_ERRORS.map((error): ConfigError => ({ code: 'CATALOG_REJECTED', error })),
  { code: 'NO_SERVERS' },
];

const PROBLEMS: Problem[] = [
  ...CONFIG_ERRORS.map((error): Problem => ({ code: 'CONFIG', error })),
  { code: 'SERVER_NOT_FOUND', id: 'main' },
  { code: 'STEAM_NOT_FOUND' },
  { code: 'DAYZ_NOT_FOUND' },
  { code: 'STEAM_NOT_RUNNING' },
  { code: 'STEAM_SIGNED_OUT' },
  { code: 'DAYZ_UPDATE_QUEUED' },
  { code: 'DAYZ_DOWNLOADING', size: 0 },
  { code: 'DAYZ_DOWNLOADING', size: 2_500_000_000 },
  { code: 'DAYZ_APPLYING' },
  { code: 'DAYZ_UPDATE_PAUSED' },
  { code: 'DAYZ_VALIDATING' },
  { code: 'DAYZ_FILES_BROKEN' },
  { code: 'DAYZ_STATE_UNKNOWN' },
  { code: 'BATTLEYE_MISSING' },
  { code: 'MAP_COUNT_LOW', have: 65530, need: 1048576 },
  ...DOCUMENT_ERRORS.map((error): Problem => ({ code: 'PASSPORT_REJECTED', error })),
  { code: 'LAUNCHER_UPDATE_REQUIRED' },
  { code: 'LAUNCHER_BELOW_MINIMUM', min: '1.5.0' },
  { code: 'LAUNCHER_UPDATING' },
  { code: 'SERVER_UNAVAILABLE' },
  ...CLOSED.map((reason): Problem => ({ code: 'SERVER_CLOSED', reason, open_at: null })),
  { code: 'SERVER_CLOSED', reason: 'RESTART', open_at: NOW + 600 },
  { code: 'SERVER_UNREACHABLE' },
  { code: 'GAME_VERSION_MISMATCH', client: '1.26.158593', server: '1.27.159674' },
  { code: 'SERVER_GAME_UPDATING', client: '1.27.159674', server: '1.26.158593' },
  { code: 'MOD_LIST_INCOMPLETE' },
  { code: 'PASSPORT_STALE' },
  { code: 'CHANGED' },
  ...(
    [
      'MODS_MISSING',
      'MODS_DOWNLOADING',
      'MODS_UPDATE_PENDING',
      'MODS_UNKNOWN',
      'MODS_MISMATCH',
      'SERVER_UPDATING',
      'SERVER_REJECTED_UPDATE',
    ] as const
  ).flatMap((code): Problem[] => [1, 3, 22].map((count) => ({ code, count }))),
  { code: 'RUNNING' },
  { code: 'LAUNCHING' },
  { code: 'READY' },
  { code: 'LAUNCH_TIMED_OUT' },
  { code: 'BATTLEYE_FAILED' },
  { code: 'GAME_EXITED_EARLY', after_secs: 12 },
  { code: 'GAME_CRASHED', cause: null },
  ...CAUSES.map((cause): Problem => ({ code: 'GAME_CRASHED', cause })),
  { code: 'ALREADY_LAUNCHING' },
  { code: 'ANTIVIRUS_BLOCKED' },
  ...ACTIONS.map((action): Problem => ({ code: 'ACTION_FAILED', action, detail: 'timed out' })),
  { code: 'BAD_WORKSHOP_ID' },
  { code: 'NEWS_NOT_FOUND' },
  ...PROFILE_ERRORS.map((error): Problem => ({ code: 'BAD_PROFILE_NAME', error })),
];

const NAMES = ['WireGuard', 'Proton VPN'];
const FINDINGS: Finding[] = [
  { kind: 'NO_INTERNET' },
  { kind: 'DNS_FAILS' },
  { kind: 'CDN_UNREACHABLE' },
  { kind: 'STEAM_UNREACHABLE' },
  { kind: 'SERVER_SILENT' },
  { kind: 'SERVER_CLOSED' },
  { kind: 'SERVER_NO_ANSWER' },
  { kind: 'LOSSY', lost: 3, sent: 10 },
  { kind: 'HIGH_PING', ms: 180 },
  { kind: 'JUMPY', spread_ms: 95 },
  { kind: 'VPN_ROUTE', names: NAMES },
  { kind: 'VPN_UP', names: NAMES },
  { kind: 'VPN_ON', names: NAMES },
  { kind: 'CLOCK_OFF', seconds: -90 },
  { kind: 'CLOCK_OFF', seconds: 29 },
  ...SERVICE_STATES.map((state): Finding => ({ kind: 'BATTLEYE_SERVICE', state })),
  { kind: 'FOREIGN_DLLS', names: ['d3d9.dll'] },
  { kind: 'DISK_LOW', free: 2_000_000_000 },
  { kind: 'MEMORY_LOW', bytes: 6_000_000_000 },
  { kind: 'PAGE_FILE_OFF' },
  { kind: 'DOCUMENTS_IN_CLOUD' },
  { kind: 'GAME_STUCK' },
  { kind: 'FIREWALL_BLOCKS', names: ['DayZ_x64.exe'] },
  { kind: 'DEFENDER_THREAT', names: ['DayZ_x64.exe'] },
  { kind: 'FOLDER_ACCESS_BLOCKED', names: ['DayZ_x64.exe'] },
  { kind: 'MOD_DAMAGED', id: '1559212036', name: 'CF' },
  { kind: 'PROXY_ON' },
  { kind: 'HOSTS_OVERRIDE', names: ['steamcommunity.com'] },
  ...LOSS_PLACES.map((place): Finding => ({ kind: 'LOSS_FROM', place, hop: 3 })),
];

const MOD_FAULTS: ModFault[] = [
  { kind: 'NO_FOLDER' },
  { kind: 'NO_ADDONS' },
  { kind: 'UNSIGNED', count: 2 },
  { kind: 'DAMAGED', names: ['a.pbo', 'b.pbo'] },
  { kind: 'SMALLER', missing: 1 },
  { kind: 'UNREADABLE' },
];

const JOB_PROBLEMS: ModsJobProblem[] = [
  { kind: 'UNSUPPORTED' },
  { kind: 'STEAM_UNAVAILABLE' },
  { kind: 'SIGNED_OUT' },
  { kind: 'ITEM_FAILED', id: '1559212036', result: 2 },
  { kind: 'ITEM_FAILED', id: '1559212036', result: 54 },
  { kind: 'ITEM_FAILED', id: '1559212036', result: 9 },
  { kind: 'ITEM_FAILED', id: '1559212036', result: 15 },
  { kind: 'STALLED' },
  { kind: 'HELPER_FAILED' },
];

const codes = (list: Array<{ code: string }>) => new Set(list.map((item) => item.code));
const kinds = (list: Array<{ kind: string }>) => new Set(list.map((item) => item.kind));

describe('the sample records', () => {
  it('cover every case the launcher declares', () => {
    expect(codes(PROBLEMS)).toEqual(new Set(caseNames(problemH, problemJson, 'Problem')));
    expect(codes(CONFIG_ERRORS)).toEqual(new Set(caseNames(errorsH, errorsJson, 'ConfigError')));
    expect(kinds(FINDINGS)).toEqual(new Set(caseNames(checkupH, checkupJson, 'Finding')));
    expect(kinds(MOD_FAULTS)).toEqual(new Set(caseNames(modsH, modsJson, 'ModFault')));
    expect(kinds(JOB_PROBLEMS)).toEqual(new Set(caseNames(modsH, modsJson, 'ModsJobProblem')));
  });

  it('name the actions in the order the launcher declares them', () => {
    expect(Object.keys(TEXTS.en.action)).toEqual(ACTIONS);
  });
});

const isSentence = (text: string, language: (typeof LANGUAGES)[number]) =>
  text.trim() !== '' &&
  !/[{}]|undefined|NaN|null/.test(text) &&
  text !== TEXTS[language].bridgeFailed;

describe.each(LANGUAGES)('every record reads as a sentence in %s', (language) => {
  it('problems', () => {
    const bad = PROBLEMS.filter((p) => !isSentence(noticeText(language, p, SERVER, AT), language));
    expect(bad).toEqual([]);
  });

  it('findings, with and without marks', () => {
    const bad = FINDINGS.filter(
      (finding) =>
        !isSentence(findingText(language, finding), language) ||
        findingSegments(language, finding)
          .map((segment) => segment.text)
          .join('') !== findingText(language, finding),
    );
    expect(bad).toEqual([]);
  });

  it('mod-file faults and job problems', () => {
    for (const fault of MOD_FAULTS) {
      expect(isSentence(modCheckFaultText(language, fault), language)).toBe(true);
    }
    for (const problem of JOB_PROBLEMS) {
      expect(isSentence(jobProblemText(language, problem, true), language)).toBe(true);
      expect(isSentence(jobProblemText(language, problem, false), language)).toBe(true);
    }
  });
});

describe('noticeText', () => {
  const en = (problem: Problem) => noticeText('en', problem, SERVER, AT);

  it('says when a restarting server opens only while that time is ahead', () => {
    expect(en({ code: 'SERVER_CLOSED', reason: 'RESTART', open_at: NOW - 60 })).toBe(
      'KOVRA Main is restarting',
    );
    expect(en({ code: 'SERVER_CLOSED', reason: 'RESTART', open_at: NOW + 600 })).toBe(
      'KOVRA Main is restarting. It should open at about 12:10',
    );
    expect(en({ code: 'SERVER_CLOSED', reason: 'RESTART' })).toBe('KOVRA Main is restarting');
    const eleven: Problem = { code: 'SERVER_CLOSED', reason: 'RESTART', open_at: NOW - 1800 };
    const before = { ...AT, nowSeconds: NOW - 3600 };
    expect(noticeText('uk', eleven, SERVER, before)).toBe(
      'KOVRA Main перезапускається. Має відкритися приблизно об 11:30',
    );
  });

  it.each([
    ['STARTING', 'KOVRA Main is loading and will let players in soon'],
    ['BY_ADMIN', 'The admins have closed KOVRA Main for now'],
    ['DOWN', 'KOVRA Main is down'],
    ['OTHER', 'KOVRA Main is not letting players in right now'],
  ] as const)('reads a server closed for %s', (reason, text) => {
    expect(en({ code: 'SERVER_CLOSED', reason, open_at: NOW + 600 })).toBe(text);
  });

  it('shows the size of a DayZ download only when it is known', () => {
    expect(en({ code: 'DAYZ_DOWNLOADING', size: 0 })).toBe('Steam is downloading a DayZ update');
    expect(en({ code: 'DAYZ_DOWNLOADING', size: 2_500_000_000 })).toBe(
      'Steam is downloading a DayZ update (2.5\u00a0GB)',
    );
  });

  it('names the failed action and keeps its detail out', () => {
    for (const detail of ['timed out', 'settings.json: access denied', '{x}']) {
      expect(en({ code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail })).toBe(
        'Could not save the settings. Details are in the log',
      );
    }
    expect(
      noticeText('de', { code: 'ACTION_FAILED', action: 'SIGN_OUT', detail: 'x' }, SERVER, AT),
    ).toBe('Es ist nicht gelungen, dich abzumelden. Details stehen im Protokoll');
  });

  it('reads a crash by its cause', () => {
    expect(en({ code: 'GAME_CRASHED', cause: null })).toBe(TEXTS.en.notice.GAME_CRASHED);
    expect(en({ code: 'GAME_CRASHED' })).toBe(TEXTS.en.notice.GAME_CRASHED);
    expect(en({ code: 'GAME_CRASHED', cause: 'GRAPHICS_DRIVER' })).toBe(
      TEXTS.en.notice.GAME_CRASHED_DRIVER,
    );
    expect(en({ code: 'GAME_CRASHED', cause: 'OUT_OF_MEMORY' })).toBe(
      TEXTS.en.notice.GAME_CRASHED_MEMORY,
    );
  });

  it('puts the versions and counts where they belong', () => {
    expect(en({ code: 'GAME_VERSION_MISMATCH', client: '1.26', server: '1.27' })).toBe(
      'The server runs DayZ 1.27, you have 1.26',
    );
    expect(en({ code: 'SERVER_GAME_UPDATING', client: '1.27', server: '1.26' })).toBe(
      'The server is updating to DayZ 1.27',
    );
    expect(en({ code: 'MODS_MISSING', count: 3 })).toBe(
      'Not downloaded: 3 mods. Subscribe to them in Steam Workshop',
    );
    expect(noticeText('ru', { code: 'MODS_DOWNLOADING', count: 21 }, SERVER, AT)).toBe(
      'Steam загружает: 21 мод',
    );
    expect(en({ code: 'READY' })).toBe('Ready to play: KOVRA Main');
    expect(en({ code: 'GAME_EXITED_EARLY', after_secs: 12 })).toBe(
      'The game closed 12\u00a0s after it started. Send the diagnostics to support',
    );
  });

  it('reads nested errors through their own sentences', () => {
    expect(en({ code: 'CONFIG', error: { code: 'NO_SERVERS' } })).toBe('no servers');
    expect(en({ code: 'PASSPORT_REJECTED', error: { code: 'BAD_SIGNATURE' } })).toBe(
      TEXTS.en.rejected.passport,
    );
    expect(
      en({ code: 'CONFIG', error: { code: 'CATALOG_REJECTED', error: { code: 'EXPIRED' } } }),
    ).toBe(TEXTS.en.rejected.catalog);
    expect(en({ code: 'BAD_PROFILE_NAME', error: 'TOO_LONG' })).toBe(
      'The callsign is longer than 32 characters',
    );
  });
});

describe('values from a newer launcher', () => {
  const unknown = <T,>(value: object) => value as unknown as T;

  it('read as the generic failure rather than a wrong sentence', () => {
    const generic = TEXTS.en.bridgeFailed;
    expect(noticeText('en', unknown<Problem>({ code: 'SOMETHING_NEW' }), SERVER, AT)).toBe(generic);
    const newAction = unknown<Problem>({ code: 'ACTION_FAILED', action: 'NEW', detail: '' });
    expect(noticeText('en', newAction, SERVER, AT)).toBe(generic);
    expect(
      noticeText('en', unknown<Problem>({ code: 'BAD_PROFILE_NAME', error: 'NEW' }), SERVER, AT),
    ).toBe(generic);
    expect(findingText('en', unknown<Finding>({ kind: 'SOMETHING_NEW' }))).toBe(generic);
    expect(findingFix(unknown<Finding>({ kind: 'SOMETHING_NEW' }))).toBeNull();
  });
});

describe('configErrorText and rejectedText', () => {
  it.each([
    [
      { code: 'UNREADABLE', file: 'servers.json', detail: 'denied' },
      'servers.json: cannot be read (denied)',
    ],
    [{ code: 'BAD_ID', id: 'a b' }, 'ID “a b”: use Latin letters, digits, “-” or “_”'],
    [
      { code: 'BAD_TEXT', field: 'main.name' },
      'main.name: empty, longer than 64 characters or contains quotes/control characters',
    ],
    [{ code: 'CATALOG_REJECTED', error: { code: 'NOT_FETCHED' } }, TEXTS.en.rejected.notFetched],
  ] as Array<[ConfigError, string]>)('%j reads %j', (error, text) => {
    expect(configErrorText('en', error)).toBe(text);
  });

  it.each([
    [{ code: 'NOT_FETCHED' }, 'notFetched'],
    [{ code: 'UNREADABLE', detail: 'x' }, 'unreadable'],
    [{ code: 'STATE_UNAVAILABLE', detail: 'x' }, 'unreadable'],
    [{ code: 'UNKNOWN_SCHEMA', schema: 3 }, 'newerSchema'],
    [{ code: 'ROLLBACK', accepted: 5, got: 4 }, null],
    [{ code: 'MISSING' }, null],
  ] as Array<[DocumentError, keyof typeof TEXTS.en.rejected | null]>)(
    '%j reads its own text or the fallback',
    (error, key) => {
      expect(rejectedText('en', error, 'fallback')).toBe(
        key === null ? 'fallback' : TEXTS.en.rejected[key],
      );
    },
  );
});

describe('findingText', () => {
  it.each([
    [-90, 'The computer\'s clock is 2\u00a0min slow'],
    [29, 'The computer\'s clock is 0\u00a0min fast'],
    [31, 'The computer\'s clock is 1\u00a0min fast'],
    [-29, 'The computer\'s clock is 0\u00a0min slow'],
  ])('reads a clock %i s off to the nearest minute', (seconds, start) => {
    expect(findingText('en', { kind: 'CLOCK_OFF', seconds })).toMatch(new RegExp(`^${start}:`));
  });

  it('reads the anti-cheat service by its state', () => {
    const state = (s: (typeof SERVICE_STATES)[number]) =>
      findingText('en', { kind: 'BATTLEYE_SERVICE', state: s });
    expect(state('DISABLED')).toBe(TEXTS.en.checkup.BATTLEYE_DISABLED);
    expect(state('BROKEN')).toBe(TEXTS.en.checkup.BATTLEYE_BROKEN);
    expect(state('MISSING')).toBe(TEXTS.en.checkup.BATTLEYE_MISSING);
    expect(state('STOPPED')).toBe(TEXTS.en.checkup.BATTLEYE_MISSING);
    expect(state('RUNNING')).toBe(TEXTS.en.checkup.BATTLEYE_MISSING);
  });

  it('reads loss by where it starts', () => {
    const from = (place: (typeof LOSS_PLACES)[number]) =>
      findingText('en', { kind: 'LOSS_FROM', place, hop: 4 });
    expect(from('HOME')).toBe(TEXTS.en.checkup.LOSS_HOME);
    expect(from('SERVER')).toBe(TEXTS.en.checkup.LOSS_SERVER);
    expect(from('PROVIDER')).toBe(TEXTS.en.checkup.LOSS_PROVIDER(4));
    expect(from('BEYOND')).toBe(TEXTS.en.checkup.LOSS_BEYOND(4));
  });

  it('reads the spread of a jumpy ping from its field', () => {
    expect(findingText('en', { kind: 'JUMPY', spread_ms: 95 })).toBe(
      'The ping jumps by 95\u00a0ms: the game may stutter',
    );
  });

  it('wraps every inserted value and only those', () => {
    const wrap = (value: string) => `[${value}]`;
    expect(findingText('en', { kind: 'VPN_ON', names: NAMES }, wrap)).toBe(
      'A VPN is on ([WireGuard], [Proton VPN]). If the game kicks or lags, try without it',
    );
    expect(findingText('en', { kind: 'DISK_LOW', free: 2_000_000_000 }, wrap)).toMatch(
      /: \[2\.0\u00a0GB\] free\./,
    );
    expect(findingText('en', { kind: 'LOSSY', lost: 3, sent: 10 }, wrap)).not.toContain('[');
  });
});

describe('findingSegments', () => {
  const plain = (text: string) => ({ text, technical: false });
  const tech = (text: string) => ({ text, technical: true });

  it('sets the finding numbers apart', () => {
    expect(findingSegments('en', { kind: 'LOSSY', lost: 3, sent: 10 })).toEqual([
      plain('The connection is unstable: '),
      tech('3'),
      plain(' of '),
      tech('10'),
      plain(' replies lost. Wi-Fi or a VPN is a common cause'),
    ]);
    const clock = findingSegments('en', { kind: 'CLOCK_OFF', seconds: -90 });
    expect(clock.filter((segment) => segment.technical)).toEqual([tech('2')]);
    expect(findingSegments('en', { kind: 'LOSS_FROM', place: 'HOME', hop: 1 })).toEqual([
      plain(TEXTS.en.checkup.LOSS_HOME),
    ]);
  });

  it('sets each inserted name apart', () => {
    expect(findingSegments('en', { kind: 'VPN_UP', names: NAMES })).toEqual([
      plain('A VPN is on ('),
      tech('WireGuard'),
      plain(', '),
      tech('Proton VPN'),
      plain('), but the game does not go through it'),
    ]);
  });

  it('keeps a name that holds the mark characters in one piece', () => {
    const name = 'CF\uE001 x\uE000y';
    const segments = findingSegments('en', { kind: 'MOD_DAMAGED', id: '1', name });
    expect(segments).toEqual([
      plain('The files of the mod '),
      tech('CF xy'),
      plain(' are damaged: downloading it again helps'),
    ]);
  });
});

describe('markNumbers', () => {
  const plain = (text: string) => ({ text, technical: false });
  const tech = (text: string) => ({ text, technical: true });

  it.each([
    ['30 of 3', ['3', '30'], [tech('30'), plain(' of '), tech('3')]],
    ['3 of 3', ['3', '3'], [tech('3'), plain(' of '), tech('3')]],
    ['3 of 3', ['3'], [tech('3'), plain(' of 3')]],
    ['ping 130 ms', ['13'], [plain('ping 130 ms')]],
    ['ping 130 ms', ['', '130'], [plain('ping '), tech('130'), plain(' ms')]],
    ['12', ['12'], [tech('12')]],
    ['', ['1'], []],
    ['127 and 27', ['27'], [plain('127 and '), tech('27')]],
    ['270 and 27', ['27'], [plain('270 and '), tech('27')]],
  ] as Array<[string, string[], Array<{ text: string; technical: boolean }>]>)(
    '%j with %j',
    (text, needles, segments) => {
      expect(markNumbers(text, needles)).toEqual(segments);
    },
  );
});

describe('findingFix and findingSeverity', () => {
  const fix = (value: Fix) => ({ kind: 'FIX', fix: value });

  it.each([
    [{ kind: 'BATTLEYE_SERVICE', state: 'DISABLED' }, fix('BATTLEYE_SERVICE')],
    [{ kind: 'BATTLEYE_SERVICE', state: 'MISSING' }, { kind: 'VALIDATE' }],
    [{ kind: 'BATTLEYE_SERVICE', state: 'BROKEN' }, { kind: 'VALIDATE' }],
    [{ kind: 'FIREWALL_BLOCKS', names: [] }, fix('FIREWALL')],
    [{ kind: 'CLOCK_OFF', seconds: 300 }, fix('CLOCK')],
    [{ kind: 'PAGE_FILE_OFF' }, fix('PAGE_FILE')],
    [{ kind: 'DNS_FAILS' }, fix('DNS_CACHE')],
    [{ kind: 'FOREIGN_DLLS', names: [] }, fix('FOREIGN_DLLS')],
    [{ kind: 'GAME_STUCK' }, fix('STOP_GAME')],
    [{ kind: 'DISK_LOW', free: 1 }, fix('DISK_CLEANUP')],
    [
      { kind: 'MOD_DAMAGED', id: '1559212036', name: 'CF' },
      { kind: 'REDOWNLOAD', id: '1559212036' },
    ],
    [{ kind: 'DEFENDER_THREAT', names: [] }, fix('PROTECTION_HISTORY')],
    [{ kind: 'FOLDER_ACCESS_BLOCKED', names: [] }, fix('RANSOMWARE_PROTECTION')],
    [{ kind: 'LOSSY', lost: 1, sent: 2 }, null],
    [{ kind: 'NO_INTERNET' }, null],
    [{ kind: 'HOSTS_OVERRIDE', names: [] }, null],
  ] as Array<[Finding, unknown]>)('%j is fixed by %j', (finding, action) => {
    expect(findingFix(finding)).toEqual(action);
  });

  it.each([
    [{ kind: 'CLOCK_OFF', seconds: 300 }, 'bad'],
    [{ kind: 'HOSTS_OVERRIDE', names: [] }, 'bad'],
    [{ kind: 'BATTLEYE_SERVICE', state: 'RUNNING' }, 'bad'],
    [{ kind: 'SERVER_SILENT' }, 'bad'],
    [{ kind: 'SERVER_CLOSED' }, 'warn'],
    [{ kind: 'LOSS_FROM', place: 'HOME', hop: 1 }, 'warn'],
    [{ kind: 'PAGE_FILE_OFF' }, 'warn'],
    [{ kind: 'VPN_ROUTE', names: [] }, 'warn'],
  ] as Array<[Finding, string]>)('%j is %s', (finding, severity) => {
    expect(findingSeverity(finding)).toBe(severity);
  });
});

describe('fixPermissionHint', () => {
  it.each([
    ['BATTLEYE_SERVICE', 'Windows will ask for permission'],
    ['FIREWALL', 'Windows will ask for permission'],
    ['CLOCK', 'Windows will ask for permission'],
    ['PAGE_FILE', 'Windows will ask for permission. Takes effect after a restart'],
    ['FOREIGN_DLLS', 'Moves them into _disabled_by_launcher inside the game folder'],
    ['DNS_CACHE', null],
    ['STOP_GAME', null],
    ['DISK_CLEANUP', null],
  ] as Array<[Fix, string | null]>)('%s: %j', (fix, hint) => {
    expect(fixPermissionHint('en', fix)).toBe(hint);
  });
});

describe('modCheckFaultText', () => {
  it.each([
    [{ kind: 'SMALLER', missing: 1 }, '1\u00a0MB of files missing'],
    [{ kind: 'SMALLER', missing: 1_000_000 }, '1\u00a0MB of files missing'],
    [{ kind: 'SMALLER', missing: 1_000_001 }, '2\u00a0MB of files missing'],
    [{ kind: 'SMALLER', missing: 999_999_999 }, '1.0\u00a0GB of files missing'],
    [{ kind: 'SMALLER', missing: 1_500_000_000 }, '1.5\u00a0GB of files missing'],
    [{ kind: 'UNSIGNED', count: 1 }, '1 file without a signature'],
    [{ kind: 'UNSIGNED', count: 4 }, '4 files without a signature'],
    [
      { kind: 'DAMAGED', names: ['a.pbo', 'b.pbo'] },
      "The mod's files are damaged (a.pbo, b.pbo): downloading it again helps",
    ],
    [{ kind: 'NO_FOLDER' }, "The mod's folder is not on disk"],
  ] as Array<[ModFault, string]>)('%j reads %j', (fault, text) => {
    expect(modCheckFaultText('en', fault)).toBe(text);
  });
});

describe('jobProblemText', () => {
  const j = TEXTS.en.jobProblem;
  const item = (result: number): ModsJobProblem => ({ kind: 'ITEM_FAILED', id: '1', result });

  it.each([
    [item(54), true, j.noSpace],
    [item(54), false, j.noSpace],
    [item(9), true, j.removed],
    [item(15), false, j.removed],
    [item(2), true, j.itemFailedAuto],
    [item(2), false, j.itemFailed],
    [{ kind: 'STEAM_UNAVAILABLE' }, true, j.steamUnavailableAuto],
    [{ kind: 'STEAM_UNAVAILABLE' }, false, j.steamUnavailable],
    [{ kind: 'HELPER_FAILED' }, true, j.helperFailedAuto],
    [{ kind: 'HELPER_FAILED' }, false, j.helperFailed],
    [{ kind: 'SIGNED_OUT' }, true, j.signedOut],
    [{ kind: 'UNSUPPORTED' }, false, j.unsupported],
    [{ kind: 'STALLED' }, true, j.stalled],
  ] as Array<[ModsJobProblem, boolean, string]>)('%j (auto %s)', (problem, auto, text) => {
    expect(jobProblemText('en', problem, auto)).toBe(text);
  });
});

describe('modsJobLine', () => {
  const m = TEXTS.en.modsJob;
  const job = (over: Partial<ModsJob>): ModsJob => ({
    supported: true,
    running: false,
    items: [],
    problem: null,
    steam_starting: false,
    ...over,
  });
  const item = (phase: ModsJobItem['phase'], downloaded: number, total: number): ModsJobItem => ({
    id: `${phase}-${downloaded}-${total}`,
    phase,
    downloaded,
    total,
  });
  const running = (...items: ModsJobItem[]) => job({ running: true, items });
  const failed = job({ problem: { kind: 'ITEM_FAILED', id: '1', result: 2 } });
  const known = job({
    running: true,
    steam_starting: true,
    items: [
      item('DOWNLOADING', 600_000_000, 1_000_000_000),
      item('INSTALLING', 3_000_000_000, 2_000_000_000),
      item('DONE', 7_000_000_000, 7_000_000_000),
      item('FAILED', 0, 9_000_000_000),
    ],
  });

  it.each([
    ['an unsupported job', job({ supported: false, running: true }), 3, 'LAUNCHER', null],
    ['Steam starting, nothing asked yet', job({ steam_starting: true }), 3, 'LAUNCHER', m.steamStarting],
    ['an item of unknown size', running(item('DOWNLOADING', 5, 10), item('QUEUED', 0, 0)), 2, 'LAUNCHER', m.working],
    ['all items done', running(item('DONE', 10, 10)), 0, 'LAUNCHER', m.working],
    ['a running job with no items', running(), 1, 'LAUNCHER', m.working],
    ['items of known size', known, 2, 'LAUNCHER', 'Steam is downloading the mods: 2.6\u00a0GB of 3.0\u00a0GB · 2 mods left'],
    ['a problem the launcher retries', failed, 2, 'LAUNCHER', TEXTS.en.jobProblem.itemFailedAuto],
    ['a problem left to the player', failed, 2, 'ASK', TEXTS.en.jobProblem.itemFailed],
    ['nothing waiting', job({}), 0, 'LAUNCHER', null],
    ['the player to ask', job({}), 2, 'ASK', null],
    ['the launcher about to ask', job({}), 2, 'LAUNCHER', m.waiting],
    ['a version mismatch', job({}), 1, 'MISMATCH', m.mismatch],
    ['no accepted passport', job({}), 1, 'UNSIGNED', m.byButton],
  ] as Array<[string, ModsJob, number, ModsBy, string | null]>)('%s', (_, value, waiting, by, text) => {
    expect(modsJobLine('en', value, waiting, by)).toBe(text);
  });

  it('picks the verb by the count in Polish and Czech', () => {
    const downloading = (n: number) =>
      running(...Array.from({ length: n }, (_, i) => item('DOWNLOADING', i, 1_000_000)));
    expect(modsJobLine('pl', downloading(1), 1, 'LAUNCHER')).toMatch(/ · został 1 mod$/);
    expect(modsJobLine('pl', downloading(3), 3, 'LAUNCHER')).toMatch(/ · zostały 3 mody$/);
    expect(modsJobLine('pl', downloading(5), 5, 'LAUNCHER')).toMatch(/ · zostało 5 modów$/);
    expect(modsJobLine('cs', downloading(1), 1, 'LAUNCHER')).toMatch(/ · zbývá 1 mod$/);
    expect(modsJobLine('cs', downloading(3), 3, 'LAUNCHER')).toMatch(/ · zbývají 3 mody$/);
    expect(modsJobLine('cs', downloading(5), 5, 'LAUNCHER')).toMatch(/ · zbývá 5 modů$/);
  });
});

describe('commandErrorText', () => {
  it('reads a problem record as its notice', () => {
    expect(commandErrorText('en', { code: 'READY' }, SERVER, AT)).toBe('Ready to play: KOVRA Main');
  });

  it.each([['invoke failed'], [new Error('boom')], [null], [undefined], [{ code: 5 }], [42]])(
    '%j reads as the generic failure',
    (error) => {
      expect(commandErrorText('en', error, SERVER, AT)).toBe(
        'The launcher could not do that. Try again',
      );
      expect(commandErrorText('ru', error, SERVER, AT)).toBe(TEXTS.ru.bridgeFailed);
    },
  );
});

// While the launcher's log cannot be written, the failures that send the player to the log name the
// file that took its lines instead, or say that none could be kept; in every language.
describe('where the details of a failure are', () => {
  const FILE = 'C:\\Users\\Ivan\\AppData\\Local\\Temp\\kovra-launcher.4242.0.log';
  const failures = (language: (typeof LANGUAGES)[number]) => [
    noticeText(language, { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'x' }, SERVER, AT),
    jobProblemText(language, { kind: 'HELPER_FAILED' }, false),
    withDetailsPlace(language, PAGE_TEXTS[language].live.installFailed),
  ];

  it.each(LANGUAGES)('%s names the log while it takes the lines', (language) => {
    setLogPlace(null, false);
    for (const text of failures(language)) expect(text).toContain(TEXTS[language].logPlace.inLog);
  });

  it.each(LANGUAGES)('%s names the file that took them instead', (language) => {
    setLogPlace(FILE, false);
    try {
      for (const text of failures(language)) {
        expect(text).toContain(TEXTS[language].logPlace.elsewhere(FILE));
        expect(text).not.toContain(TEXTS[language].logPlace.inLog);
      }
    } finally {
      setLogPlace(null, false);
    }
  });

  it.each(LANGUAGES)('%s says that none could be kept', (language) => {
    setLogPlace(null, true);
    try {
      for (const text of failures(language)) {
        expect(text).toContain(TEXTS[language].logPlace.none);
        expect(text).not.toContain(TEXTS[language].logPlace.inLog);
      }
    } finally {
      setLogPlace(null, false);
    }
  });
});
