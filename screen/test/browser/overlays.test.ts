// The scene's overlays in Chromium on the 2D map: the entry held at chosen scene times through the
// page's seek hooks, kept as screenshots, with the optic's texts and the overlay's marks checked,
// and the skip hint clear of the footer in every language.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import {
  booted,
  browserForFile,
  screenshot,
  SHOT_LANGUAGES,
  SHOT_SIZES,
  type Snapshot,
} from './page_harness';
import { LANGUAGES } from '../../src/texts';
import { homeSnapshot, readiness } from './home_fixtures';

// Every page plays the full entry, not the short one a seen entry gives.
const browsing = browserForFile('en-US', {}, async (b) => {
  await b.context.addInitScript(() => localStorage.setItem('launcher.entry', 'full'));
});

// A server that answers from the first snapshot on.
function ready(lang: string): Snapshot {
  return homeSnapshot(lang, (s) => {
    s.readiness = readiness('READY', { code: 'READY' });
  });
}

interface Plan {
  plan: { L: number | null; A: number | null; E: number };
  answerAt: number | null;
  tier: string;
}

type Hooks = { __seek(t?: number): Promise<void>; __plan(): Plan; __keyAt(r: number | null): void };

// Scene time of the first patrol episode: the first answer step at least 4 real seconds after the
// entry's end, answers 3 s apart (the full entry runs at real pace).
function chaseAt(p: Plan): number {
  const answerAt = p.answerAt!;
  const k0 = Math.max(0, Math.ceil((p.plan.E + 4 - answerAt) / 3));
  return answerAt + 3 * k0;
}

async function seek(page: Page, t: number): Promise<void> {
  await page.evaluate((at) => (window as unknown as Hooks).__seek(at), t);
  // Two display frames, so the seeked state has reached the elements.
  await page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
  );
}

async function opened(width: number, height: number, lang: string): Promise<{ page: Page; plan: Plan }> {
  const page = await browsing.open({ width, height, reducedMotion: 'no-preference', shell: { snapshot: ready(lang) } });
  await booted(page);
  // On a loaded machine the first answer can come after the entry gave up; either plan will do.
  await page.waitForFunction(() => (window as unknown as Hooks).__plan().answerAt !== null);
  const plan = await page.evaluate(() => (window as unknown as Hooks).__plan());
  return { page, plan };
}

// How many pixels of the overlay canvas hold something.
function overlayInk(page: Page): Promise<number> {
  return page.evaluate(() => {
    const c = document.querySelector<HTMLCanvasElement>('[data-testid="scene-overlay"]');
    const ctx = c?.getContext('2d');
    if (!c || !ctx || c.width === 0) return -1;
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) n += 1;
    return n;
  });
}

function optic(page: Page) {
  return page.evaluate(() => ({
    shown: document.querySelector('[data-testid="drone-window"]') !== null,
    readout: document.querySelector('[data-testid="drone-window"] .readout')?.textContent ?? '',
    label: document.querySelector('[data-testid="drone-window"] .caption')?.textContent ?? '',
  }));
}

