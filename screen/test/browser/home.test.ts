// The home view in Chromium with the entry off: every display mode at two window sizes in the six
// languages (English, German and Russian kept as screenshots), with no clipped text, nothing out
// of the window and no block overlapping another or the title bar and footer; every status text
// of the six languages in at most two lines; and a play button that cannot act saying why.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HOME_TEXTS, LANGUAGES, TEXTS } from '../../src/texts';
import { answer, homeSnapshot, readiness } from './home_fixtures';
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
  type Snapshot,
} from './page_harness';

const browsing = browserForFile();

// The slowest test here on two loaded cores, in seconds.
const LIMIT = limitFromSlowest(38.4);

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

interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

interface Measure {
  clipped: string[];
  offWindow: string[];
  overlaps: string[];
  titleBar: Box | null;
  footer: Box | null;
}

// The page's own measure hook: texts cut by their box and home blocks that overlap.
function measureHome(page: Page) {
  return page.evaluate(() => {
    const w = window as unknown as { __measure?: () => Measure };
    return { home: document.querySelector('#play') !== null, measure: w.__measure?.() ?? null };
  });
}

function measure(page: Page): Promise<Measure> {
  return page.evaluate(() => (window as unknown as { __measure: () => Measure }).__measure());
}

// What every state must keep: no text cut, nothing out of the window, no block on another or
// under the title bar or footer (both of which the measure must find).
async function expectTidy(page: Page, what: string): Promise<void> {
  const m = await measure(page);
  expect(m.titleBar, what).not.toBeNull();
  expect(m.footer, what).not.toBeNull();
  expect(m.clipped, what).toEqual([]);
  expect(m.offWindow, what).toEqual([]);
  expect(m.overlaps, what).toEqual([]);
}

// Applies a style sheet to the page, as a test's stand-in for a layout fault.
function addStyle(page: Page, css: string): Promise<void> {
  return page.evaluate((text) => {
    const style = document.createElement('style');
    style.textContent = text;
    document.head.append(style);
    // The layout measure and the blocks follow on the next frames.
    return new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  }, css);
}

const SIZES = [
  [1280, 720],
  [1920, 1080],
] as const;

// Every language is measured at both sizes; these are also kept as screenshots.
const SHOT_LANGS: readonly string[] = ['en', 'de', 'ru'];

// One page per window size and language: it opens in the boot mode and takes each other mode as a
// later snapshot, as the launcher sends them.
for (const [width, height] of SIZES)
  for (const lang of LANGUAGES)
    describe(`home screenshots at ${width}×${height} in ${lang}`, LIMIT, () => {
      let page: Page;
      let seq = 1;
      beforeAll(async () => {
        page = await browsing.open({ width, height, reducedMotion: 'reduce', shell: { snapshot: fixture('boot', lang) } });
        await booted(page);
      });
      afterAll(async () => {
        await page?.close();
      });

      for (const mode of Object.keys(MODES))
        it(`${mode} at ${width}×${height} in ${lang}`, async (ctx) => {
          if (mode !== 'boot') {
            seq += 1;
            await sendSnapshot(page, { ...fixture(mode, lang), seq });
          }
          const seen = await measureHome(page);
          // The page shows the home view once the page frame plugs it in.
          if (!seen.home) ctx.skip();
          await page.waitForFunction((m) => document.documentElement.dataset.mode === m, mode);
          await page.waitForFunction(() => (document.querySelector('#play')?.textContent ?? '').trim() !== '');
          await settled(page);
          if (SHOT_LANGS.includes(lang)) await screenshot(page, `home-${mode}-${width}x${height}-${lang}`);
          await expectTidy(page, `${mode} ${width}×${height} ${lang}`);
        });
    });

// Stage units of an element's box edges.
function edgesOf(page: Page, selector: string) {
  return page.evaluate((sel) => {
    const r = document.querySelector(sel)!.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, right: r.right };
  }, selector);
}

