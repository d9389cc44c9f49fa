// The built page's style sheet: fonts inlined and admitted by the page's policy, and the stage
// units and text floors as Chromium computes them.
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { startBrowser, type Browsing } from './page_harness';

const SCREEN = join(__dirname, '..', '..');
const FONT_FILES = [
  '@fontsource-variable/martian-mono/files/martian-mono-latin-standard-normal.woff2',
  '@fontsource-variable/martian-mono/files/martian-mono-cyrillic-standard-normal.woff2',
  '@fontsource-variable/roboto-flex/files/roboto-flex-latin-standard-normal.woff2',
  '@fontsource-variable/roboto-flex/files/roboto-flex-latin-ext-standard-normal.woff2',
  '@fontsource-variable/roboto-flex/files/roboto-flex-cyrillic-standard-normal.woff2',
];

let html = '';
let origin = '';
let browsing: Browsing;

// The page is built once per run by the browser tests' global setup.
beforeAll(async () => {
  html = await readFile(inject('pageFile'), 'utf8');
  origin = inject('pageUrl');
  browsing = await startBrowser();
});

afterAll(async () => {
  await browsing?.close();
});

// Opens the built page at a window size and hands it to `use`.
async function onPage<T>(
  width: number,
  height: number,
  use: (page: Page) => Promise<T>,
  reducedMotion: 'reduce' | 'no-preference' = 'no-preference',
): Promise<T> {
  const page = await browsing.browser.newPage({ viewport: { width, height }, reducedMotion });
  try {
    await page.goto(origin);
    return await use(page);
  } finally {
    await page.close();
  }
}

function styleSheets(page: string): string {
  return [...page.matchAll(/<style[^>]*>([\s\S]*?)<\/style>/g)].map((m) => m[1]).join('\n');
}

