// What every browser test file shares: one Chromium per file, a page opened on the built page with
// or without the fake shell, the snapshot fixtures, and the folder that keeps screenshots.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type CDPSession, type Page } from 'playwright-core';
import { afterAll, beforeAll, inject } from 'vitest';
import { installFakeShell, type FakeRecord, type FakeShellOptions } from './fake_shell';

export type { FakeShellOptions, FakeRecord };

const SCREEN = fileURLToPath(new URL('../..', import.meta.url));
export const ARTIFACTS = `${SCREEN}test-artifacts/`;

// One browser and one context per test file (a context costs about as much as a page load);
// each test opens pages of its own in it.
export interface Browsing {
  browser: Browser;
  context: BrowserContext;
  open(o?: OpenOptions): Promise<Page>;
  close(): Promise<void>;
}

// The browser of one test file: started before its tests (then `ready` runs, for init scripts
// every page of the file needs) and closed after them.
export function browserForFile(
  locale = 'en-US',
  o: { webgl?: boolean } = {},
  ready?: (b: Browsing) => Promise<void>,
): Browsing {
  let started: Browsing | undefined;
  const get = (): Browsing => {
    if (!started) throw new Error('the browser starts before the tests of its file');
    return started;
  };
  beforeAll(async () => {
    started = await startBrowser(locale, o);
    await ready?.(started);
  });
  afterAll(async () => {
    await started?.close();
  });
  return {
    get browser() {
      return get().browser;
    },
    get context() {
      return get().context;
    },
    open: (opts) => get().open(opts),
    close: () => get().close(),
  };
}

// Chromium (KOVRA_CHROMIUM, else Debian's) through a script that keeps Playwright's disabled
// features beside the harness's own.
const CHROMIUM = fileURLToPath(new URL('chromium.sh', import.meta.url));

// `webgl`: WebGL on the CPU (SwiftShader), for the map's drawing tiers; otherwise no GPU at all.
export async function startBrowser(locale = 'en-US', o: { webgl?: boolean } = {}): Promise<Browsing> {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      // Every new page is a browser window whose address bar loads its own web popups, which
      // cost more processor time than the tested page; the page never sees them.
      '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup',
      ...(o.webgl ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] : ['--disable-gpu']),
    ],
  });
  const context = await browser.newContext({ locale });
  // One step's limit, generous for a loaded 2-core machine. Where a file's test limit is
  // longer (vitest.config.ts, limitFromSlowest above 90 s) a step that hangs names itself; in the
  // files with shorter limits the test's own limit ends it first.
  context.setDefaultTimeout(90_000);
  return {
    browser,
    context,
    open: (o = {}) => openPage(context, o),
    close: () => browser.close(),
  };
}

// The back end's own snapshot forms (the C++ tests keep them), so a fixture has every key the
// launcher really sends.
const SNAPSHOTS = fileURLToPath(new URL('../../../tests/data/snapshot/', import.meta.url));

export type Snapshot = Record<string, unknown> & { seq: number; settings: Record<string, unknown> };

export function snapshotFixture(name: 'empty' | 'full', change?: (s: Snapshot) => void): Snapshot {
  const s = JSON.parse(readFileSync(`${SNAPSHOTS}${name}.json`, 'utf8')) as Snapshot;
  change?.(s);
  return s;
}

export function withLanguage(language: string | null, seq = 1): Snapshot {
  return snapshotFixture('empty', (s) => {
    s.seq = seq;
    s.settings.language = language;
  });
}

// The window sizes and languages the screenshots cover.
export const SHOT_SIZES = [
  [1280, 720],
  [1920, 1080],
] as const;
export const SHOT_LANGUAGES = ['en', 'ru'] as const;

export interface OpenOptions {
  width?: number;
  height?: number;
  query?: string;
  // Absent: the page runs without the launcher's interface.
  shell?: FakeShellOptions;
  reducedMotion?: 'reduce' | 'no-preference';
  // Runs before the page loads (init scripts, console listeners).
  before?: (page: Page) => Promise<void>;
}

