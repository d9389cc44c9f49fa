// The settings screen in Chromium with the fake launcher: every showcase state at two window sizes
// in two languages, kept as screenshots, with no clipped text and no overlapping blocks; and Apply
// and the support request end to end.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SHOWCASE_STATES } from '../../src/frame/query';
import { LANGUAGES, PAGE_TEXTS, TEXTS } from '../../src/texts';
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
const LIMIT = limitFromSlowest(26.9);

const SERVER = {
  name: 'KOVRA 1',
  map: 'chernarusplus',
  players: 41,
  max_players: 60,
  ping_ms: 38,
  version: '1.27.159674',
  world_time: null,
};

function readiness(state: string, notice: Record<string, unknown>) {
  return {
    server_id: 'eu-1',
    state,
    notice,
    mods: [],
    server: SERVER,
    mods_incomplete: false,
    client_version: '1.27.159674',
    version_unchecked: false,
    steam_login_unchecked: false,
    passport: { kind: 'ACCEPTED', revision: 3, build: '1.27.159674', outdated: false },
  };
}

function base(lang: string): Snapshot {
  return snapshotFixture('empty', (s) => {
    s.seq = 1;
    s.settings.language = lang;
    s.settings.server_id = 'eu-1';
    s.settings.profile_name = 'Survivor';
    s.servers = [{ id: 'eu-1', name: 'KOVRA 1', address: '203.0.113.7:2302', live: SERVER, checked: true, has_passport: true }];
    s.readiness = readiness('READY', { code: 'READY' });
    s.launcher = { ...(s.launcher as object), version: '1.3.0', self_update: true, checked: true, checked_at: 1767225600 };
    s.mods_job = { supported: true, running: false, items: [], problem: null, steam_starting: false };
    s.sign_in = { available: true, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null };
  });
}

function checkup(findings: unknown[], link: unknown = { sent: 20, lost: 0, ping_ms: 41, spread_ms: 4 }) {
  return { phase: 'DONE', server_id: 'eu-1', findings, link, vpn_checked: false, at: 1767225600 };
}

type Section = 'general' | 'updates' | 'profile' | 'game' | 'support';

interface Showcase {
  section: Section;
  change?: (s: Snapshot) => void;
  // What the player does once the section is open.
  act?: (page: Page, lang: 'en' | 'ru') => Promise<void>;
  shell?: Partial<FakeShellOptions>;
}

