// Renders the still tier's pictures from the page's own 2D map layer in Chromium: the map at rest
// in two width classes for English and Russian (without the night look and the shades, which the
// still tier lays over them), and the drone optic's frame from the relief. Run after changing the
// relief or the map's drawing, then rebuild the page:
//   node scripts/make-stills.mjs
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile, mkdir } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import jpeg from 'jpeg-js';
import { chromium } from 'playwright-core';

const SCREEN = fileURLToPath(new URL('..', import.meta.url));
const OUT = join(SCREEN, 'src/assets/fallback');
const QUALITY = 62;

// Hides everything but the map layer's base and labels.
const ONLY_MAP = `
  body * { visibility: hidden !important; }
  [data-testid="map-layer"], [data-testid="map-layer"] .base, [data-testid="map-layer"] .base *,
  [data-testid="map-layer"] canvas:nth-of-type(1) { visibility: visible !important; }
`;

/** @param {import('playwright-core').Browser} browser @param {string} url @param {string} lang @param {number} width */
async function still(browser, url, lang, width) {
  const height = Math.round((width * 9) / 16);
  // Without the launcher the page speaks the browser's language.
  const locale = lang === 'ru' ? 'ru-RU' : 'en-US';
  const context = await browser.newContext({ viewport: { width, height }, reducedMotion: 'reduce', locale });
  const page = await context.newPage();
  await page.goto(`${url}?still=1&top=0&grain=0`);
  await page.waitForFunction(() => /** @type {any} */ (window).__ready === true);
  await page.addStyleTag({ content: ONLY_MAP });
  await page.waitForTimeout(300);
  const png = await page.screenshot({ type: 'jpeg', quality: QUALITY });
  await context.close();
  return png;
}

// The optic at rest: the ×8 crop around the target square, enlarged twice, through the map ramp.
/** @param {Buffer} relief */
function opticFrame(relief) {
  const map = jpeg.decode(relief, { useTArray: true });
  const stops = [
    [0, [4, 5, 6]],
    [0.45, [30, 36, 41]],
    [0.8, [96, 108, 115]],
    [1, [178, 190, 196]],
  ];
  /** @param {number} v */
  const ramp = (v) => {
    for (let i = 1; i < stops.length; i += 1) {
      const [at, rgb] = /** @type {[number, number[]]} */ (stops[i]);
      const [at0, rgb0] = /** @type {[number, number[]]} */ (stops[i - 1]);
      if (v <= at) return rgb.map((c, k) => (rgb0[k] ?? 0) + (c - (rgb0[k] ?? 0)) * ((v - at0) / (at - at0)));
    }
    return /** @type {[number, number[]]} */ (stops[3])[1];
  };
  const W = 722;
  const H = 432;
  const cropW = 180;
  const cropH = (cropW * 216) / 361.2;
  const data = Buffer.alloc(W * H * 4);
  for (let y = 0; y < H; y += 1) {
    for (let x = 0; x < W; x += 1) {
      const mx = Math.min(map.width - 1, Math.max(0, Math.round(1212 - cropW / 2 + (x / W) * cropW)));
      const my = Math.min(map.height - 1, Math.max(0, Math.round(678 - cropH / 2 + (y / H) * cropH)));
      const c = ramp((map.data[(my * map.width + mx) * 4] ?? 0) / 255);
      data.set([Math.round(c[0] ?? 0), Math.round(c[1] ?? 0), Math.round(c[2] ?? 0), 255], (y * W + x) * 4);
    }
  }
  return jpeg.encode({ data, width: W, height: H }, QUALITY).data;
}

const run = promisify(execFile);
const out = await mkdtemp(join(tmpdir(), 'kovra-stills-'));
try {
  await run('npm', ['run', '--silent', 'build'], { cwd: SCREEN, env: { ...process.env, KOVRA_PAGE_OUT: out } });
  const html = await readFile(join(out, 'index.html'));
  const server = createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(null)));
  const address = server.address();
  const url = `http://127.0.0.1:${address !== null && typeof address === 'object' ? address.port : 0}/`;
  const browser = await chromium.launch({
    executablePath: process.env.KOVRA_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  await mkdir(OUT, { recursive: true });
  for (const lang of ['en', 'ru']) {
    for (const width of [1600, 1280]) {
      const bytes = await still(browser, url, lang, width);
      await writeFile(join(OUT, `map-${width}-${lang}.jpg`), bytes);
      console.log(`map-${width}-${lang}.jpg: ${bytes.length} bytes`);
    }
  }
  const optic = opticFrame(await readFile(join(SCREEN, 'src/assets/map.jpg')));
  await writeFile(join(OUT, 'dwin.jpg'), optic);
  console.log(`dwin.jpg: ${optic.length} bytes`);
  await browser.close();
  server.close();
} finally {
  await rm(out, { recursive: true, force: true });
}
