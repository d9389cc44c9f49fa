// The news and mods screens in Chromium: every showcase state at two window sizes in two
// languages, kept as screenshots, with no clipped text and no overlapping blocks; and the
// commands the screens send. Covers come from the test server's own origin.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import {
  booted,
  browserForFile,
  fakeRecord,
  limitFromSlowest,
  resizeTo,
  screenshot,
  sendSnapshot,
  settled,
  snapshotFixture,
  type FakeShellOptions,
  type Snapshot,
} from './page_harness';

const browsing = browserForFile();

// The slowest test here on two loaded cores, in seconds.
const LIMIT = limitFromSlowest(50.3);

// The live server answer as the back end writes it.
const answer = (snapshotFixture('full').readiness as { server: unknown }).server;

const LANGS = ['en', 'ru', 'uk', 'pl', 'cs', 'de'] as const;

function text(title: string, summary: string, fallback = false) {
  return { title, summary, fallback };
}

function post(k: number, over: Record<string, unknown> = {}) {
  const steam = k % 3 === 1;
  const en = text(
    steam ? `DayZ status report ${k}: changes to the survivor experience` : `Server wipe ${k} and the new trader at Green Mountain`,
    'The map resets on Friday at 18:00; bases, vehicles and storage go. Characters stay, and the new trader opens the same evening.',
  );
  const ru = text(
    steam ? `Отчёт о состоянии DayZ ${k}: изменения для выживших` : `Вайп сервера ${k} и новый торговец на Зелёной горе`,
    'Карта обнуляется в пятницу в 18:00: базы, машины и тайники пропадут. Персонажи останутся, а новый торговец откроется тем же вечером.',
  );
  const texts = Object.fromEntries(LANGS.map((l) => [l, l === 'ru' ? ru : { ...en, fallback: l !== 'en' }]));
  return {
    id: `${steam ? 'steam' : 'site'}:${k}`,
    source: steam ? 'STEAM' : 'SITE',
    date: 1767225600 - k * 86400,
    cover: k % 2 === 0 ? `news-${k}-0123456789abcdef` : null,
    unread: k < 3,
    ...texts,
    ...over,
  };
}

const loaded = { loaded: true, outdated: false, problem: null };

function base(lang: string, change: (s: Snapshot) => void): Snapshot {
  return snapshotFixture('empty', (s) => {
    s.seq = 1;
    s.settings.language = lang;
    s.settings.server_id = 'eu-1';
    s.settings.mods_consent = true;
    s.settings.auto_download_mods = true;
    s.servers = [{ id: 'eu-1', name: 'KOVRA 1', address: '203.0.113.7:2302', live: answer, checked: true, has_passport: true }];
    change(s);
  });
}

function news(lang: string, over: Record<string, unknown>): Snapshot {
  return base(lang, (s) => {
    s.news = { posts: Array.from({ length: 8 }, (_, k) => post(k)), site: loaded, steam: loaded, loading: false, ...over };
  });
}

interface Case {
  snapshot: (lang: string) => Snapshot;
  // What to do once the screen shows, to reach the state.
  act?: (page: Page) => Promise<void>;
  fail?: Record<string, unknown>;
  // Only a page that has never heard the server shows the state.
  fresh?: boolean;
}

const NEWS: Record<string, Case> = {
  front: { snapshot: (l) => news(l, {}) },
  read: { snapshot: (l) => news(l, { posts: Array.from({ length: 8 }, (_, k) => post(k, { unread: false })) }) },
  all: { snapshot: (l) => news(l, {}), act: (p) => p.click('.news .head .push') },
  rubric: {
    snapshot: (l) => news(l, {}),
    act: async (p) => {
      await p.click('.news .head .push');
      await p.click('.rubrics .rubric:nth-of-type(2)');
    },
  },
  story: { snapshot: (l) => news(l, {}), act: (p) => p.click('.card.lead'), fail: { open_news: { code: 'ACTION_FAILED', action: 'OPEN_LINK', detail: 'no browser' } } },
  empty: { snapshot: (l) => news(l, { posts: [] }) },
  failed: {
    snapshot: (l) =>
      news(l, { posts: [], site: { loaded: false, outdated: false, problem: 'HTTP_STATUS' }, steam: { loaded: false, outdated: false, problem: 'NEWER_VERSION' } }),
  },
  loading: { snapshot: (l) => base(l, (s) => (s.news = null)) },
  notes: {
    snapshot: (l) =>
      news(l, { site: { loaded: true, outdated: true, problem: null }, steam: { loaded: false, outdated: false, problem: 'HTTP_STATUS' } }),
  },
};

function mod(id: string, name: string, state: string, versions: [string | null, string | null, string | null] = ['5512', '5512', '5512']) {
  return { id, name, state, local: versions[0], server: versions[1], workshop: versions[2] };
}