const SHOWCASES: Record<(typeof SHOWCASE_STATES.settings)[number], Showcase> = {
  general: { section: 'general' },
  changed: {
    section: 'general',
    act: async (page) => {
      await page.locator('[data-language="de"]').click();
      await page.locator('[data-mode="off"]').click();
      await page.locator('[data-testid="apply"]').waitFor();
    },
  },
  updates: { section: 'updates' },
  'update-available': {
    section: 'updates',
    change: (s) => {
      s.launcher = { ...(s.launcher as object), update: '1.4.0', required: '1.3.5', install_failed: true };
    },
  },
  profile: {
    section: 'profile',
    change: (s) => {
      s.sign_in = { available: true, state: 'SIGNED_OUT', problem: 'DENIED', attempt: 1, phase: 'ENDED' };
    },
  },
  'signed-in': {
    section: 'profile',
    change: (s) => {
      s.sign_in = { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' };
      s.steam_account = { id: '76561197960265729', name: 'Сталкер', avatar: null, verified: true };
      s.staff = { superadmin: true, categories: ['moderator', 'builder'], actions: ['kick', 'ban'] };
    },
  },
  game: {
    section: 'game',
    act: async (page) => {
      await page.locator('[data-testid="battleye-relay-btn"]').scrollIntoViewIfNeeded();
    },
    change: (s) => {
      s.settings.vpn_bypass = true;
      s.launcher = {
        ...(s.launcher as object),
        vpn_bypass: 'BLOCKED',
        ru_relay_available: true,
        battleye_relay_supported: true,
        battleye_relay_managed: true,
      };
    },
  },
  'game-problem': {
    section: 'game',
    change: (s) => {
      s.readiness = readiness('SYSTEM_SETUP_REQUIRED', { code: 'MAP_COUNT_LOW', have: 65530, need: 1048576 });
    },
  },
  support: { section: 'support' },
  copied: {
    section: 'support',
    shell: { answers: { get_diagnostics: 'KOVRA 1.3.0\nreport' } },
    act: async (page, lang) => {
      await page.locator('[data-testid="copy-diag"]').click();
      const t = TEXTS[lang].settingsPage;
      await page.getByText(new RegExp(`^(${t.copied}|${t.copyFailed})$`)).waitFor();
    },
  },
  checking: {
    section: 'support',
    change: (s) => {
      s.checkup = { ...checkup([]), phase: 'RUNNING' };
    },
  },
  'diag-ok': {
    section: 'support',
    change: (s) => {
      s.checkup = { ...checkup([]), vpn_checked: true };
    },
  },
  'diag-link': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup(
        [
          { kind: 'LOSSY', lost: 6, sent: 20 },
          { kind: 'HIGH_PING', ms: 212 },
          { kind: 'JUMPY', spread_ms: 90 },
          { kind: 'LOSS_FROM', hop: 2, place: 'PROVIDER' },
        ],
        { sent: 20, lost: 6, ping_ms: 212, spread_ms: 90 },
      );
      s.last_link = { from: 1767225600, to: 1767229200, stalls: 4, longest_stall: 9, rx_bad: 31, weakest_signal: 40, gaps: true, switches: 2 };
    },
  },
  'diag-internet': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup([{ kind: 'NO_INTERNET' }, { kind: 'DNS_FAILS' }, { kind: 'PROXY_ON' }], { sent: 20, lost: 20, ping_ms: null, spread_ms: 0 });
    },
  },
  'diag-start': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup([
        { kind: 'BATTLEYE_SERVICE', state: 'DISABLED' },
        { kind: 'FOREIGN_DLLS', names: ['d3d11.dll', 'dxgi.dll'] },
        { kind: 'GAME_STUCK' },
        { kind: 'FIREWALL_BLOCKS', names: ['DayZ_x64.exe'] },
      ]);
    },
  },
  'diag-pc': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup([
        { kind: 'DISK_LOW', free: 3_200_000_000 },
        { kind: 'MEMORY_LOW', bytes: 6_000_000_000 },
        { kind: 'PAGE_FILE_OFF' },
        { kind: 'CLOCK_OFF', seconds: -600 },
        { kind: 'DEFENDER_THREAT', names: ['DayZ_BE.exe'] },
        { kind: 'FOLDER_ACCESS_BLOCKED', names: ['DayZ_x64.exe'] },
      ]);
    },
  },
  'diag-server': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup([{ kind: 'SERVER_SILENT' }, { kind: 'LOSS_FROM', hop: 9, place: 'SERVER' }]);
    },
  },
  'diag-offline': {
    section: 'support',
    change: (s) => {
      s.checkup = checkup([{ kind: 'SERVER_NO_ANSWER' }], { sent: 20, lost: 20, ping_ms: null, spread_ms: 0 });
    },
  },
  'diag-crash': {
    section: 'support',
    change: (s) => {
      s.launch_problem = { code: 'GAME_CRASHED', cause: 'GRAPHICS_DRIVER' };
      s.checkup = checkup([{ kind: 'MOD_DAMAGED', id: '1559212036', name: 'Community <b>Framework</b>' }]);
    },
  },
  antivirus: {
    section: 'support',
    change: (s) => {
      s.launch_problem = { code: 'ANTIVIRUS_BLOCKED' };
      s.checkup = checkup([{ kind: 'DEFENDER_THREAT', names: ['DayZ_BE.exe'] }]);
    },
  },
};