describe('scene overlays', () => {
  for (const [width, height] of SHOT_SIZES)
    for (const lang of SHOT_LANGUAGES)
      it(`plays the entry at ${width}×${height} in ${lang}`, async () => {
        const { page, plan } = await opened(width, height, lang);
        expect(plan.tier).toBe('soft');
        const L = plan.plan.L ?? plan.plan.A!;
        const E = plan.plan.E;
        const moments: [string, number][] = [
          ['0.5', 0.5],
          ['lock', L],
          ['end', E],
          // Before the first patrol episode, which starts at least 4 s after the end.
          ['rest', E + 2],
          ['chase', chaseAt(plan) + 1],
        ];
        for (const [name, t] of moments) {
          await seek(page, t);
          await screenshot(page, `overlays-${name}-${width}x${height}-${lang}`);
          const o = await optic(page);
          if (name === '0.5') {
            expect(o.shown).toBe(false);
          } else {
            expect(o.shown).toBe(true);
          }
          if (name === 'lock') expect(await overlayInk(page)).toBeGreaterThan(0);
          if (name === 'rest') {
            const m = lang === 'en' ? 'm' : 'м';
            expect(o.readout).toBe(`×8 · X 5248 · Z 8808 · 720\u00a0${m}`);
            expect(o.label).toBe(lang === 'en' ? 'ENHANCE · SQUARE 0506' : 'УВЕЛИЧЕНИЕ · КВАДРАТ 0506');
          }
          if (name === 'chase') {
            expect(o.label).toBe(lang === 'en' ? 'TRACKING · T-01' : 'СОПРОВОЖДЕНИЕ · T-01');
            expect(o.readout).toMatch(/^×8 · X \d+ · Z \d+ · 720\u00a0(m|м)$/);
          }
        }
        await page.close();
      }, 120_000);

  // The close-up waits for the server's first answer and says so in running text's letters.
  for (const [lang, word] of [
    ['en', 'enhance'],
    ['de', 'vergrößern'],
    ['ru', 'увеличение'],
    ['uk', 'збільшення'],
    ['pl', 'powiększenie'],
    ['cs', 'zvětšení'],
  ] as const)
    it(`writes the optic's wait for the first answer as ${lang} writes it, inside its box`, async () => {
      const page = await browsing.open({
        width: 1280,
        height: 720,
        reducedMotion: 'no-preference',
        // The launcher has not heard from the server yet.
        shell: { snapshot: homeSnapshot(lang, () => {}) },
      });
      await booted(page);
      await seek(page, 3);
      const o = await optic(page);
      const metre = lang === 'ru' || lang === 'uk' ? 'м' : 'm';
      expect(o.readout.replace(/\s+/g, ' ')).toBe(`×8 · X 5248 · Z 8808 · 720 ${metre} · ${word}…`);
      await screenshot(page, `overlays-optic-wait-1280x720-${lang}`);
      // The readout stays inside the drone window's box, at both sizes.
      for (const [width, height] of SHOT_SIZES) {
        await page.setViewportSize({ width, height });
        const edges = await page.evaluate(() => {
          const box = document.querySelector('[data-testid="drone-window"]')!.getBoundingClientRect();
          const text = document.createRange();
          text.selectNodeContents(document.querySelector('[data-testid="drone-window"] .readout')!);
          const r = text.getBoundingClientRect();
          const clock = document.getElementById('clock')!.getBoundingClientRect();
          return { box: box.right, text: r.right, bottom: r.bottom, clock: clock.top };
        });
        expect(edges.text, `${width}×${height}`).toBeLessThanOrEqual(edges.box + 0.5);
        expect(edges.bottom, `${width}×${height}: the clock`).toBeLessThanOrEqual(edges.clock);
      }
      await page.close();
    });

  // Detections of the entry's search drift close to each other; their labels give way instead of
  // drawing over each other (where they crowded in every language, most in Russian).
  for (const lang of ['en', 'de', 'ru'] as const)
    it(`keeps the search's labels apart in ${lang}`, async () => {
      const { page, plan } = await opened(1280, 720, lang);
      for (const t of [2.17, 2.85]) {
        if (t >= (plan.plan.L ?? plan.plan.A!) + 0.3) continue;
        await seek(page, t);
        await screenshot(page, `overlays-labels-${t}-1280x720-${lang}`);
      }
      await page.close();
    });

  // The skip hint stands above the footer's line, in every language at both sizes.
  for (const lang of LANGUAGES)
    it(`keeps the skip hint clear of the footer in ${lang}`, async () => {
      const { page } = await opened(1280, 720, lang);
      for (const [width, height] of SHOT_SIZES) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction((w) => window.innerWidth === w, width);
        await seek(page, 1);
        const seen = await page.evaluate(() => {
          const box = (sel: string) => document.querySelector(sel)!.getBoundingClientRect();
          const skip = box('#skip');
          return {
            entry: document.documentElement.classList.contains('entry'),
            shown: skip.height > 0,
            gaps: ['#foot-l', '#foot-r'].map((sel) => {
              const foot = box(sel);
              const across = skip.left < foot.right && foot.left < skip.right;
              return across ? foot.top - skip.bottom : Infinity;
            }),
          };
        });
        expect(seen.entry && seen.shown, `${width}×${height}`).toBe(true);
        for (const gap of seen.gaps) expect(gap, `${width}×${height}`).toBeGreaterThanOrEqual(4);
        if (lang === 'en' || lang === 'de' || lang === 'ru') await screenshot(page, `overlays-skip-${width}x${height}-${lang}`);
      }
      await page.close();
    });

  it('reaches rest from the set skip time', async () => {
    const { page } = await opened(1280, 720, 'en');
    await page.evaluate(() => (window as unknown as Hooks).__keyAt(0));
    await seek(page, 1);
    expect(await page.evaluate(() => document.documentElement.dataset.mode !== undefined)).toBe(true);
    const o = await optic(page);
    expect(o.readout).toBe('×8 · X 5248 · Z 8808 · 720\u00a0m');
    await page.close();
  }, 120_000);
});
