// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { ShellInterface } from '../bridge/page_interface';
import { Navigation } from './navigation';
import { measureFrames, runProbe, type ProbeClock } from './probe';
import { ScreenState } from './screen_state.svelte';

function manualClock(times: number[]): ProbeClock {
  let i = 0;
  return {
    frame(cb) {
      const t = times[i++];
      if (t !== undefined) queueMicrotask(() => cb(t));
    },
    wait: () => Promise.resolve(),
  };
}

describe('probe frame measure', () => {
  it('splits the intervals at the end of the entry window', async () => {
    const [entry, rest] = await measureFrames(manualClock([0, 16, 32, 80, 96, 112]), 100, 40);
    expect(entry).toEqual([16, 16]);
    expect(rest).toEqual([48, 16, 16]);
  });

  it('puts every interval into the rest list when no entry plays', async () => {
    const [entry, rest] = await measureFrames(manualClock([0, 20, 40]), 40, 0);
    expect(entry).toEqual([]);
    expect(rest).toEqual([20, 20]);
  });
});

describe('probe report', () => {
  function setup(entryMode: 'full' | 'off') {
    document.body.innerHTML = '<p id="play">PLAY</p><p data-testid="clock">12:00</p><p id="why">Пример и пример</p><div class="map-layer"></div>';
    document.documentElement.classList.add('look');
    const page = new ScreenState({ screen: 'home', state: 'ready', case: 'fast', reduced: false, light: false, entryMode });
    const visited: string[] = [];
    const nav = new Navigation(page, { settled: () => Promise.resolve() });
    const go = nav.go.bind(nav);
    nav.go = (to) => {
      visited.push(to);
      document.body.insertAdjacentHTML('beforeend', `<h1 id="screen-title">${to}</h1>`);
      return go(to).then(() => document.getElementById('screen-title')?.remove());
    };
    // Every frame 20 ms after the last.
    let now = 0;
    const clock: ProbeClock = {
      frame: (cb) => queueMicrotask(() => cb((now += 20))),
      wait: async () => {},
    };
    return { page, nav, visited, clock };
  }

  it('visits the screens in order, reports what it saw and sends the report', async () => {
    const { page, nav, visited, clock } = setup('full');
    const invoke = vi.fn(async (cmd: string) => {
      if (cmd === 'voice_native_supported') return false;
      if (cmd === 'voice_native_list_devices') throw 'not supported';
      return null;
    });
    const shell = { invoke } as unknown as ShellInterface;
    const report = await runProbe({ state: page, nav, hooks: { entryWindowMs: () => 1000 }, shell, clock });
    expect(visited).toEqual(['news', 'mods', 'voice', 'settings', 'home']);
    expect(report).toMatchObject({
      entryMode: 'full',
      htmlLook: true,
      lookDefined: false,
      primer: 2,
      okapi: false,
      lang: page.lang,
      voiceNative: false,
      voiceDevices: 'not supported',
      errors: [],
    });
    expect((report.entry as { frames: number }).frames).toBe(50);
    expect((report.rest as { frames: number }).frames).toBe(300);
    expect((report.main as Record<string, unknown>).play).toBe('PLAY');
    expect((report.main as Record<string, unknown>).clock).toBe('12:00');
    expect((report.main as Record<string, unknown>).fix).toBeNull();
    expect(Object.keys(report.screens as object)).toEqual(['news', 'mods', 'voice', 'settings', 'home']);
    const sent = invoke.mock.calls.find(([cmd]) => cmd === 'probe') as unknown as [string, { report: string }];
    expect(JSON.parse(sent[1].report)).toEqual(JSON.parse(JSON.stringify(report)));
    expect((window as unknown as { __probeReport: unknown }).__probeReport).toBe(report);
  });

  it('logs a report the launcher does not take, and writes it to the console', async () => {
    const { page, nav, clock } = setup('off');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const invoke = vi.fn(async (cmd: string) => {
      if (cmd === 'probe') throw 'unknown command';
      return null;
    });
    const shell = { invoke } as unknown as ShellInterface;
    const report = await runProbe({ state: page, nav, hooks: { entryWindowMs: () => 1000 }, shell, clock });
    expect(error).toHaveBeenCalledWith('probe: the launcher did not take the report', 'unknown command');
    expect(log).toHaveBeenCalledWith('KOVRA_PROBE', JSON.stringify(report));
    error.mockRestore();
    log.mockRestore();
  });

  it('without the launcher writes the report to the console, and with no entry every frame is rest', async () => {
    const { page, nav, clock } = setup('off');
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const report = await runProbe({ state: page, nav, hooks: { entryWindowMs: () => 1000 }, shell: null, clock });
    expect((report.entry as { frames: number }).frames).toBe(0);
    expect(log).toHaveBeenCalledWith('KOVRA_PROBE', JSON.stringify(report));
    expect(report).not.toHaveProperty('voiceNative');
    log.mockRestore();
  });
});