interface Measure {
  clipped: string[];
  overlaps: string[];
}

function measure(page: Page) {
  return page.evaluate(() => (window as unknown as { __measure: () => Measure }).__measure());
}

async function openSettings(snapshot: Snapshot, extra: Partial<FakeShellOptions> = {}, query = '&state=general', size = [1280, 720]) {
  const page = await browsing.open({
    width: size[0],
    height: size[1],
    query: `?screen=settings${query}`,
    shell: { snapshot, ...extra },
  });
  await booted(page);
  await page.locator('.pane').waitFor();
  return page;
}

// One page per language; each state arrives as a newer snapshot, as the launcher would send it.
for (const lang of ['en', 'ru'] as const)
  describe(`settings screenshots in ${lang}`, LIMIT, () => {
    let page: Page;
    let seq = 1;
    beforeAll(async () => {
      page = await openSettings(base(lang), { answers: { get_diagnostics: 'KOVRA 1.3.0\nreport' } });
    });
    afterAll(async () => {
      await page?.close();
    });

    for (const state of SHOWCASE_STATES.settings)
      it(`${state} at 1280×720 and 1920×1080`, async () => {
        const show = SHOWCASES[state];
        const snapshot = base(lang);
        show.change?.(snapshot);
        seq += 1;
        snapshot.seq = seq;
        await page.setViewportSize({ width: 1280, height: 720 });
        // Leaves the section (dropping a copy result) and any staged edit of the state before.
        await page.locator('[data-section="updates"]').click();
        if (await page.locator('[data-testid="apply"]').count()) await page.getByRole('button', { name: TEXTS[lang].settingsPage.cancel }).click();
        await sendSnapshot(page, snapshot);
        await page.locator(`[data-section="${show.section}"]`).click();
        await page.waitForFunction((s) => document.querySelector('.pane')?.getAttribute('data-open') === s, show.section);
        await show.act?.(page, lang);
        for (const [width, height] of [
          [1280, 720],
          [1920, 1080],
        ] as const) {
          await resizeTo(page, width, height);
          await screenshot(page, `settings-${state}-${width}x${height}-${lang}`);
          const seen = await measure(page);
          expect(seen.clipped, `${width}×${height}`).toEqual([]);
          expect(seen.overlaps, `${width}×${height}`).toEqual([]);
        }
      });
  });

describe('the Updates section of a build that does not update itself', LIMIT, () => {
  for (const lang of ['en', 'de', 'ru'] as const)
    it(`says so once, and the last check in a short word, in ${lang}`, async () => {
      const snapshot = base(lang);
      snapshot.launcher = { ...(snapshot.launcher as object), self_update: false, checked: false, checked_at: null };
      const page = await openSettings(snapshot);
      await page.locator('[data-section="updates"]').click();
      await page.waitForFunction(() => document.querySelector('.pane')?.getAttribute('data-open') === 'updates');
      for (const [width, height] of [
        [1280, 720],
        [1920, 1080],
      ] as const) {
        await resizeTo(page, width, height);
        if (width === 1280) await screenshot(page, `settings-no-updater-${width}x${height}-${lang}`);
        const row = await page.evaluate((title) => {
          const rows = [...document.querySelectorAll('.pane .row')];
          const value = rows.find((r) => r.querySelector('.title')?.textContent?.trim() === title)?.querySelector('.value');
          if (!(value instanceof HTMLElement)) return null;
          return { text: value.textContent, height: value.getBoundingClientRect().height, line: parseFloat(getComputedStyle(value).lineHeight) };
        }, TEXTS[lang].settingsPage.lastCheck);
        expect(row, `${width}×${height}`).not.toBeNull();
        expect(row!.text).not.toBe(TEXTS[lang].settingsPage.noUpdater);
        expect(row!.height, `${width}×${height}`).toBeLessThan(row!.line * 1.5);
        const seen = await measure(page);
        expect(seen.clipped, `${width}×${height}`).toEqual([]);
        expect(seen.overlaps, `${width}×${height}`).toEqual([]);
      }
      await page.close();
    });
});