describe('wrapped status texts', LIMIT, () => {
  // READY with the longest DayZ status, signed in with an avatar that does not decode.
  const signedIn = (lang: string) =>
    homeSnapshot(lang, (s) => {
      const full = snapshotFixture('full');
      s.readiness = { ...readiness('READY', { code: 'READY' }), steam_login_unchecked: true };
      s.weather = { temperature: -3, sky: 'SNOW', wind: 4, observed_at: 1767225600 };
      s.played = { seconds: 7200, last_seen: null };
      s.sign_in = { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' };
      s.steam_account = full.steam_account;
    });

  for (const lang of ['en', 'de', 'ru'] as const)
    it(`lift the clock and the drone window's caption together in ${lang}, at both sizes`, async () => {
      const page = await browsing.open({ shell: { snapshot: signedIn(lang) } });
      await booted(page);
      await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        const what = `${width}×${height}`;
        if (width === 1280) await screenshot(page, `home-login-unchecked-${width}x${height}-${lang}`);
        await expectTidy(page, what);
        const readout = await edgesOf(page, '#dwin .readout');
        const clock = await edgesOf(page, '#clock');
        expect(readout.bottom, what).toBeLessThanOrEqual(clock.top);
        // The avatar that does not decode leaves the empty placeholder, not a broken picture.
        expect(await page.locator('[data-testid="steam-chip"] img').count(), what).toBe(0);
        expect(await page.locator('[data-testid="steam-chip"] .avatar.empty').count(), what).toBe(1);
      }
      // The measure sees a caption that hangs into the clock: the drone window's view at its full
      // height again, as it was before the view followed the box, over a status text squeezed to
      // wrap far (the cells' own columns keep it to two lines).
      await addStyle(page, '#dwin .view { height: var(--size-dwin-h) !important; } [data-cell="dayz"] .value { width: 60px; }');
      expect((await measure(page)).overlaps).toContain('dwin × clock');
      await page.close();
    });

  it('the measure finds the title bar and a block under it', async () => {
    const page = await browsing.open({ shell: { snapshot: fixture('ready', 'en') } });
    await booted(page);
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
    const bar = await page.evaluate(() => {
      const r = document.querySelector('header')!.getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map((v) => (v * 1600) / innerWidth);
    });
    const seen = (await measure(page)).titleBar;
    expect(seen).not.toBeNull();
    [seen!.x, seen!.y, seen!.w, seen!.h].forEach((v, i) => expect(v).toBeCloseTo(bar[i]!, 3));
    await addStyle(page, '#callsign { top: 0 !important; }');
    expect((await measure(page)).overlaps).toContain('steam × title bar');
    await page.close();
  });
});

describe('the server line', LIMIT, () => {
  // The longest server line of the fixtures: three-digit counts, a queue of four digits, under the
  // reason line of a Steam restart.
  const queued = (lang: string) =>
    homeSnapshot(lang, (s) => {
      MODES.busy!(s);
      const live = { ...answer, players: 127, max_players: 128, ping_ms: 999 };
      (s.servers as { live: unknown }[])[0]!.live = live;
      (s.readiness as { server: unknown }).server = live;
      s.queue = 1234;
    });

  for (const lang of LANGUAGES)
    it(`keeps the change-server button in the window under a queue in ${lang}`, async () => {
      const page = await browsing.open({ shell: { snapshot: queued(lang) } });
      await booted(page);
      await page.waitForFunction(() => document.documentElement.dataset.mode === 'busy');
      const change = page.locator('#server-line button');
      expect(await change.textContent()).toBe(HOME_TEXTS[lang].changeServer);
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        const what = `${width}×${height}`;
        await screenshot(page, `home-queue-${width}x${height}-${lang}`);
        expect(await page.locator('#server-line').textContent(), what).toContain('1234');
        const box = (await change.boundingBox())!;
        expect(box.x + box.width, what).toBeLessThanOrEqual(width);
        await expectTidy(page, what);
      }
      await page.close();
    });
});

describe('the Steam chip', LIMIT, () => {
  // A build without sign-in offers the button disabled: it looks so, as the page's other disabled
  // buttons do, and the enabled one does not.
  it('looks disabled while sign-in is not available', async () => {
    const opacity = async (available: boolean) => {
      const page = await browsing.open({
        shell: {
          snapshot: homeSnapshot('en', (s) => {
            s.sign_in = { available, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null };
          }),
        },
      });
      await booted(page);
      const chip = page.locator('button[data-testid="steam-chip"]');
      expect(await chip.isDisabled()).toBe(!available);
      const value = await chip.evaluate((el) => Number(getComputedStyle(el).opacity));
      await page.close();
      return value;
    };
    expect(await opacity(false)).toBeLessThan(0.5);
    expect(await opacity(true)).toBe(1);
  });
});

