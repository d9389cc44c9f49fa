// The map scene in Chromium with WebGL on the CPU: each renderer tier at two window sizes in two
// languages (kept as screenshots), the GPU and 2D layers drawing alike, the fall back to the 2D
// layer when the GPU layer fails or loses its context, the still pictures, the still map, and the
// home of a page that starts while the game runs.
import jpeg from 'jpeg-js';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { homeSnapshot, readiness } from './home_fixtures';
import { booted, browserForFile, limitFromSlowest, screenshot, sendSnapshot, settled, twoFrames, type OpenOptions } from './page_harness';

const browsing = browserForFile('en-US', { webgl: true });

type TierName = 'gpu' | 'soft' | 'none';

// SwiftShader names itself, which gives the 2D tier; a hardware name drives the GPU path.
function hardwareRenderer(): void {
  const real = WebGLRenderingContext.prototype.getParameter;
  WebGLRenderingContext.prototype.getParameter = function (this: WebGLRenderingContext, which: number) {
    if (which === 0x9246 || which === this.RENDERER) return 'ANGLE (NVIDIA, NVIDIA GeForce GTX 1060 Direct3D11)';
    return real.call(this, which) as unknown;
  } as typeof real;
}

// The tier probe finds no 2D canvas: the still tier.
function noCanvasForTheProbe(): void {
  const real = HTMLCanvasElement.prototype.getContext;
  let first = true;
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, kind: string, ...rest: unknown[]) {
    if (kind === '2d' && first) {
      first = false;
      return null;
    }
    return (real as (...a: unknown[]) => unknown).call(this, kind, ...rest);
  } as typeof real;
}

const SETUP: Record<TierName, (() => void) | null> = { gpu: hardwareRenderer, soft: null, none: noCanvasForTheProbe };

// A ready server at rest, with the weather and time played that the home shows.
function ready(lang: string) {
  return homeSnapshot(lang, (s) => {
    s.readiness = readiness('READY', { code: 'READY' });
    s.weather = { temperature: -3, sky: 'SNOW', wind: 4, observed_at: 1767225600 };
    s.played = { seconds: 7200, last_seen: null };
  });
}

interface MapPage {
  page: Page;
  console: string[];
}

async function openMap(tier: TierName, o: OpenOptions & { lang?: string; init?: () => void } = {}): Promise<MapPage> {
  const lines: string[] = [];
  const setup = SETUP[tier];
  const page = await browsing.open({
    ...o,
    shell: o.shell ?? { snapshot: ready(o.lang ?? 'en') },
    before: async (p) => {
      p.on('console', (m) => lines.push(m.text()));
      if (setup) await p.addInitScript(setup);
      if (o.init) await p.addInitScript(o.init);
    },
  });
  await booted(page);
  return { page, console: lines };
}

function tierOf(page: Page): Promise<string | undefined> {
  return page.evaluate(() => document.documentElement.dataset.tier);
}

function decode(shot: Buffer): Uint8Array {
  return jpeg.decode(shot, { useTArray: true }).data;
}

// Chromium draws on the CPU here: the slowest test on two loaded cores, in seconds.
const SLOW = limitFromSlowest(62.3);