describe('settings with the launcher', LIMIT, () => {
  it('Apply sends the staged settings in order and stops at a refused one', async () => {
    const page = await openSettings(base('en'), {
      fail: { set_auto_download_mods: { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'disk full' } },
    });
    const t = TEXTS.en.settingsPage;
    await page.locator('[data-section="game"]').click();
    await page.getByRole('switch', { name: t.autoDownloadMods }).click({ force: true });
    await page.getByRole('switch', { name: t.autoRestartSteam }).click({ force: true });
    await page.locator('[data-section="profile"]').click();
    await page.getByRole('textbox', { name: t.callsign }).fill('Ghost');
    await page.getByRole('textbox', { name: t.callsign }).press('Enter');
    await page.getByRole('alert').waitFor();
    const sent = (await fakeRecord(page)).calls.map((c) => c.cmd).filter((c) => c.startsWith('set_') && c !== 'set_tray_language');
    expect(sent).toEqual(['set_profile_name', 'set_auto_restart_steam', 'set_auto_download_mods']);
    // The refused edit stays staged; the two before it are applied.
    expect(await page.locator('[data-testid="apply"]').count()).toBe(1);
    expect(await page.locator('.apply-bar .tag').textContent()).toBe(t.changes(1));
    await screenshot(page, 'settings-apply-refused-1280x720-en');
    await page.close();
  });

  it('the help button opens the support section while settings is open', async () => {
    const page = await openSettings(base('en'));
    expect(await page.locator('.pane').getAttribute('data-open')).toBe('general');
    await page.locator('#bar-help').click();
    await page.waitForFunction(() => document.querySelector('.pane')?.getAttribute('data-open') === 'support');
    await page.locator('[data-testid="discord-support"]').click();
    const calls = (await fakeRecord(page)).calls.filter((c) => c.cmd === 'open_community');
    expect(calls).toEqual([{ cmd: 'open_community', args: { place: 'SUPPORT' } }]);
    await page.close();
  });
});

