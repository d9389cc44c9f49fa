// The frame in Chromium: title bar, nav and footer in two sizes and two languages, the type sizes
// the style promises, the window buttons and F11, the language list's failure road and the page's
// own tooltips by the list, and a page opened without the launcher.
import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { HOME_TEXTS, TEXTS } from '../../src/texts';
import {
  booted,
  browserForFile,
  fakeRecord,
  limitFromSlowest,
  screenshot,
  snapshotFixture,
  withLanguage,
  type OpenOptions,
} from './page_harness';

const browsing = browserForFile();

// The slowest test here on two loaded cores, in seconds.
const LIMIT = limitFromSlowest(35.6);

async function open(o: OpenOptions): Promise<Page> {
  const page = await browsing.open(o);
  await booted(page);
  return page;
}

function px(page: Page, selector: string): Promise<number> {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return el ? parseFloat(getComputedStyle(el).fontSize) : NaN;
  }, selector);
}

describe('frame screenshots', LIMIT, () => {
  const sizes = [
    [1280, 720],
    [1920, 1080],
  ] as const;
  for (const [width, height] of sizes)
    for (const lang of ['en', 'ru'] as const)
      it(`${width}×${height} in ${lang}, with the language list open and closed`, async () => {
        const page = await open({ width, height, query: '?langlist=1', shell: { snapshot: withLanguage(lang) } });
        await page.waitForFunction((l) => document.documentElement.lang === l, lang);
        expect(await page.locator('#lang-button').textContent()).toContain(lang.toUpperCase());
        expect(await page.locator('#nav-home').getAttribute('aria-current')).toBe('page');
        expect(await page.locator('#foot-l').textContent()).toBe(TEXTS[lang].foot.unofficial);
        expect(await page.locator('#lang-list [role=option]').allTextContents()).toEqual(
          ['EN', 'RU', 'PL', 'CS', 'DE', 'UK'].map((c) => expect.stringContaining(c)),
        );
        expect(await page.locator(`#lang-opt-${lang}`).getAttribute('aria-selected')).toBe('true');
        await expect.poll(() => page.locator('#lang-list li.active').getAttribute('id')).toBe(`lang-opt-${lang}`);
        await screenshot(page, `frame-${width}x${height}-${lang}-langlist`);
        await page.locator('#lang-button').click();
        expect(await page.locator('#lang-list').count()).toBe(0);
        await screenshot(page, `frame-${width}x${height}-${lang}`);
        await page.close();
      });
});

describe('type sizes', LIMIT, () => {
  it.each([
    [1280, 720, 11, 17.6],
    [1920, 1080, 15, 22 * 1.2],
  ])('at %i×%i the body is %f px and card titles %f px', async (width, height, body, card) => {
    const page = await open({ width, height, shell: { snapshot: withLanguage('en') } });
    await page.evaluate(() => {
      const el = document.createElement('div');
      el.className = 's-card';
      el.id = 'probe-card';
      el.textContent = 'Card';
      document.body.append(el);
    });
    expect(await px(page, 'body')).toBeCloseTo(body, 2);
    expect(await px(page, '#probe-card')).toBeCloseTo(card, 2);
    await page.close();
  });
});

describe('window buttons', LIMIT, () => {
  it('F11, minimize, maximize and close reach the launcher; the maximize button follows the window', async () => {
    const page = await open({ shell: { snapshot: withLanguage('en') } });
    const max = page.locator('#bar-maximize');
    expect(await max.getAttribute('aria-label')).toBe(TEXTS.en.bar.maximize);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.documentElement.classList.contains('win-max'));
    expect(await max.getAttribute('aria-label')).toBe(TEXTS.en.bar.exitFullscreen);
    // In full screen the button leaves full screen rather than toggling maximize.
    await max.click();
    await page.waitForFunction(() => !document.documentElement.classList.contains('win-max'));
    await max.click();
    await page.waitForFunction(() => document.documentElement.classList.contains('win-max'));
    expect(await max.getAttribute('aria-label')).toBe(TEXTS.en.bar.restore);
    expect(await max.locator('svg').getAttribute('data-icon')).toBe('restore');
    expect(await page.locator('.rz').count()).toBe(8);
    expect(await page.locator('.rz').first().isVisible()).toBe(false);
    await page.locator('#bar-minimize').click();
    await page.locator('#bar-close').click();
    const { window } = await fakeRecord(page);
    expect(window).toEqual(['setFullscreen true', 'setFullscreen false', 'toggleMaximize', 'minimize', 'close']);
    await page.close();
  });

  it('a resize edge starts a resize in its direction; the empty bar drags the window', async () => {
    const page = await open({ shell: { snapshot: withLanguage('en') } });
    for (const [x, y] of [
      [1279, 719],
      [640, 1],
      [640, 20],
    ]) {
      await page.mouse.move(x!, y!);
      await page.mouse.down();
      await page.mouse.up();
    }
    expect((await fakeRecord(page)).window).toEqual([
      'startResizeDragging south-east',
      'startResizeDragging north',
      'startDragging',
    ]);
    await page.close();
  });
});

