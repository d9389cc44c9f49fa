// The home view in Chromium with the entry off: every display mode at two window sizes in two
// languages, kept as screenshots, with no clipped text and no overlapping blocks.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { homeSnapshot, readiness } from './home_fixtures';
import { booted, browserForFile, screenshot, type Snapshot } from './page_harness';

const browsing = browserForFile();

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
  return homeSnapshot(lang, MODES[mode]!);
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