// What a player may be asked to pass on stands whole in the pane, wraps anywhere, and is taken with
// one press and the copy keys: the sign-in's address under the Steam row, a log file's path in a
// failure.
describe('values to pass on in settings', LIMIT, () => {
  // As long as the launcher's own start address, with its port, state and challenge.
  const state = 'Zq3Xy_8kPw'.repeat(4) + 'Zq3';
  const challenge = 'Lm9Tq_4RwB'.repeat(4) + 'Lm9';
  const ADDRESS = `https://community.kovra-dayz.example/auth/launcher/start?port=49152&state=${state}&code_challenge=${challenge}&code_challenge_method=S256`;
  const SIZES = [
    [1024, 600],
    [1280, 720],
  ] as const;

  beforeAll(async () => {
    await browsing.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  });

  const selected = (page: Page) => page.evaluate(() => window.getSelection()?.toString() ?? '');
  const clipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

  // Every line box of the element against the pane's scrolling box, the element scrolled into it.
  function lineBoxes(page: Page, id: string) {
    return page.evaluate((id) => {
      const element = document.getElementById(id)!;
      element.scrollIntoView({ block: 'nearest' });
      const box = document.querySelector('.pane .rows')!.getBoundingClientRect();
      return {
        box: { left: box.left, right: box.right, top: box.top, bottom: box.bottom },
        lines: [...element.getClientRects()].map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom })),
      };
    }, id);
  }

  async function expectWhole(page: Page, id: string, what: string) {
    const { box, lines } = await lineBoxes(page, id);
    expect(lines.length, what).toBeGreaterThan(0);
    for (const line of lines) {
      expect(line.left, what).toBeGreaterThanOrEqual(box.left - 0.5);
      expect(line.right, what).toBeLessThanOrEqual(box.right + 0.5);
      expect(line.top, what).toBeGreaterThanOrEqual(box.top - 0.5);
      expect(line.bottom, what).toBeLessThanOrEqual(box.bottom + 0.5);
    }
  }

  async function takes(page: Page, id: string, value: string, what: string) {
    await page.evaluate(() => window.getSelection()?.removeAllRanges());
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.locator(`#${id}`).click();
    expect(await selected(page), what).toBe(value);
    await page.keyboard.press('Control+C');
    expect(await clipboard(page), what).toBe(value);
  }

  for (const lang of LANGUAGES)
    it(`the sign-in's address stands whole under the Steam row and stays while its attempt runs, in ${lang}`, async () => {
      const page = await openSettings(base(lang), { answers: { sign_in: ADDRESS } }, '&state=general', [1024, 600]);
      await page.locator('[data-section="profile"]').click();
      await page.getByTestId('steam-row').getByRole('button', { name: PAGE_TEXTS[lang].o.steamIn }).click();
      const address = page.locator('#settings-by-hand');
      await address.waitFor();
      expect(await address.textContent()).toBe(ADDRESS);
      expect(await page.locator('#settings-sign-in').textContent()).toBe(TEXTS[lang].signInByHand(ADDRESS));
      // The sentence is the Steam row's own, not a failure under the section.
      expect(await page.getByRole('alert').count()).toBe(0);
      for (const [width, height] of SIZES) {
        const what = `${width}×${height} ${lang}`;
        await resizeTo(page, width, height);
        await settled(page);
        if (lang === 'de' || lang === 'ru') await screenshot(page, `settings-sign-in-by-hand-${width}x${height}-${lang}`);
        await expectWhole(page, 'settings-by-hand', what);
        await takes(page, 'settings-by-hand', ADDRESS, what);
      }

      // Applying a setting clears the held error; the attempt runs on, and so does its address.
      const t = PAGE_TEXTS[lang].settingsPage;
      await page.getByRole('textbox', { name: t.callsign }).fill('Ghost');
      await page.locator('[data-testid="apply"]').click();
      await page.locator('[data-testid="apply"]').waitFor({ state: 'detached' });
      const sent = (await fakeRecord(page)).calls.map((c) => c.cmd);
      expect(sent).toContain('set_profile_name');
      const running = base(lang);
      running.seq = 2;
      running.sign_in = { available: true, state: 'SIGNED_OUT', problem: null, attempt: 1, phase: 'BY_HAND' };
      await sendSnapshot(page, running);
      await page.locator('[data-section="general"]').click();
      await page.locator('[data-section="profile"]').click();
      expect(await address.textContent()).toBe(ADDRESS);

      // Signed in through the address: the sentence goes.
      const signedIn = base(lang);
      signedIn.seq = 3;
      signedIn.sign_in = { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' };
      await sendSnapshot(page, signedIn);
      await page.locator('#settings-sign-in').waitFor({ state: 'detached' });
      await page.close();
    });

  it("a failure's log file is taken with one press", async () => {
    const file = '/home/player/.cache/kovra/kovra-launcher.4242.0.log';
    const snapshot = base('de');
    snapshot.launcher = { ...(snapshot.launcher as object), log_elsewhere: file };
    const page = await openSettings(
      snapshot,
      { fail: { open_log: { code: 'ACTION_FAILED', action: 'OPEN_LOG', detail: 'no viewer' } } },
      '&state=support',
      [1024, 600],
    );
    await page.locator('[data-section="support"]').click();
    await page.getByRole('button', { name: PAGE_TEXTS.de.settingsPage.openLog }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toContain(TEXTS.de.logPlace.elsewhere(file));
    const value = alert.getByRole('textbox');
    expect(await value.textContent()).toBe(file);
    await value.evaluate((e) => (e.id = 'log-file'));
    await expectWhole(page, 'log-file', '1024×600 de');
    await takes(page, 'log-file', file, '1024×600 de');
    await page.close();
  });
});