describe('renderer tiers', SLOW, () => {
  const matrix = (['gpu', 'soft', 'none'] as const).flatMap((tier) =>
    ([[1280, 720], [1920, 1080]] as const).flatMap(([width, height]) =>
      ['en', 'ru'].map((lang) => [tier, width, height, lang] as const),
    ),
  );
  it.each(matrix)('draws the home at rest in the %s tier at %i × %i in %s', async (tier, width, height, lang) => {
    const { page, console } = await openMap(tier, { width, height, lang });
    expect(await tierOf(page)).toBe(tier);
    expect(console.filter((l) => l.includes('failed'))).toEqual([]);
    if (tier === 'none') {
      const shown = await page.evaluate(() => (document.querySelector('img.still') as HTMLImageElement | null)?.naturalWidth);
      expect(shown).toBe(width >= 1440 ? 1600 : 1280);
    } else {
      expect(await page.locator('canvas.map-base').count()).toBe(1);
    }
    await screenshot(page, `map-${tier}-${width}x${height}-${lang}`);
    await page.close();
  });

  it('draws the same map on the GPU as on the 2D canvas', async () => {
    const shots: Uint8Array[] = [];
    for (const tier of ['gpu', 'soft'] as const) {
      const { page } = await openMap(tier, { query: '?grain=0' });
      expect(await tierOf(page)).toBe(tier);
      // The 2D canvas draws the map as the build toned it; the GPU tones it as it draws.
      const toned = await page.evaluate(
        () =>
          (document.getElementById('page-pictures') as HTMLTemplateElement | null)?.content.querySelector(
            '[data-name="map.toned.jpg"]',
          ) != null,
      );
      expect(toned).toBe(true);
      // Both at rest after the entry (Play can be pressed), with nothing changing: on a busy machine
      // a shot taken at the boot caught the Play button while it still came up.
      await page.waitForFunction(() => performance.getEntriesByName('kovra:play').length > 0);
      await settled(page);
      shots.push(decode(await page.screenshot({ type: 'jpeg', quality: 95 })));
      await page.close();
    }
    const [gpu, soft] = shots as [Uint8Array, Uint8Array];
    expect(gpu.length).toBe(soft.length);
    let sum = 0;
    for (let i = 0; i < gpu.length; i += 4) {
      for (let c = 0; c < 3; c += 1) sum += Math.abs(gpu[i + c]! - soft[i + c]!);
    }
    const mean = sum / ((gpu.length / 4) * 3);
    expect(mean).toBeLessThan(2.5);
  });

  it('picks the still picture by the window width: 1439 pixels the narrow one, 1440 the wide one', async () => {
    for (const [width, natural] of [
      [1439, 1280],
      [1440, 1600],
    ] as const) {
      const { page } = await openMap('none', { width, height: 810 });
      const shown = await page.evaluate(() => (document.querySelector('img.still') as HTMLImageElement | null)?.naturalWidth);
      expect(shown).toBe(natural);
      await page.close();
    }
  });
});

describe('falling back', SLOW, () => {
  it('moves to the 2D canvas for good when the GPU context is lost', async () => {
    const { page, console } = await openMap('gpu');
    expect(await tierOf(page)).toBe('gpu');
    await page.evaluate(() => {
      const canvas = document.querySelector('canvas.map-base') as HTMLCanvasElement;
      (canvas.getContext('webgl')?.getExtension('WEBGL_lose_context') as { loseContext(): void }).loseContext();
    });
    await page.waitForFunction(() => document.documentElement.dataset.tier === 'soft');
    expect(console.some((l) => l.startsWith('WebGL layer failed → soft carrier'))).toBe(true);
    // A fresh canvas draws in 2D.
    await page.waitForFunction(() => {
      const canvas = document.querySelector('canvas.map-base') as HTMLCanvasElement | null;
      return canvas !== null && canvas.getContext('2d') !== null;
    });
    expect(await page.locator('canvas.map-base').count()).toBe(1);
    await screenshot(page, 'map-gpu-lost');
    await page.close();
  });

  const faults: [string, () => void, string][] = [
    [
      'its shader does not compile',
      () => {
        WebGLRenderingContext.prototype.getShaderParameter = () => false;
        WebGLRenderingContext.prototype.getShaderInfoLog = () => 'ERROR: 0:1: driver refused';
      },
      'driver refused',
    ],
    [
      'drawing throws',
      () => {
        WebGLRenderingContext.prototype.drawArrays = () => {
          throw new Error('driver fault in draw');
        };
      },
      'driver fault in draw',
    ],
  ];
  it.each(faults)('moves to the 2D canvas when %s', async (_name, init, detail) => {
    const { page, console } = await openMap('gpu', { init });
    await page.waitForFunction(() => document.documentElement.dataset.tier === 'soft');
    const line = console.find((l) => l.startsWith('WebGL layer failed → soft carrier'));
    expect(line).toContain(detail);
    await page.waitForFunction(() => (document.querySelector('canvas.map-base') as HTMLCanvasElement | null)?.getContext('2d') != null);
    await page.close();
  });

  it('keeps the launcher usable on the still pictures when the map picture does not load', async () => {
    const { page, console } = await openMap('soft', {
      init: () => {
        // Only the relief is this large; the still pictures are far smaller.
        const src = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')!;
        Object.defineProperty(HTMLImageElement.prototype, 'src', {
          ...src,
          set(this: HTMLImageElement, value: string) {
            src.set!.call(this, value.startsWith('data:image/jpeg') && value.length > 150_000 ? 'data:image/jpeg;base64,AAAA' : value);
          },
        });
      },
    });
    expect(await tierOf(page)).toBe('none');
    expect(console.some((l) => l.startsWith('map picture failed to load → still pictures'))).toBe(true);
    expect(await page.evaluate(() => document.documentElement.classList.contains('started'))).toBe(true);
    expect(await page.locator('[data-testid="map-layer"] img.still').count()).toBe(1);
    expect(await page.locator('[data-testid="drone-window"] img.still').count()).toBe(1);
    await page.close();
  });
});