describe('the built page', () => {
  it('carries every font file inline, whole', () => {
    const inlined = [...html.matchAll(/url\(["']?data:font\/woff2;base64,([A-Za-z0-9+/=]+)["']?\)/g)].map(
      (m) => m[1],
    );
    const expected = FONT_FILES.map((f) =>
      readFileSync(join(SCREEN, 'node_modules', f)).toString('base64'),
    );
    expect(inlined.sort()).toEqual(expected.sort());
  });

  it('loads nothing from a font address of its own', () => {
    const faces = styleSheets(html).match(/@font-face\s*{[^}]*}/g) ?? [];
    expect(faces).toHaveLength(FONT_FILES.length);
    for (const face of faces) {
      expect(face).toMatch(/font-display:\s*block/);
      expect(face).not.toMatch(/url\((?!["']?data:)/);
    }
  });

  it('lets its own policy admit the inlined fonts and the inline sheet', () => {
    const policy = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1] ?? '';
    const directive = (name: string) =>
      policy
        .split(';')
        .map((d) => d.trim())
        .find((d) => d.startsWith(`${name} `)) ?? '';
    expect(directive('font-src').split(/\s+/)).toContain('data:');
    expect(directive('style-src').split(/\s+/)).toContain("'unsafe-inline'");
  });

  it('has no media queries: the layout only scales', () => {
    expect(styleSheets(html)).not.toMatch(/@media/);
  });
});

describe('the style in Chromium', () => {
  function measure(width: number, height: number) {
    return onPage(width, height, (page) =>
      page.evaluate(async () => {
        const probe = (set: (el: HTMLElement) => void) => {
          const el = document.createElement('div');
          set(el);
          el.textContent = 'KOVRA';
          document.body.appendChild(el);
          return getComputedStyle(el);
        };
        const size = (cls: string) => probe((el) => (el.className = cls)).fontSize;
        const faces = async (font: string, text: string) => (await document.fonts.load(font, text)).length;
        return {
          body: getComputedStyle(document.body).fontSize,
          label: size('lbl'),
          value: size('s-val'),
          card: size('s-card'),
          title: size('s-title'),
          ui: probe((el) => (el.style.fontFamily = 'var(--font-ui)')).fontFamily,
          latin: await faces("400 14px 'Martian Mono'", 'KOVRA 0123456789'),
          cyrillic: await faces("500 14px 'Martian Mono'", 'ИгратьЁёҐ'),
          polish: await faces("400 14px 'Martian Mono'", 'ł'),
          display: await faces("800 48px 'Roboto Flex'", 'KOVRA Играть łř'),
        };
      }),
    );
  }

  it('keeps the text floors at the minimum window width', async () => {
    const m = await measure(1280, 720);
    expect(m).toMatchObject({ body: '11px', label: '10px', value: '12px', card: '17.6px', title: '32px' });
  }, 60_000);

  it('scales with the window width', async () => {
    const m = await measure(1920, 1080);
    expect(m).toMatchObject({ body: '15px', card: '26.4px', title: '48px' });
  }, 60_000);

  it('draws Latin-1 and Cyrillic in the interface face and leaves other Latin letters to the system', async () => {
    const m = await measure(1280, 720);
    expect(m.ui).toContain('Martian Mono');
    expect(m.latin).toBe(1);
    expect(m.cyrillic).toBe(1);
    expect(m.polish).toBe(0);
    expect(m.display).toBe(3);
  }, 60_000);

  it('places the home blocks on the stage and lets wrapped details push them', async () => {
    const boxes = await onPage(1600, 900, (page) =>
      page.evaluate(() => {
        const root = document.documentElement;
        root.classList.add('started');
        const stage = document.createElement('div');
        stage.className = 'stage';
        const names = ['logo', 'nav', 'callsign', 'dwin', 'clock', 'cells', 'play', 'server', 'reason'];
        for (const name of names) {
          const block = document.createElement('div');
          block.className = `stage-${name}`;
          block.style.minWidth = '10px';
          block.style.minHeight = '20px';
          stage.appendChild(block);
        }
        document.body.appendChild(stage);
        const read = () =>
          Object.fromEntries(
            names.map((name) => {
              const r = stage.querySelector(`.stage-${name}`)!.getBoundingClientRect();
              return [name, { left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height }];
            }),
          );
        const atRest = read();
        root.style.setProperty('--chk-rise', '20px');
        return { atRest, risen: read() };
      }),
    );
    const near = (value: number) => expect.closeTo(value, 1);
    expect(boxes.atRest).toMatchObject({
      logo: { left: near(41.6), top: near(64), height: near(32) },
      nav: { left: near(126.09), top: near(64) },
      callsign: { right: near(1600 - 41.6), top: near(64) },
      dwin: { left: near(41.6), top: near(128), height: near(216) },
      clock: { left: near(41.6), top: near(408) },
      cells: { left: near(1068.8), right: near(1558.4), bottom: near(448) },
      play: { left: near(1068.8), top: near(472), right: near(1558.4), height: near(112) },
      server: { left: near(1068.8), top: near(608) },
      reason: { left: near(1068.8), top: near(648) },
    });
    expect(boxes.risen).toMatchObject({
      dwin: { top: near(128), height: near(196) },
      clock: { top: near(388) },
      cells: { bottom: near(448) },
    });
  }, 60_000);

  it('hides the stage before boot and the scene blocks behind an open screen', async () => {
    const seen = await onPage(1280, 720, (page) =>
      page.evaluate(() => {
        const root = document.documentElement;
        // The booted page marks its root itself; start from a root without the marks.
        root.classList.remove('started', 'reduced-ui', 'on-screen', 'entry');
        const stage = document.createElement('div');
        stage.className = 'stage';
        stage.innerHTML = '<div class="stage-play"></div><div class="stage-logo"></div><div class="skip"></div>';
        document.body.appendChild(stage);
        const look = (sel: string) => {
          const style = getComputedStyle(stage.querySelector(sel)!);
          return `${style.visibility} ${style.opacity} ${style.display} ${style.zIndex}`;
        };
        const before = look('.stage-play');
        root.classList.add('started', 'reduced-ui');
        const home = look('.stage-play');
        const skipAtRest = look('.skip');
        root.classList.add('on-screen', 'entry');
        return { before, home, skipAtRest, play: look('.stage-play'), logo: look('.stage-logo'), skip: look('.skip') };
      }),
    );
    expect(seen.before).toMatch(/^hidden /);
    expect(seen.home).toBe('visible 1 block auto');
    expect(seen.skipAtRest).toMatch(/ none /);
    expect(seen.play).toMatch(/^hidden 0 /);
    expect(seen.logo).toBe('visible 1 flex 4');
    expect(seen.skip).toMatch(/ block 6$/);
  }, 60_000);

  it('scrolls only the marked areas', async () => {
    const seen = await onPage(1280, 720, async (page) =>
      page.evaluate(() => {
        const tall = document.createElement('div');
        tall.style.height = '5000px';
        document.body.appendChild(tall);
        window.scrollTo(0, 1000);
        const area = document.createElement('div');
        area.className = 's-scroll';
        area.style.height = '100px';
        area.style.width = '200px';
        area.innerHTML = '<div style="height: 1000px"></div>';
        document.body.prepend(area);
        area.scrollTop = 300;
        return { page: window.scrollY, area: area.scrollTop };
      }),
    );
    expect(seen).toEqual({ page: 0, area: 300 });
  }, 60_000);

  it('rings keyboard focus in the guard colour and a field from inside', async () => {
    const rings = await onPage(1280, 720, async (page) => {
      await page.evaluate(() => {
        document.body.insertAdjacentHTML(
          'afterbegin',
          '<button class="btn" id="b">go</button><input class="field" id="f" aria-invalid="true" />',
        );
      });
      await page.keyboard.press('Tab');
      const button = await page.evaluate(() => {
        const s = getComputedStyle(document.getElementById('b')!);
        return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor} ${s.outlineOffset}`;
      });
      await page.keyboard.press('Tab');
      const field = await page.evaluate(() => getComputedStyle(document.getElementById('f')!).boxShadow);
      return { button, field };
      // A key pressed while the entry plays only ends the entry.
    }, 'reduce');
    expect(rings.button).toBe('solid 2px rgb(143, 219, 255) 3px');
    expect(rings.field).toBe('rgb(255, 42, 60) 0px 0px 0px 2px inset');
  }, 60_000);
});