const SET = [
  mod('1559212036', 'Community Framework', 'READY'),
  mod('1564026768', 'Code Lock', 'READY'),
  mod('1646187754', 'Base Building Plus', 'READY'),
  mod('1828439124', 'Dabs Framework', 'READY'),
  mod('2116151222', 'Mass Many Item Overhaul', 'READY'),
];

function readiness(state: string, notice: Record<string, unknown>, mods: unknown[], over: Record<string, unknown> = {}) {
  return {
    server_id: 'eu-1',
    state,
    notice,
    mods,
    server: answer,
    mods_incomplete: false,
    client_version: '1.27',
    version_unchecked: false,
    steam_login_unchecked: false,
    passport: { kind: 'ACCEPTED', revision: 3, build: '1.27', outdated: false },
    ...over,
  };
}

const withStates = (...states: string[]) => SET.map((m, k) => ({ ...m, state: states[k] ?? 'READY' }));
const job = (over: Record<string, unknown> = {}) => ({ supported: true, running: false, items: [], problem: null, steam_starting: false, ...over });
const selectFirst = (p: Page) => p.click('.tile[data-mod="1559212036"]');

function mods(lang: string, change: (s: Snapshot) => void): Snapshot {
  return base(lang, (s) => {
    s.readiness = readiness('READY', { code: 'READY' }, SET);
    s.mods_job = job();
    change(s);
  });
}

const missingSet = withStates('MISSING', 'READY', 'UPDATE_PENDING', 'MISSING');

const MODS: Record<string, Case> = {
  ready: { snapshot: (l) => mods(l, () => {}) },
  downloading: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, withStates('DOWNLOADING', 'READY', 'DOWNLOADING', 'MISSING'));
        s.mods_job = job({
          running: true,
          items: [
            { id: '1559212036', phase: 'DOWNLOADING', downloaded: 31457280, total: 52428800 },
            { id: '1646187754', phase: 'INSTALLING', downloaded: 10485760, total: 10485760 },
            { id: '1828439124', phase: 'QUEUED', downloaded: 0, total: 2097152 },
          ],
        });
      }),
  },
  outdated: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_UPDATE_PENDING', count: 1 }, withStates('READY', 'UPDATE_PENDING'), {
          passport: { kind: 'ACCEPTED', revision: 3, build: '1.27', outdated: true },
        });
      }),
  },
  missing: { snapshot: (l) => mods(l, (s) => (s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, missingSet))) },
  error: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, missingSet);
        s.mods_job = job({ items: [{ id: '1559212036', phase: 'FAILED', downloaded: 0, total: 0 }], problem: { kind: 'ITEM_FAILED', id: '1559212036', result: 15 } });
      }),
    fail: { download_mods: { code: 'ACTION_FAILED', action: 'DOWNLOAD_MODS', detail: 'the helper did not start' } },
    act: (p) => p.click('[data-testid="mods-download"]'),
  },
  long: {
    snapshot: (l) =>
      mods(l, (s) => {
        const many = Array.from({ length: 16 }, (_, k) =>
          mod(`2${String(k).padStart(9, '0')}`, `Extraordinarily Long Community Mod Name Number ${k + 1} With Extras`, k % 4 === 0 ? 'MISSING' : 'READY'),
        );
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 4 }, many, { mods_incomplete: true });
      }),
  },
  detail: { snapshot: (l) => mods(l, (s) => (s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, missingSet))), act: selectFirst },
  empty: { snapshot: (l) => mods(l, (s) => (s.readiness = readiness('READY', { code: 'READY' }, []))) },
  unknown: { snapshot: (l) => mods(l, (s) => (s.readiness = null)), fresh: true },
  ask: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.settings.mods_consent = false;
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, missingSet);
      }),
  },
  offer: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_UPDATE_PENDING', count: 1 }, withStates('READY', 'SERVER_UPDATING'));
        s.mods_job = job({ items: [{ id: '1564026768', phase: 'DONE', downloaded: 10, total: 10 }] });
      }),
  },
  starting: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_MISSING', count: 2 }, missingSet);
        s.mods_job = job({ steam_starting: true });
      }),
  },
  'check-ok': { snapshot: (l) => mods(l, (s) => (s.mod_check = { id: '1559212036', phase: 'DONE', faults: [] })), act: selectFirst },
  'check-faults': {
    snapshot: (l) =>
      mods(l, (s) => {
        s.mod_check = { id: '1559212036', phase: 'DONE', faults: [{ kind: 'DAMAGED', names: ['cf_scripts.pbo', 'cf_gui.pbo'] }, { kind: 'UNSIGNED', count: 2 }] };
      }),
    act: selectFirst,
  },
  redownloading: {
    snapshot: (l) =>
      mods(l, (s) => {
        s.steam_restarting = true;
        s.mod_check = { id: '1559212036', phase: 'REDOWNLOADING', faults: [] };
      }),
    act: selectFirst,
  },
};