describe('the still map', SLOW, () => {
  it('holds the map without drift or grain and ticks four times a second', async () => {
    const { page } = await openMap('soft', {
      reducedMotion: 'no-preference',
      init: () => {
        const delays: number[] = [];
        const real = window.setTimeout;
        (window as unknown as { __delays: number[] }).__delays = delays;
        window.setTimeout = ((fn: () => void, ms?: number, ...rest: unknown[]) => {
          delays.push(ms ?? 0);
          return real(fn, ms, ...rest);
        }) as typeof window.setTimeout;
      },
    });
    const state = await page.evaluate(() => (window as unknown as { __light(on: boolean): unknown }).__light(true));
    expect(state).toEqual({ light: true, reduced: true });
    const pixels = () =>
      page.evaluate(() => {
        const canvas = document.querySelector('canvas.map-base') as HTMLCanvasElement;
        const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
        let h = 0;
        for (let i = 0; i < data.length; i += 97) h = (h * 31 + data[i]!) >>> 0;
        return h;
      });
    const ticks = () => page.evaluate(() => (window as unknown as { __delays: number[] }).__delays.filter((d) => d === 250).length);
    const first = await pixels();
    const before = await ticks();
    await page.waitForFunction((n) => (window as unknown as { __delays: number[] }).__delays.filter((d) => d === 250).length >= n + 4, before);
    expect(await pixels()).toBe(first);
    await page.close();
  });
});

describe('while the game runs', SLOW, () => {
  it.each(['en', 'de', 'ru'])('draws the map when the page starts while the launcher rests, in %s', async (lang) => {
    const resting = homeSnapshot(lang, (s) => {
      s.readiness = readiness('RUNNING', { code: 'RUNNING' });
      s.game_running = true;
      s.resting = true;
    });
    const { page } = await openMap('soft', { shell: { snapshot: resting } });
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'running');
    // A canvas nobody painted keeps the 300 × 150 it was made with.
    const canvases = await page.evaluate(() =>
      [...document.querySelectorAll('canvas')]
        .filter((c) => c.clientWidth > 0)
        .map((c) => ({
          canvas: c.className,
          size: [c.width, c.height],
          box: [Math.round(c.clientWidth * devicePixelRatio), Math.round(c.clientHeight * devicePixelRatio)],
        })),
    );
    expect(canvases.length).toBeGreaterThan(3);
    for (const c of canvases) expect(c.size, c.canvas).toEqual(c.box);
    await screenshot(page, `map-resting-1280x720-${lang}`);
    await page.close();
  });

  // Mean brightness of what the window shows, 0 to 255.
  async function brightness(page: Page): Promise<number> {
    const px = decode(await page.screenshot({ type: 'jpeg', quality: 90 }));
    let sum = 0;
    for (let i = 0; i < px.length; i += 4) sum += (px[i]! + px[i + 1]! + px[i + 2]!) / 3;
    return sum / (px.length / 4);
  }

  it.each(['en', 'de', 'ru'])('shows the home as it stands, not the entry\'s dark first frame, when the page starts resting with the entry on, in %s', async (lang) => {
    const running = (seq: number, resting: boolean) =>
      homeSnapshot(lang, (s) => {
        s.seq = seq;
        s.readiness = readiness('RUNNING', { code: 'RUNNING' });
        s.game_running = true;
        s.resting = resting;
      });
    const { page } = await openMap('soft', {
      reducedMotion: 'no-preference',
      shell: { snapshot: running(1, true) },
      init: () => localStorage.setItem('launcher.entry', 'full'),
    });
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'running');
    // Resting, the page shows the home at rest: the entry is over and its blocks are open.
    await page.waitForFunction(() => !document.documentElement.classList.contains('entry'));
    await settled(page);
    const shown = () =>
      page.evaluate(() =>
        ['#checks', '#play-block', '#clock'].map((sel) => {
          const el = document.querySelector(sel);
          return el ? Number(getComputedStyle(el).opacity) : -1;
        }),
      );
    expect(await shown()).toEqual([1, 1, 1]);
    await screenshot(page, `map-resting-entry-1280x720-${lang}`);
    const resting = await brightness(page);
    // The window gains the focus: the launcher stops resting and the map moves again.
    await sendSnapshot(page, running(2, false));
    await twoFrames(page);
    const awake = await brightness(page);
    expect(resting).toBeGreaterThan(0.8 * awake);
    await page.close();
  });
});
