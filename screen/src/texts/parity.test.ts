import { describe, expect, it } from 'vitest';
import { formatSize } from './format';
import { LANGUAGES, type Language } from './languages';
import type { Weather } from './records';
import { HOME_TEXTS, HUD_LABELS, HUD_WORDS, TEXTS } from './tables';

type Leaf = { path: string; value: unknown };

// Every key of a table with its value, depth first in table order; lists are leaves.
function leaves(value: unknown, path = ''): Leaf[] {
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
    return Object.entries(value).flatMap(([key, inner]) =>
      leaves(inner, path === '' ? key : `${path}.${key}`),
    );
  }
  return [{ path, value }];
}

const COUNTS = [0, 1, 2, 3, 4, 5, 11, 12, 21, 22, 25, 101, 111];
const counts = () => COUNTS.map((n) => [n]);
const names = [['WireGuard'], ['WireGuard, Proton VPN']];
const server = [['KOVRA Main']];
const version = [['1.4.2']];

// Sample arguments for every builder; a builder without samples fails the test below.
function samples(language: Language): Record<string, unknown[][]> {
  const size = (bytes: number) => formatSize(language, bytes);
  const weather = (temperature: number, sky: Weather['sky']): Weather => ({
    temperature,
    sky,
    wind: 4,
    observed_at: 1_760_000_000,
  });
  const mods = (n: number) => TEXTS[language].modCount(n);
  return {
    'play.modsProgress': [[null], [0], [42], [100]],
    'modsRow.some': [[3, 5]],
    'modsRow.all': counts(),
    'modsJob.progress': COUNTS.map((n) => [size(1_234_000_000), size(3_000_000_000), n]),
    'modsJob.need': counts(),
    'steamRestart.warningIn': [[30]],
    'servers.players': [[12, 60]],
    'servers.ping': [[48]],
    'checkup.lastGameLine': [
      [42, 0, 0],
      [42, 3, 17],
    ],
    'checkup.lastGameBad': [[12]],
    'checkup.lastGameSwitches': counts(),
    'checkup.link': [
      [null, 10, 10],
      [null, 1, 1],
      [48, 2, 10],
    ],
    'checkup.LOSSY': [
      [3, 10],
      [1, 1],
      [2, 22],
    ],
    'checkup.HIGH_PING': [[180]],
    'checkup.JUMPY': [[95]],
    'checkup.VPN_ROUTE': names,
    'checkup.VPN_UP': names,
    'checkup.VPN_ON': names,
    'checkup.CLOCK_OFF': [
      [5, true],
      [2, false],
    ],
    'checkup.FOREIGN_DLLS': [['d3d9.dll']],
    'checkup.DISK_LOW': [[size(2_500_000_000)], [size(400_000_000)]],
    'checkup.MEMORY_LOW': [[size(6_000_000_000)]],
    'checkup.MOD_DAMAGED': [['CF']],
    'checkup.DEFENDER_THREAT': [['DayZ_x64.exe']],
    'checkup.FOLDER_ACCESS_BLOCKED': [['DayZ_x64.exe']],
    'checkup.FIREWALL_BLOCKS': [['DayZ_x64.exe']],
    'checkup.HOSTS_OVERRIDE': [['steamcommunity.com']],
    'checkup.LOSS_PROVIDER': [[3]],
    'checkup.LOSS_BEYOND': [[5]],
    'modCheck.UNSIGNED': counts(),
    'modCheck.DAMAGED': [['a.pbo, b.pbo']],
    'modCheck.SMALLER': [[size(1_000_000)], [size(1_500_000_000)]],
    'head.played': [[1], [214]],
    'head.playedMin': [[1], [59]],
    'head.lastIn': [['14 Oct, 22:51']],
    'band.weather': [
      [weather(-3, 'SNOW')],
      [weather(0, 'FOG')],
      [weather(7, 'CLEAR')],
      [weather(12, 'CLOUDY')],
      [weather(9, 'OVERCAST')],
      [weather(15, 'RAIN')],
    ],
    'band.queued': counts(),
    'band.restartAt': [['11:30'], ['12:30']],
    'band.restartSoon': counts(),
    'newsPage.newN': counts(),
    'newsPage.allPosts': counts(),
    'newsPage.posts': counts(),
    'newsPage.unreadNote': counts(),
    'newsPage.next': [['Update 1.27']],
    'modsPage.count': counts(),
    'modsPage.set': COUNTS.map((n) => ['Chernarus', n]),
    'modsPage.serverMod': [[1], [2], [3], [11], [21]],
    'modsPage.readyOf': [[3, 5]],
    'modsPage.totals': [[size(1_200_000_000), size(3_000_000_000), 2, 5]],
    'modsPage.eta': [[12, `${size(5_200_000)}/s`]],
    'modsPage.progress': [[0], [42], [100]],
    'modsPage.loadOrder': [[1], [3], [12]],
    'modsPage.order': [[3, 7]],
    'settingsPage.problems': counts(),
    'settingsPage.changes': counts(),
    'settingsPage.upToDate': version,
    'settingsPage.available': version,
    'settingsPage.checked': [['14 Oct, 22:51']],
    'settingsPage.checkFailed': version,
    'settingsPage.lastFailed': [[null], ['14 Oct, 22:51']],
    'settingsPage.required': version,
    'settingsPage.notChecked': version,
    'settingsPage.current': version,
    'settingsPage.staffActions': counts(),
    'settingsPage.matches': version,
    'settingsPage.serverVersion': version,
    'settingsPage.mapLow': [[65530, 1048576]],
    modCount: counts(),
    'config.UNREADABLE': [['servers.json', 'access denied']],
    'config.INVALID': [['servers.json', 'line 3: expected a value']],
    'config.BAD_ID': [['main server']],
    'config.DUPLICATE_ID': [['main']],
    'config.BAD_HOST': [['main']],
    'config.BAD_PORT': [['main']],
    'config.BAD_TEXT': [['main.name']],
    'config.BAD_KEY': [['main']],
    'notice.SERVER_NOT_FOUND': [['main']],
    'notice.DAYZ_DOWNLOADING': [[null], [size(2_500_000_000)]],
    'notice.MAP_COUNT_LOW': [[65530, 1048576]],
    'notice.LAUNCHER_BELOW_MINIMUM': version,
    'notice.SERVER_UNAVAILABLE': server,
    'notice.SERVER_CLOSED_RESTART': [
      ['KOVRA Main', null],
      ['KOVRA Main', '11:30'],
      ['KOVRA Main', '22:51'],
    ],
    'notice.SERVER_CLOSED_STARTING': server,
    'notice.SERVER_CLOSED_BY_ADMIN': server,
    'notice.SERVER_CLOSED_DOWN': server,
    'notice.SERVER_CLOSED_OTHER': server,
    'notice.SERVER_UNREACHABLE': server,
    'notice.GAME_VERSION_MISMATCH': [['1.27.159674', '1.26.158593']],
    'notice.SERVER_GAME_UPDATING': [['1.27.159674']],
    'notice.MODS_MISSING': COUNTS.map((n) => [mods(n)]),
    'notice.MODS_DOWNLOADING': [[mods(1)], [mods(3)]],
    'notice.MODS_UPDATE_PENDING': [[mods(2)]],
    'notice.MODS_UNKNOWN': [[mods(5)]],
    'notice.MODS_MISMATCH': [[mods(1)]],
    'notice.SERVER_UPDATING': [[mods(3)]],
    'notice.SERVER_REJECTED_UPDATE': [[mods(2)]],
    'notice.READY': server,
    'notice.GAME_EXITED_EARLY': [[12]],
    'notice.ACTION_FAILED': Object.values(TEXTS[language].action).map((phrase) => [phrase]),
    signInByHand: [['https://site.example/auth/launcher/start?port=4100&state=s']],
    'signInEnded.EXPIRED': [1, 2, 5, 10, 21].map((minutes) => [minutes, HOME_TEXTS[language].steam]),
    'signInEnded.DENIED': [[HOME_TEXTS[language].steam]],
    'signInEnded.FAILED': [[HOME_TEXTS[language].steam]],
    'logPlace.elsewhere': [['C:\\Users\\Ivan\\AppData\\Local\\Temp\\kovra-launcher.4242.0.log']],
  };
}