interface Measure {
  clipped: string[];
  overlaps: string[];
}

async function openScreen(screen: string, state: string, c: Case, lang: string, width = 1280, height = 720): Promise<Page> {
  const shell: FakeShellOptions = { snapshot: c.snapshot(lang), coverBase: inject('coverBase'), fail: c.fail };
  const page = await browsing.open({ width, height, reducedMotion: 'reduce', query: `?screen=${screen}&state=${state}`, shell });
  await booted(page);
  await page.waitForSelector(`[data-screen="${screen}"] #screen-title`);
  await c.act?.(page);
  return page;
}

// Every cover shows its picture: each cover holds its image, each image has loaded, and a post's
// picture has its pixels (a broken one is only there until the page puts the map crop in its
// place, so it is waited out rather than seen).
async function coversSettled(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const covers = document.querySelectorAll('.cover');
    const imgs = [...document.querySelectorAll<HTMLImageElement>('.cover img')];
    return (
      imgs.length === covers.length &&
      imgs.every((img) => img.complete && (!img.classList.contains('post') || img.naturalWidth > 0))
    );
  });
}

const SIZES = [
  [1280, 720],
  [1920, 1080],
] as const;

// A screenshot of the state the page shows, with no clipped text and no overlapping blocks.
async function shoot(page: Page, screen: string, state: string, lang: string, width: number, height: number): Promise<void> {
  await coversSettled(page);
  await screenshot(page, `${screen}-${state}-${width}x${height}-${lang}`);
  const measure = await page.evaluate(() => (window as unknown as { __measure?: () => Measure }).__measure?.() ?? null);
  expect(measure?.clipped, `${width}×${height}`).toEqual([]);
  expect(measure?.overlaps, `${width}×${height}`).toEqual([]);
}

describe.each([
  ['news', NEWS],
  ['mods', MODS],
] as const)('%s screenshots', LIMIT, (screen, cases) => {
  // The states that a snapshot makes are shown on one page per language and window size, which
  // opens at 1280×720 (and is then made larger) and takes each state as a later snapshot, as the
  // launcher sends them; a window made smaller while a screen is open draws the map below without
  // its place names, so no page changes its size between states. A state that the user's steps
  // make, or that only a fresh page shows, gets a page of its own, measured at both sizes.
  const all = Object.entries(cases);
  const bySnapshot = all.filter(([, c]) => c.act === undefined && c.fail === undefined && c.fresh !== true);
  const ownPage = all.filter((entry) => !bySnapshot.includes(entry));
  for (const lang of ['en', 'ru'] as const)
    describe(`one page per window size in ${lang}`, () => {
      const pages: Page[] = [];
      let seq = 1;
      const [first, firstCase] = bySnapshot[0]!;
      beforeAll(async () => {
        for (const [width, height] of SIZES) {
          const page = await openScreen(screen, first, firstCase, lang);
          pages.push(page);
          await resizeTo(page, width, height);
        }
      });
      afterAll(async () => {
        for (const page of pages) await page.close();
      });

      for (const [state, c] of bySnapshot)
        it(`${state} in ${lang} at 1280×720 and 1920×1080`, async () => {
          if (state !== first) seq += 1;
          for (const [k, [width, height]] of SIZES.entries()) {
            const page = pages[k]!;
            if (state !== first) {
              await sendSnapshot(page, { ...c.snapshot(lang), seq });
              await settled(page);
            }
            await shoot(page, screen, state, lang, width, height);
          }
        });
    });

  for (const [state, c] of ownPage)
    for (const lang of ['en', 'ru'] as const)
      it(`${state} in ${lang} at 1280×720 and 1920×1080`, async () => {
        const page = await openScreen(screen, state, c, lang, 1280, 720);
        for (const [width, height] of SIZES) {
          await resizeTo(page, width, height);
          await shoot(page, screen, state, lang, width, height);
        }
        await page.close();
      });
});

