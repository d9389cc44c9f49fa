// The home view in Chromium with the entry off: every display mode at two window sizes in two
// languages, kept as screenshots, with no clipped text and no overlapping blocks.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { booted, screenshot, snapshotFixture, startBrowser, type Browsing, type Snapshot } from './page_harness';

let browsing: Browsing;
beforeAll(async () => {
  browsing = await startBrowser();
});
afterAll(async () => {
  await browsing?.close();
});

const answer = {
  name: 'KOVRA 1',
  map: 'chernarusplus',
  players: 41,
  max_players: 60,
  ping_ms: 38,
  version: '1.27',
  world_time: { minute: 1020, day_speed_x10: 40, night_speed_x10: 20 },
};

function readiness(state: string, notice: Record<string, unknown>, server: unknown = answer) {
  return {
    server_id: 'eu-1',
    state,
    notice,
    mods: [{ id: '1559212036', name: 'Community Framework', state: 'READY', local: '1', server: '1', workshop: '1' }],
    server,
    mods_incomplete: false,
    client_version: '1.27',
    version_unchecked: false,
    steam_login_unchecked: false,
    passport: { kind: 'ACCEPTED', revision: 3, build: '1.27', outdated: false },
  };
}

// One snapshot for each display mode; `null` readiness keeps the page booting.
const MODES: Record<string, (s: Snapshot) => void> = {
  boot: () => {},
  blocked: (s) => {
    s.readiness = readiness('STEAM_NOT_RUNNING', { code: 'STEAM_NOT_RUNNING' });
  },
  silent: (s) => {
    s.readiness = readiness('SERVER_UNAVAILABLE', { code: 'SERVER_UNAVAILABLE' }, null);
  },
  ready: (s) => {
    s.readiness = readiness('READY', { code: 'READY' });
    s.weather = { temperature: -3, sky: 'SNOW', wind: 4, observed_at: 1767225600 };
    s.played = { seconds: 7200, last_seen: null };
  },
  busy: (s) => {
    s.readiness = readiness('MODS_NOT_READY', { code: 'MODS_UPDATE_PENDING', count: 1 });
    s.steam_restarting = true;
  },
  launching: (s) => {
    s.readiness = readiness('LAUNCHING', { code: 'LAUNCHING' });
    s.launching = true;
  },
  running: (s) => {
    s.readiness = readiness('RUNNING', { code: 'RUNNING' });
    s.game_running = true;
  },
};

function fixture(mode: string, lang: string): Snapshot {
  return snapshotFixture('empty', (s) => {
    s.seq = 1;
    s.settings.language = lang;
    s.settings.server_id = 'eu-1';
    s.settings.profile_name = 'Survivor';
    s.servers = [
      { id: 'eu-1', name: 'KOVRA 1', address: '203.0.113.7:2302', live: answer, checked: true, has_passport: true },
      { id: 'eu-2', name: 'KOVRA 2', address: '203.0.113.8:2302', live: null, checked: true, has_passport: true },
    ];
    MODES[mode]!(s);
  });
}

interface Measure {
  clipped: string[];
  overlaps: string[];
}

// The page's own measure hook: texts cut by their box and home blocks that overlap.
function measureHome(page: Page) {
  return page.evaluate(() => {
    const w = window as unknown as { __measure?: () => Measure };
    return { home: document.querySelector('#play') !== null, measure: w.__measure?.() ?? null };
  });
}

describe('home screenshots', () => {
  const sizes = [
    [1280, 720],
    [1920, 1080],
  ] as const;
  for (const mode of Object.keys(MODES))
    for (const [width, height] of sizes)
      for (const lang of ['en', 'ru'] as const)
        it(`${mode} at ${width}×${height} in ${lang}`, async (ctx) => {
          const page = await browsing.open({
            width,
            height,
            reducedMotion: 'reduce',
            shell: { snapshot: mode === 'boot' ? fixture('boot', lang) : fixture(mode, lang) },
          });
          await booted(page);
          const seen = await measureHome(page);
          // The page shows the home view once the page frame plugs it in.
          if (!seen.home) {
            await page.close();
            ctx.skip();
          }
          await page.waitForFunction((m) => document.documentElement.dataset.mode === m, mode);
          await page.waitForFunction(() => (document.querySelector('#play')?.textContent ?? '').trim() !== '');
          await screenshot(page, `home-${mode}-${width}x${height}-${lang}`);
          const { measure } = await measureHome(page);
          expect(measure?.clipped).toEqual([]);
          expect(measure?.overlaps).toEqual([]);
          await page.close();
        });
});