// Every text a table can produce: its plain texts, list lines and every builder's sample outputs.
function outputs(language: Language): Leaf[] {
  const table = samples(language);
  return leaves(TEXTS[language]).flatMap(({ path, value }) => {
    if (typeof value === 'function') {
      const calls = table[path] ?? [];
      return calls.map((args) => ({
        path: `${path}(${args.map(String).join(', ')})`,
        value: (value as (...a: unknown[]) => unknown)(...args),
      }));
    }
    if (Array.isArray(value)) {
      return value.map((line, i) => ({ path: `${path}[${i}]`, value: line }));
    }
    return [{ path, value }];
  });
}

const UNITS = ['s', 'ms', 'min', 'h', 'MB', 'GB', 'm/s', '%'].concat(
  ['с', 'мс', 'мин', 'хв', 'ч', 'год', 'МБ', 'ГБ', 'м/с'],
);
const SPACED_UNIT = new RegExp(
  `\\d (?:${UNITS.map((u) => u.replace('/', '\\/')).join('|')})(?!\\p{L})`,
  'u',
);

describe('text tables', () => {
  const english = leaves(TEXTS.en);

  // The reason line puts the address of the sentence in an element of its own, found at its end.
  it.each(LANGUAGES)('%s ends the sentence of the sign-in by hand with its address', (language) => {
    const address = 'https://site.example/auth/launcher/start?port=4100&state=s';
    expect(TEXTS[language].signInByHand(address).endsWith(` ${address}`)).toBe(true);
  });

  it.each(LANGUAGES)('%s has the English keys in the English order', (language) => {
    expect(leaves(TEXTS[language]).map((leaf) => leaf.path)).toEqual(
      english.map((leaf) => leaf.path),
    );
  });

  it.each(LANGUAGES)('%s holds the same kind of value under every key', (language) => {
    const kind = (value: unknown) =>
      Array.isArray(value) ? `list of ${value.length}` : typeof value;
    const kinds = leaves(TEXTS[language]).map(({ path, value }) => [path, kind(value)]);
    expect(kinds).toEqual(english.map(({ path, value }) => [path, kind(value)]));
  });

  it('has sample arguments for every builder', () => {
    const table = samples('en');
    const builders = english.filter((leaf) => typeof leaf.value === 'function');
    const missing = builders.filter((leaf) => table[leaf.path] === undefined);
    expect(missing.map((leaf) => leaf.path)).toEqual([]);
  });

  it.each(LANGUAGES)('%s builds whole sentences from the samples', (language) => {
    // A settings section's subtitle is the one text that may be empty.
    const mayBeEmpty = (path: string) => /^settingsPage\.sections\.\w+\[1\]$/.test(path);
    const broken = outputs(language).filter(
      ({ path, value }) =>
        typeof value !== 'string' ||
        (value.trim() === '' && !mayBeEmpty(path)) ||
        /[{}]|undefined|NaN|null/.test(value),
    );
    expect(broken).toEqual([]);
  });

  it.each(LANGUAGES.filter((language) => language !== 'en'))(
    '%s uses its own quotation marks outside the Windows steps',
    (language) => {
      const straight = outputs(language).filter(
        ({ path, value }) => !path.startsWith('antivirus[') && String(value).includes('"'),
      );
      expect(straight).toEqual([]);
    },
  );

  it.each(LANGUAGES)('%s joins every number to its unit with a no-break space', (language) => {
    const spaced = outputs(language).filter(({ value }) => SPACED_UNIT.test(String(value)));
    expect(spaced).toEqual([]);
  });

  it.each(LANGUAGES)('%s writes minus, ellipsis and dash as single characters', (language) => {
    const ascii = outputs(language).filter(({ value }) => /\.\.\.| - |--/.test(String(value)));
    expect(ascii).toEqual([]);
    const frost = { temperature: -3, sky: 'SNOW', wind: 1, observed_at: 0 } as const;
    expect(TEXTS[language].band.weather(frost)).toMatch(/^\u22123°/);
  });

  // Names, units and the few words these languages take over from English as they are.
  const SHARED_WITH_ENGLISH = new Set([
    '', 'DayZ', 'Steam', 'DayZ · Steam', 'Discord', 'vm.max_map_count', '—', 'ms', 'GB', 'MB', 'Enter',
    'Online', 'Offline', 'Ping', 'Server', 'Mods', 'News', 'Support', 'Updates', 'Version', 'Animation',
  ]);

  it.each(LANGUAGES.filter((language) => language !== 'en'))(
    '%s leaves no English text untranslated',
    (language) => {
      // The fixed texts; builders differ from English in their words around the arguments.
      const fixed = (l: Language) => outputs(l).filter(({ path }) => !path.includes('('));
      const english = new Map(fixed('en').map(({ path, value }) => [path, value]));
      const same = fixed(language).filter(
        ({ path, value }) => value === english.get(path) && !SHARED_WITH_ENGLISH.has(String(value)),
      );
      expect(same).toEqual([]);
    },
  );

  // The hint on the play button names the key to press, as the keyboard shows it; it is no verb.
  it.each(LANGUAGES)('%s names the Enter key on the play button', (language) => {
    expect(TEXTS[language].band.enter).toBe('Enter');
  });

  it.each(LANGUAGES)('%s map labels are capitals, the unit aside', (language) => {
    const { m, ...labels } = HUD_LABELS[language];
    for (const label of Object.values(labels)) {
      expect(label).toBe(label.toLocaleUpperCase(TEXTS[language].locale));
    }
    expect(m).toBe(m.toLocaleLowerCase(TEXTS[language].locale));
    expect(labels.optic).toMatch(/ 90° .*KOVRA$/);
    expect(labels.guarded).toMatch(/NWAF$/);
    expect(Object.keys(HUD_LABELS[language])).toEqual(Object.keys(HUD_LABELS.en));
  });

  // Capitals are made from the words, never the words from capitals: "ß" and the dotted and
  // dotless i do not survive a round trip through capitals.
  it.each(LANGUAGES)('%s keeps its map words as running text writes them and makes the labels from them', (language) => {
    const locale = TEXTS[language].locale;
    const { m, ...words } = HUD_WORDS[language];
    for (const [key, word] of Object.entries(words)) {
      expect(word, key).toMatch(/\p{Ll}/u);
      expect(HUD_LABELS[language][key as keyof typeof words], key).toBe(word.toLocaleUpperCase(locale));
    }
    expect(HUD_LABELS[language].m).toBe(m);
    expect(Object.keys(HUD_WORDS[language])).toEqual(Object.keys(HUD_LABELS.en));
  });

  it('writes the German map labels with the capitals of ß', () => {
    expect(HUD_WORDS.de.enh).toBe('vergrößern');
    expect(HUD_LABELS.de.enh).toBe('VERGRÖSSERN');
  });
});