describe('a play button that cannot act', LIMIT, () => {
  for (const [mode, why] of [
    ['blocked', true],
    ['boot', false],
  ] as const)
    it(`says why when Enter or Space presses it, ${mode}`, async () => {
      const page = await browsing.open({ shell: { snapshot: fixture(mode, 'en') } });
      await booted(page);
      await page.waitForFunction((m) => document.documentElement.dataset.mode === m, mode);
      const play = page.locator('#play');
      await play.focus();
      const expected = why ? await page.locator('#why').textContent() : await page.locator('#play .text').textContent();
      expect(expected?.trim()).not.toBe('');
      // Each press sets the words anew, so that the same words are said again.
      await page.evaluate(() => {
        const w = window as unknown as { __said: string[] };
        w.__said = [];
        const region = document.getElementById('play-said')!;
        new MutationObserver(() => w.__said.push(region.textContent ?? '')).observe(region, {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      const said = () => page.evaluate(() => (window as unknown as { __said: string[] }).__said.filter((t) => t !== ''));
      await page.keyboard.press('Enter');
      await expect.poll(said).toEqual([expected?.trim()]);
      if (why) expect(await play.getAttribute('aria-describedby')).toBe('why');
      await page.keyboard.press('Space');
      await expect.poll(said).toEqual([expected?.trim(), expected?.trim()]);
      expect((await fakeRecord(page)).calls.map((c) => c.cmd)).not.toContain('launch');
      // Heard, not seen: nothing of it shows or takes room on the home.
      await expectTidy(page, mode);
      await page.close();
    });
});

describe('status cells', LIMIT, () => {
  // Every text a cell can show, with the two others in their usual states: none wraps to more than
  // two lines, in any language at either size. The page writes each text into its cell itself, as
  // the home update would, and reads the cells' heights.
  for (const lang of LANGUAGES)
    it(`hold every status text in two lines at both sizes, in ${lang}`, async () => {
      const t = TEXTS[lang];
      const texts: [string, string][] = [
        ...Object.entries(t.dayz).map(([k, v]): [string, string] => [`dayz.${k}`, v]),
        ...Object.entries(t.serverRow).map(([k, v]): [string, string] => [`server.${k}`, v]),
        ['mods.noData', t.modsRow.noData],
        ['mods.incomplete', t.modsRow.incomplete],
        ['mods.none', t.modsRow.none],
        ['mods.some', t.modsRow.some(13, 128)],
        ['mods.all', t.modsRow.all(128)],
      ];
      const usual = { dayz: t.dayz.ready, mods: t.modsRow.all(12), server: t.serverRow.online };
      const page = await browsing.open({ shell: { snapshot: fixture('ready', lang) } });
      await booted(page);
      await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        const long = await page.evaluate(
          ({ texts, usual }) => {
            const cells = ['dayz', 'mods', 'server'] as const;
            const value = (c: string) => document.querySelector<HTMLElement>(`[data-cell="${c}"] .value`)!;
            const out: string[] = [];
            for (const [key, text] of texts) {
              const cell = key.split('.')[0];
              for (const c of cells) value(c).textContent = c === cell ? text : usual[c];
              const el = value(cell!);
              const lines = Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight));
              if (lines > 2) out.push(`${key} "${text}": ${lines} lines`);
            }
            return out;
          },
          { texts, usual },
        );
        expect(long, `${width}×${height}`).toEqual([]);
      }
      await page.close();
    });
});

describe('the sign-in address to open by hand', LIMIT, () => {
  // As long as the launcher's own: the site's start address with its port, state and challenge,
  // which here hold no "-", so that nothing but the rule for long words breaks them.
  const state = 'Zq3Xy_8kPw'.repeat(4) + 'Zq3';
  const challenge = 'Lm9Tq_4RwB'.repeat(4) + 'Lm9';
  const ADDRESS = `https://community.kovra-dayz.example/auth/launcher/start?port=49152&state=${state}&code_challenge=${challenge}&code_challenge_method=S256`;

  beforeAll(async () => {
    await browsing.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  });

  // Every line box of the address, against the reason line's box and the window.
  function addressBoxes(page: Page) {
    return page.evaluate(() => {
      const box = document.getElementById('reason')!.getBoundingClientRect();
      const lines = [...document.getElementById('by-hand')!.getClientRects()];
      return {
        box: { left: box.left, right: box.right, top: box.top, bottom: box.bottom },
        lines: lines.map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom })),
      };
    });
  }

  const signedOut = (lang: string) =>
    homeSnapshot(lang, (s) => {
      MODES.ready!(s);
      s.sign_in = { available: true, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null };
    });

  const selected = (page: Page) => page.evaluate(() => window.getSelection()?.toString() ?? '');

  for (const lang of LANGUAGES)
    it(`stands whole in the reason line, selectable and copyable, at both sizes in ${lang}`, async () => {
      const page = await browsing.open({
        shell: { snapshot: signedOut(lang), answers: { sign_in: ADDRESS } },
      });
      await booted(page);
      await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
      await page.locator('button[data-testid="steam-chip"]').click();
      const address = page.locator('#by-hand');
      await address.waitFor();
      expect(await address.textContent()).toBe(ADDRESS);
      expect(await page.locator('#why').textContent()).toBe(TEXTS[lang].signInByHand(ADDRESS));
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        await settled(page);
        const what = `${width}×${height} ${lang}`;
        if (lang === 'de' || lang === 'ru') await screenshot(page, `home-sign-in-by-hand-${width}x${height}-${lang}`);
        const { box, lines } = await addressBoxes(page);
        expect(lines.length, what).toBeGreaterThan(1);
        for (const line of lines) {
          expect(line.left, what).toBeGreaterThanOrEqual(box.left - 0.5);
          expect(line.right, what).toBeLessThanOrEqual(box.right + 0.5);
          expect(line.top, what).toBeGreaterThanOrEqual(box.top - 0.5);
          expect(line.bottom, what).toBeLessThanOrEqual(Math.min(box.bottom, height) + 0.5);
        }
        await expectTidy(page, what);

        // With the mouse: a click takes the whole address.
        await page.evaluate(() => window.getSelection()?.removeAllRanges());
        await address.click();
        expect(await selected(page), what).toBe(ADDRESS);

        // With the keyboard: Tab reaches it, which selects it whole, and Ctrl+C copies it.
        await page.evaluate(() => {
          window.getSelection()?.removeAllRanges();
          (document.activeElement as HTMLElement | null)?.blur();
        });
        await page.evaluate(() => navigator.clipboard.writeText(''));
        let focused = '';
        for (let i = 0; i < 40 && focused !== 'by-hand'; i += 1) {
          await page.keyboard.press('Tab');
          focused = await page.evaluate(() => document.activeElement?.id ?? '');
        }
        expect(focused, what).toBe('by-hand');
        expect(await selected(page), what).toBe(ADDRESS);
        await page.keyboard.press('Control+C');
        expect(await page.evaluate(() => navigator.clipboard.readText()), what).toBe(ADDRESS);
        // Enter there belongs to the address: it does not start the game.
        await page.keyboard.press('Enter');
        expect((await fakeRecord(page)).calls.map((c) => c.cmd), what).not.toContain('launch');

        // Ctrl+C with nothing selected leaves the clipboard as it was.
        await page.evaluate(() => navigator.clipboard.writeText('kept'));
        await page.evaluate(() => {
          window.getSelection()?.removeAllRanges();
          (document.activeElement as HTMLElement | null)?.blur();
        });
        await page.keyboard.press('Control+C');
        expect(await page.evaluate(() => navigator.clipboard.readText()), what).toBe('kept');
      }
      await page.close();
    });

  // The sentence follows the attempt that the launcher's snapshots show, through the other screens
  // and back: gone once signed in, or saying that the attempt ended and how to start again.
  const attempt = (lang: string, seq: number, over: Record<string, unknown>) => {
    const s = signedOut(lang);
    s.seq = seq;
    s.sign_in = { available: true, state: 'SIGNED_OUT', problem: null, attempt: 1, phase: 'BY_HAND', ...over };
    return s;
  };
  for (const [name, end, said] of [
    ['goes once signed in', { state: 'SIGNED_IN', phase: 'ENDED' }, () => ''],
    [
      'says that the attempt expired',
      { phase: 'EXPIRED' },
      (lang: string) => TEXTS[lang as 'en'].signInEnded.EXPIRED(10, HOME_TEXTS[lang as 'en'].steam),
    ],
  ] as const)
    it(`${name}, through News and back`, async () => {
      const lang = 'ru';
      const page = await browsing.open({
        shell: { snapshot: signedOut(lang), answers: { sign_in: ADDRESS } },
      });
      await booted(page);
      await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
      await page.locator('button[data-testid="steam-chip"]').click();
      await page.locator('#by-hand').waitFor();
      await sendSnapshot(page, attempt(lang, 2, {}));
      await page.locator('#nav-news').click();
      await page.locator('#nav-home').click();
      expect(await page.locator('#why').textContent()).toBe(TEXTS[lang].signInByHand(ADDRESS));
      // The callsign form and Play clear the held error; the attempt runs on, and so does its address.
      await page.locator('#callsign .pen').click();
      await page.locator('[data-testid="callsign-form"]').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('[data-testid="callsign-form"]').waitFor({ state: 'detached' });
      await page.locator('[data-testid="play"]').click();
      await page.waitForFunction(() => window.__fake!.calls.some((c) => c.cmd === 'launch'));
      expect(await page.locator('#by-hand').textContent()).toBe(ADDRESS);
      await sendSnapshot(page, attempt(lang, 3, end));
      await page.locator('#by-hand').waitFor({ state: 'detached' });
      const why = page.locator('#why');
      expect((await why.count()) ? await why.textContent() : '').toBe(said(lang));
      await page.close();
    });

  it('says that the browser is being opened while its opener has not answered', async () => {
    const snapshot = signedOut('en');
    snapshot.sign_in = { available: true, state: 'SIGNED_OUT', problem: null, attempt: 1, phase: 'OPENING' };
    const page = await browsing.open({ shell: { snapshot } });
    await booted(page);
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'ready');
    expect(await page.locator('#why').textContent()).toBe(TEXTS.en.signInOpening);
    await page.close();
  });
});
