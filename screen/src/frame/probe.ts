// The probe: a self-measurement of a running page (frame times through the entry and on each
// screen, errors, what the page shows) that it sends to the launcher as one JSON text.

import type { ShellInterface } from '../bridge/page_interface';
import type { Navigation } from './navigation';
import type { SceneHooks } from './ports';
import { frameStats, type FrameStats } from './probe_stats';
import type { Screen } from './query';
import type { ScreenState } from './screen_state.svelte';

export const PROBE_REST_MS = 6000;
export const PROBE_SETTLE_MS = 900;
export const PROBE_SCREEN_MS = 1500;
const MAIN_IDS = ['play', 'dayz', 'mods', 'server', 'why', 'fix', 'online', 'ping', 'clock', 'phase', 'callsign', 'name'];
const VISITS: readonly Screen[] = ['news', 'mods', 'voice', 'settings', 'home'];

export interface ProbeClock {
  frame(callback: (ms: number) => void): void;
  wait(ms: number): Promise<void>;
}

export interface ProbeContext {
  state: ScreenState;
  nav: Navigation;
  hooks: SceneHooks;
  shell: ShellInterface | null;
  clock?: ProbeClock;
  win?: Window;
  doc?: Document;
}

// Frame intervals until `ms` have passed; those ending before `split` go to the first list.
export function measureFrames(clock: ProbeClock, ms: number, split = 0): Promise<[number[], number[]]> {
  return new Promise((resolve) => {
    const first: number[] = [];
    const rest: number[] = [];
    let start: number | null = null;
    let last = 0;
    const step = (now: number) => {
      if (start === null) start = now;
      else {
        (now - start <= split ? first : rest).push(now - last);
      }
      last = now;
      if (now - start >= ms) resolve([first, rest]);
      else clock.frame(step);
    };
    clock.frame(step);
  });
}

function visibleText(doc: Document): string {
  // innerText is the rendered text; a document without layout only has textContent.
  const body = doc.body;
  return body ? (body.innerText ?? body.textContent ?? '') : '';
}

// The home view's elements carry their name as id or as test id.
function textOf(doc: Document, id: string): string | null {
  const el = doc.getElementById(id) ?? doc.querySelector(`[data-testid="${id}"]`);
  return el ? (el.textContent ?? '').trim() : null;
}

async function answerOf(
  shell: ShellInterface,
  cmd: 'voice_native_supported' | 'voice_native_list_devices',
): Promise<unknown> {
  try {
    return await shell.invoke(cmd, {});
  } catch (e) {
    return typeof e === 'string' ? e : JSON.stringify(e) ?? String(e);
  }
}

// A report the launcher did not take still reaches the console, as it does without the launcher.
function unsent(json: string, error: unknown): void {
  console.error('probe: the launcher did not take the report', error);
  console.log('KOVRA_PROBE', json);
}

export async function runProbe(ctx: ProbeContext): Promise<Record<string, unknown>> {
  const win = ctx.win ?? window;
  const doc = ctx.doc ?? document;
  const clock: ProbeClock = ctx.clock ?? {
    frame: (cb) => win.requestAnimationFrame(cb),
    wait: (ms) => new Promise((resolve) => win.setTimeout(resolve, ms)),
  };
  const { state, nav, hooks, shell } = ctx;
  const errors: string[] = [];
  const onError = (e: ErrorEvent) => errors.push(e.message);
  const onRejection = (e: PromiseRejectionEvent) => errors.push(String(e.reason));
  win.addEventListener('error', onError);
  win.addEventListener('unhandledrejection', onRejection);
  try {
    const entryMs = state.entryMode === 'off' ? 0 : (hooks.entryWindowMs?.() ?? 0);
    const [entry, rest] = await measureFrames(clock, entryMs + PROBE_REST_MS, entryMs);
    const mapLayer = doc.querySelector('.map-layer');
    const text = visibleText(doc);
    const report: Record<string, unknown> = {
      ua: win.navigator.userAgent,
      size: [win.innerWidth, win.innerHeight],
      dpr: win.devicePixelRatio,
      tier: state.tier,
      renderer: state.renderer,
      entryMode: state.entryMode,
      entry: frameStats(entry),
      rest: frameStats(rest),
      lookFilter: mapLayer ? win.getComputedStyle(mapLayer).filter : 'no .map-layer',
      lookDefined: doc.getElementById('look-night') !== null,
      htmlLook: doc.documentElement.classList.contains('look'),
      // "пример", escaped: the build keeps the page's script ASCII, and a regular expression is kept as written.
      primer: (text.match(/\u043f\u0440\u0438\u043c\u0435\u0440/giu) ?? []).length,
      okapi: /okapi/i.test(text),
      lang: state.lang,
      main: Object.fromEntries(MAIN_IDS.map((id) => [id, textOf(doc, id)])),
      mode: doc.documentElement.dataset.mode ?? null,
    };
    const screens: Record<string, { title: string | null; frames: FrameStats; covers?: unknown }> = {};
    for (const screen of VISITS) {
      await nav.go(screen);
      await clock.wait(PROBE_SETTLE_MS);
      const [, list] = await measureFrames(clock, PROBE_SCREEN_MS);
      const visit: (typeof screens)[string] = {
        title: textOf(doc, 'screen-title'),
        frames: frameStats(list),
      };
      if (screen === 'news') {
        const pictures = [...doc.querySelectorAll<HTMLImageElement>('img.cover, .cover img')];
        visit.covers = {
          total: pictures.length,
          post: pictures.filter((p) => p.classList.contains('post')).length,
          live: pictures.filter((p) => p.classList.contains('live')).length,
          baked: pictures.filter((p) => p.src.startsWith('blob:')).length,
          broken: pictures.filter((p) => p.complete && p.naturalWidth === 0).length,
        };
      }
      screens[screen] = visit;
    }
    report.screens = screens;
    report.errors = errors;
    if (shell) {
      report.voiceNative = await answerOf(shell, 'voice_native_supported');
      const devices = await answerOf(shell, 'voice_native_list_devices');
      report.voiceDevices =
        typeof devices === 'object' && devices !== null
          ? {
              inputs: ((devices as { inputs?: unknown[] }).inputs ?? []).length,
              outputs: ((devices as { outputs?: unknown[] }).outputs ?? []).length,
            }
          : devices;
    }
    (win as unknown as { __probeReport?: unknown }).__probeReport = report;
    const json = JSON.stringify(report);
    if (shell) await shell.invoke('probe', { report: json }).catch((e) => unsent(json, e));
    else console.log('KOVRA_PROBE', json);
    return report;
  } finally {
    win.removeEventListener('error', onError);
    win.removeEventListener('unhandledrejection', onRejection);
  }
}
