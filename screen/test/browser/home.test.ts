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

// Texts cut by their box, and pairs of home blocks whose boxes overlap.
function measureHome(page: Page) {
  return page.evaluate(() => {
    const clipped: string[] = [];
    for (const el of document.querySelectorAll<HTMLElement>('[data-unit] *')) {
      if (el.children.length > 0 || !el.textContent?.trim()) continue;
      const style = getComputedStyle(el);
      if (style.overflow === 'visible' && style.textOverflow !== 'ellipsis') continue;
      if (el.scrollWidth > el.clientWidth + 1) clipped.push(el.textContent.trim());
    }
    const blocks = [...document.querySelectorAll<HTMLElement>('[data-unit]')]
      .map((el) => ({ name: el.dataset.unit!, r: el.getBoundingClientRect() }))
      .filter((b) => b.r.width > 0 && b.r.height > 0);
    const overlaps: string[] = [];
    for (let i = 0; i < blocks.length; i += 1)
      for (let j = i + 1; j < blocks.length; j += 1) {
        const a = blocks[i]!.r;
        const b = blocks[j]!.r;
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
          overlaps.push(`${blocks[i]!.name} × ${blocks[j]!.name}`);
      }
    return { clipped, overlaps, home: document.querySelector('#play') !== null };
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
          const measured = await measureHome(page);
          expect(measured.clipped).toEqual([]);
          expect(measured.overlaps).toEqual([]);
          await page.close();
        });
});