describe('language list', LIMIT, () => {
  it('a refused set_language shows the launcher language again', async () => {
    const page = await open({
      shell: { snapshot: withLanguage('ru'), fail: { set_language: { code: 'ACTION_FAILED', action: 'SAVE_SETTINGS', detail: 'disk full' } } },
    });
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    await page.locator('#lang-button').click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('lang-list');
    // RU is active; two steps down is CS.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    const sent = (await fakeRecord(page)).calls.filter((c) => c.cmd === 'set_language');
    expect(sent).toEqual([{ cmd: 'set_language', args: { language: 'cs' } }]);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('lang-button');
    expect(await page.locator('#lang-list').count()).toBe(0);
    await page.close();
  });

  it('Escape and Tab close the list; a chosen language stays when the launcher takes it', async () => {
    const page = await open({ shell: { snapshot: withLanguage('en') } });
    const focused = () => page.evaluate(() => document.activeElement?.id);
    await page.locator('#lang-button').click();
    await expect.poll(focused).toBe('lang-list');
    await page.keyboard.press('Escape');
    expect(await page.locator('#lang-list').count()).toBe(0);
    expect(await focused()).toBe('lang-button');
    await page.keyboard.press('Enter');
    await expect.poll(focused).toBe('lang-list');
    await page.keyboard.press('End');
    expect(await page.locator('#lang-list li.active').getAttribute('id')).toBe('lang-opt-uk');
    await page.keyboard.press('Tab');
    expect(await page.locator('#lang-list').count()).toBe(0);
    await page.locator('#lang-button').click();
    await page.locator('#lang-opt-de').click();
    await page.waitForFunction(() => document.documentElement.lang === 'de');
    expect(await page.locator('#nav-news').textContent()).toBe(TEXTS.de.head.news);
    await page.close();
  });
});

describe('the open language list', LIMIT, () => {
  // The page's own tooltip, when one shows: its text and box.
  const shownTip = (page: Page) =>
    page.evaluate(() => {
      const el = document.querySelector<HTMLElement>('.page-tip');
      if (!el || el.hidden) return null;
      const r = el.getBoundingClientRect();
      return { text: el.textContent, box: { x: r.x, y: r.y, w: r.width, h: r.height } };
    });

  for (const lang of ['en', 'de', 'ru'] as const)
    it(`shows no tooltip over its entries, and its first entry takes the click, in ${lang}`, async () => {
      const page = await open({ width: 1920, height: 1080, shell: { snapshot: withLanguage(lang) } });
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      const button = page.locator('#lang-button');
      // No native tooltip: the window's own stays where it showed once the list opens under it.
      expect(await button.getAttribute('title')).toBeNull();
      await button.hover();
      await expect.poll(() => shownTip(page).then((t) => t?.text)).toBe(HOME_TEXTS[lang].bar.language);
      await screenshot(page, `frame-langtip-1920x1080-${lang}`);
      await button.click();
      await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('lang-list');
      // The press took the tooltip away, and none comes back over the list while it is open.
      expect(await shownTip(page)).toBeNull();
      expect(await button.getAttribute('title')).toBeNull();
      await screenshot(page, `frame-langlist-1920x1080-${lang}`);
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.waitForFunction(() => window.innerWidth === 1280);
      expect(await page.locator('#lang-list').count()).toBe(1);
      await screenshot(page, `frame-langlist-1280x720-${lang}`);
      await page.setViewportSize({ width: 1920, height: 1080 });
      await page.waitForFunction(() => window.innerWidth === 1920);
      // A real click at the first entry: nothing may lie over it.
      await page.locator('#lang-list [role=option]').first().click();
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      expect((await fakeRecord(page)).calls.filter((c) => c.cmd === 'set_language')).toEqual([
        { cmd: 'set_language', args: { language: 'en' } },
      ]);
      expect(await page.locator('#lang-list').count()).toBe(0);
      expect(await button.getAttribute('title')).toBeNull();
      // Closed again, the button shows its tooltip on the pointer's next visit.
      await page.mouse.move(0, 300);
      await button.hover();
      await expect.poll(() => shownTip(page).then((t) => t?.text)).toBe(HOME_TEXTS.en.bar.language);
      await page.close();
    });

  // A native tooltip shows near the pointer wherever the system puts it, out of the page's reach:
  // no element within reach of the open list may carry one (a title of its own or of an
  // ancestor), the home's callsign pen and signed-in Steam chip under the list included.
  const REACH = 240;
  const signedIn = (lang: string) =>
    snapshotFixture('full', (s) => {
      s.seq = 1;
      s.settings.language = lang;
    });
  for (const lang of ['en', 'de', 'ru'] as const)
    it(`lets no native tooltip near the open list at both sizes, in ${lang}`, async () => {
      const page = await open({ width: 1280, height: 720, query: '?langlist=1', shell: { snapshot: signedIn(lang) } });
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      expect(await page.locator('[data-testid="steam-chip"].signed').count()).toBe(1);
      for (const [width, height] of [
        [1280, 720],
        [1920, 1080],
      ] as const) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction((w) => window.innerWidth === w, width);
        const near = await page.evaluate((reach) => {
          const list = document.querySelector('#lang-list')!.getBoundingClientRect();
          const found: string[] = [];
          for (const el of document.querySelectorAll<HTMLElement>('body *')) {
            if (!el.closest('[title]')) continue;
            const r = el.getBoundingClientRect();
            if (r.width === 0 && r.height === 0) continue;
            const apart = Math.max(list.left - r.right, r.left - list.right, list.top - r.bottom, r.top - list.bottom);
            if (apart < reach) found.push(`${el.tagName.toLowerCase()}#${el.id}.${el.className}`);
          }
          return found;
        }, REACH);
        expect(near, `${width}×${height}`).toEqual([]);
      }
      await page.close();
    });
});