describe('home texts', () => {
  it.each(LANGUAGES)('%s has the English keys in the English order', (language) => {
    expect(leaves(HOME_TEXTS[language]).map((l) => l.path)).toEqual(
      leaves(HOME_TEXTS.en).map((l) => l.path),
    );
  });

  it('takes the shared words from the language table', () => {
    for (const language of LANGUAGES) {
      const home = HOME_TEXTS[language];
      const t = TEXTS[language];
      expect(home.logo).toBe('KOVRA');
      expect(home.code).toBe(language.toUpperCase());
      expect(home.modsNav).toBe(t.head.mods);
      expect(home.test).toBe(t.foot.testServer);
      expect(home.phase).toEqual(t.band.phase);
      expect(home.bar.support).toBe(`${t.bar.support} · ${t.bar.later}`);
      expect(home.cs.TOO_LONG).toBe(t.profileName.TOO_LONG);
    }
  });

  it('gives English and Russian their own wordings', () => {
    expect(HOME_TEXTS.en.steam).toBe('Sign in through Steam');
    expect(HOME_TEXTS.en.skip).toBe('Any key — skip');
    expect(HOME_TEXTS.en.noServers).toBe('No servers');
    expect(HOME_TEXTS.en.bar.support).toBe('Support · later');
    expect(HOME_TEXTS.ru.skip).not.toBe(TEXTS.ru.skip);
    expect(HOME_TEXTS.ru.noServers).not.toBe(TEXTS.ru.config.NO_SERVERS);
    expect(HOME_TEXTS.ru.cs.BAD_CHARACTER).not.toBe(TEXTS.ru.profileName.BAD_CHARACTER);
    expect(HOME_TEXTS.ru.steam).toBe(TEXTS.ru.head.steamIn);
    for (const language of ['uk', 'pl', 'cs', 'de'] as const) {
      expect(HOME_TEXTS[language].skip).toBe(TEXTS[language].skip);
      expect(HOME_TEXTS[language].steam).toBe(TEXTS[language].head.steamIn);
    }
  });

  it.each([
    ['uk', 'Немає серверів'],
    ['pl', 'Brak serwerów'],
    ['cs', 'Žádné servery'],
    ['de', 'Keine Server'],
  ] as const)('%s writes "no servers" with a capital first letter', (language, text) => {
    expect(HOME_TEXTS[language].noServers).toBe(text);
  });
});