export async function openPage(context: BrowserContext, o: OpenOptions = {}): Promise<Page> {
  const page = await context.newPage();
  await page.setViewportSize({ width: o.width ?? 1280, height: o.height ?? 720 });
  await page.emulateMedia({ reducedMotion: o.reducedMotion ?? 'reduce' });
  if (o.shell) await page.addInitScript(installFakeShell, o.shell);
  await o.before?.(page);
  await page.goto(`${inject('pageUrl')}${o.query ?? ''}`);
  return page;
}

// The time limit of a file's tests from the slowest of them, in seconds, as measured with the run
// pinned to two cores (`taskset -c 0,1`) beside two busy loops on them: two and a half times that.
export function limitFromSlowest(seconds: number): { timeout: number } {
  return { timeout: Math.ceil(seconds * 2.5) * 1000 };
}

// Resolves once the page has booted (`__ready`).
export async function booted(page: Page): Promise<void> {
  await page.waitForFunction(() => (window as unknown as { __ready?: boolean }).__ready === true);
}

// Resizes the window and waits until the page has measured the new size (on the next display
// frame) and its blocks have followed (the frame after).
export async function resizeTo(page: Page, width: number, height: number): Promise<void> {
  await page.setViewportSize({ width, height });
  await page.waitForFunction((w) => window.innerWidth === w, width);
  await twoFrames(page);
}

// Waits for two display frames: what the page changed before them is painted.
export async function twoFrames(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Hands the page a later snapshot as the launcher's "snapshot" event and waits until the page holds
// it (its `seq` must be above the one held).
export async function sendSnapshot(page: Page, snapshot: Snapshot): Promise<void> {
  await page.evaluate((s) => window.__fake?.emit('snapshot', s), snapshot);
  await page.waitForFunction(
    (n) => (window as unknown as { __meta: () => { seq: number | null } }).__meta().seq === n,
    snapshot.seq,
  );
}

// Waits until no transition or animation that ends is still running, then for two display frames:
// a page moved to a new state then shows what a page opened in it shows.
export async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== 'running' || !Number.isFinite(Number(a.effect?.getComputedTiming().endTime))),
  );
  await twoFrames(page);
}

export function fakeRecord(page: Page): Promise<FakeRecord> {
  return page.evaluate(() => {
    const f = window.__fake;
    return { calls: [...(f?.calls ?? [])], window: [...(f?.window ?? [])] };
  });
}

const sessions = new WeakMap<Page, Promise<CDPSession>>();

// Keeps the window as a PNG picture under test-artifacts/. The same picture as Playwright's
// screenshot (text carets hidden, fonts loaded), but compressed for speed: encoding a large
// picture at full compression takes the browser longer than making it.
export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(ARTIFACTS, { recursive: true });
  let session = sessions.get(page);
  if (!session) sessions.set(page, (session = page.context().newCDPSession(page)));
  await page.evaluate(async () => {
    const carets = new Map<HTMLElement, [string, string]>();
    for (const el of document.querySelectorAll<HTMLElement>('input,textarea,[contenteditable]')) {
      carets.set(el, [el.style.getPropertyValue('caret-color'), el.style.getPropertyPriority('caret-color')]);
      el.style.setProperty('caret-color', 'transparent', 'important');
    }
    (window as unknown as { __restoreCarets: () => void }).__restoreCarets = () => {
      for (const [el, [value, priority]] of carets) el.style.setProperty('caret-color', value, priority);
    };
    await document.fonts.ready;
  });
  try {
    const shot = await (await session).send('Page.captureScreenshot', { format: 'png', optimizeForSpeed: true });
    writeFileSync(`${ARTIFACTS}${name}.png`, Buffer.from(shot.data, 'base64'));
  } finally {
    await page.evaluate(() => (window as unknown as { __restoreCarets: () => void }).__restoreCarets());
  }
}