describe('news screen', LIMIT, () => {
  it('asks for a refresh once on opening, marks an opened story read and sends the read button', async () => {
    const page = await openScreen('news', 'story', NEWS.story!, 'en');
    await page.waitForSelector('[data-testid="news-read"]');
    await page.click('[data-testid="news-read"]');
    await page.waitForSelector('.article [role="alert"]');
    const { calls } = await fakeRecord(page);
    const sent = calls.filter((c) => c.cmd !== 'get_snapshot' && c.cmd !== 'set_tray_language');
    expect(sent).toEqual([
      { cmd: 'refresh_news', args: { force: false } },
      { cmd: 'mark_news_read', args: { ids: ['site:0'] } },
      { cmd: 'open_news', args: { id: 'site:0', language: 'en' } },
    ]);
    await page.close();
  });

  it('shows covers from their address and the map crop without one', async () => {
    const page = await openScreen('news', 'front', NEWS.front!, 'en');
    await coversSettled(page);
    const kinds = await page.$$eval('.card', (cards) =>
      cards.map((c) => [c.getAttribute('data-post'), c.querySelector('.cover')?.getAttribute('data-kind')]),
    );
    expect(kinds.slice(0, 3)).toEqual([
      ['site:0', 'post'],
      ['steam:1', 'map'],
      ['site:2', 'post'],
    ]);
    const widths = await page.$$eval('.cover img.post', (imgs) => imgs.map((i) => (i as HTMLImageElement).naturalWidth));
    expect(widths.length).toBeGreaterThan(0);
    expect(widths.every((w) => w === 320)).toBe(true);
    await page.close();
  });

  // The launcher's own snapshot form: its post's cover is a stored cover name; a name with a
  // character no cover name has is never asked for, and the map crop stands in.
  it.each([
    ['its stored cover', 'en', null, 'post'],
    ['its stored cover', 'de', null, 'post'],
    ['its stored cover', 'ru', null, 'post'],
    ['the map crop for a name that is no cover name', 'en', 'site:patch-1-27-00cafe00babe0001', 'map'],
  ] as const)('a post of the full snapshot shows %s, in %s', async (_name, lang, cover, kind) => {
    const full = snapshotFixture('full', (s) => {
      s.seq = 1;
      s.settings.language = lang;
      const posts = (s.news as { posts: { cover: string | null }[] }).posts;
      if (cover !== null) posts[0]!.cover = cover;
    });
    const page = await openScreen('news', 'front', { snapshot: () => full }, lang);
    await coversSettled(page);
    if (kind === 'post') await screenshot(page, `news-full-snapshot-1280x720-${lang}`);
    const card = page.locator('.card[data-post="site:patch-1-27"]');
    expect(await card.locator('.cover').getAttribute('data-kind')).toBe(kind);
    // The test server's cover picture is 320 pixels wide.
    if (kind === 'post') expect(await card.locator('.cover img.post').evaluate((i) => (i as HTMLImageElement).naturalWidth)).toBe(320);
    await page.close();
  });

  it('marks all unread in item order, and Escape steps back before going home', async () => {
    const page = await openScreen('news', 'front', NEWS.front!, 'en');
    await page.click('.news .head .btn');
    await page.click('.card.lead');
    await page.waitForSelector('.article');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('screen-title');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.card.lead');
    expect(await page.evaluate(() => document.documentElement.dataset.screen)).toBe('news');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'home');
    const { calls } = await fakeRecord(page);
    expect(calls.filter((c) => c.cmd === 'mark_news_read').map((c) => c.args.ids)).toEqual([
      ['site:0', 'steam:1', 'site:2'],
      ['site:0'],
    ]);
    await page.close();
  });

  it('retries with force from the failed view', async () => {
    const page = await openScreen('news', 'failed', NEWS.failed!, 'en');
    await page.click('[data-testid="news-retry"]');
    const { calls } = await fakeRecord(page);
    expect(calls.filter((c) => c.cmd === 'refresh_news').map((c) => c.args)).toEqual([{ force: false }, { force: true }]);
    await page.close();
  });
});

describe('mods screen', LIMIT, () => {
  it('sends the set download, and a tile opens its detail that Escape closes', async () => {
    const page = await openScreen('mods', 'missing', MODS.missing!, 'en');
    await page.click('[data-testid="mods-download"]');
    await selectFirst(page);
    await page.click('[data-testid="mods-download-one"]');
    await page.click('[data-testid="mods-workshop"]');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid="mods-detail"]', { state: 'detached' });
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.mod)).toBe('1559212036');
    const { calls } = await fakeRecord(page);
    expect(calls.filter((c) => c.cmd !== 'get_snapshot' && c.cmd !== 'set_tray_language')).toEqual([
      { cmd: 'download_mods', args: {} },
      { cmd: 'download_mods', args: {} },
      { cmd: 'open_workshop', args: { modId: '1559212036' } },
    ]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'home');
    await page.close();
  });

  it('shows the failed command in the set notes, and in the panel once a mod is selected', async () => {
    const page = await openScreen('mods', 'error', MODS.error!, 'en');
    const failure = 'Could not ask Steam for the mods';
    await page.waitForSelector(`.set [role="alert"]:has-text("${failure}")`);
    await selectFirst(page);
    await page.waitForSelector(`.detail [role="alert"]:has-text("${failure}")`);
    // The set keeps the job's problem, not the command's failure.
    expect(await page.locator(`.set [role="alert"]:has-text("${failure}")`).count()).toBe(0);
    expect(await page.locator('.set [role="alert"]').count()).toBe(1);
    await page.close();
  });
});