describe('without the launcher', LIMIT, () => {
  it('boots, and the store reports that the launcher did not answer', async () => {
    const page = await open({});
    await expect.poll(() => page.locator('#why').textContent()).toBe(TEXTS.en.bridgeFailed);
    expect(await page.evaluate(() => document.documentElement.classList.contains('started'))).toBe(true);
    // The window buttons do nothing and fail nothing.
    await page.locator('#bar-maximize').click();
    await page.keyboard.press('F11');
    expect(await page.evaluate(() => document.documentElement.classList.contains('win-max'))).toBe(false);
    await page.close();
  });
});

describe('screens', LIMIT, () => {
  it('the nav opens a screen over a veil, keeps itself above it, and Escape returns the focus', async () => {
    const page = await open({ shell: { snapshot: withLanguage('en') } });
    await page.locator('#nav-news').focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('screen-title');
    expect(await page.evaluate(() => document.documentElement.dataset.screen)).toBe('news');
    expect(await page.locator('#nav-news').getAttribute('aria-current')).toBe('page');
    // The nav stays clickable above the veil.
    const onTop = await page.evaluate(() => {
      const r = document.getElementById('nav-mods')!.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.id;
    });
    expect(onTop).toBe('nav-mods');
    await screenshot(page, 'frame-1280x720-en-news');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('nav-news');
    expect(await page.evaluate(() => document.documentElement.classList.contains('on-screen'))).toBe(false);
    await page.close();
  });

  it('Escape closes a language list opened at start and stays on the screen', async () => {
    const page = await open({ query: '?screen=news&langlist=1', shell: { snapshot: withLanguage('en') } });
    expect(await page.locator('#lang-list').count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await page.locator('#lang-list').count()).toBe(0);
    expect(await page.evaluate(() => document.documentElement.dataset.screen)).toBe('news');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.screen)).toBe('home');
    await page.close();
  });

  it('help opens settings, and the settings button goes back home', async () => {
    const page = await open({ shell: { snapshot: withLanguage('en') } });
    await page.locator('#bar-help').click();
    await expect.poll(() => page.locator('#screen-title').textContent()).toBe(TEXTS.en.bar.settings);
    expect(await page.locator('#bar-settings').getAttribute('aria-pressed')).toBe('true');
    await page.locator('#bar-settings').click();
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.screen)).toBe('home');
    await page.close();
  });

  it('opens on the screen and showcase state of the address', async () => {
    const page = await open({
      query: '?screen=settings&state=diag-crash',
      shell: { snapshot: withLanguage('en') },
      reducedMotion: 'no-preference',
    });
    const meta = await page.evaluate(() => (window as unknown as { __meta: () => Record<string, unknown> }).__meta());
    expect(meta).toMatchObject({ state: 'crashed', case: 'fast', entryMode: 'off' });
    expect(await page.evaluate(() => document.documentElement.dataset.screen)).toBe('settings');
    await page.close();
  });
});

describe('local storage', LIMIT, () => {
  it('a page whose storage refuses boots with the full entry and writes nothing', async () => {
    const page = await browsing.context.newPage();
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await page.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() {
          throw new DOMException('denied', 'SecurityError');
        },
      });
    });
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(inject('pageUrl'));
    await booted(page);
    const meta = await page.evaluate(() => (window as unknown as { __meta: () => Record<string, unknown> }).__meta());
    expect(meta).toMatchObject({ entryMode: 'full', reduced: false });
    expect(errors).toEqual([]);
    await page.close();
  });

  it('keeps the shown language', async () => {
    const page = await open({ shell: { snapshot: withLanguage('uk') } });
    await expect.poll(() => page.evaluate(() => localStorage.getItem('launcher.lang'))).toBe('uk');
    await page.close();
  });
});

describe('nav', LIMIT, () => {
  it('marks news while a post is unread and follows later snapshots', async () => {
    const full = snapshotFixture('full', (s) => (s.seq = 4));
    const page = await open({ shell: { snapshot: full } });
    await expect.poll(() => page.locator('#nav-news').getAttribute('class')).toContain('dot');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('uk');
    const read = snapshotFixture('full', (s) => {
      s.seq = 5;
      for (const post of (s.news as { posts: { unread: boolean }[] }).posts) post.unread = false;
    });
    await page.evaluate((s) => window.__fake?.emit('snapshot', s), read);
    await expect.poll(() => page.locator('#nav-news').getAttribute('class')).not.toContain('dot');
    await page.close();
  });
});
