import { describe, expect, it } from 'vitest';
import { HOME_TEXTS, LANGUAGES, TEXTS, formatClockTime } from '../texts';
import { frameColour } from './frame_colour';
import { freshClock } from '../store/world_clock';
import { measureKey, tryOn } from './home_screen';
import { NOW, homeSnapshot, homeTexts, readyReadiness } from '../../test/support/home_fixtures';

const home = HOME_TEXTS.en;

const tx = homeTexts;

describe('display texts', () => {
  it('shows the world clock with its phase and the next turn', () => {
    // 17:01 at ×4 by day: sunset at 17:34 is 34 game minutes (8.5 real ones, rounded up) away.
    const clock = freshClock({ minute: 1020, day_speed_x10: 40, night_speed_x10: 20 }, NOW - 15000)!;
    const got = tx({}, { clock });
    expect(got.clock).toBe('17:01');
    expect(got['clock-s']).toBe('00');
    expect(got.phase).toBe(`${home.phase.dusk} · ${home.sunset} 0:34 ${home.world} · 9 ${home.real}`);
  });

  it('says the server sends no world time, and shows none while it is silent', () => {
    expect(tx({}).phase).toBe(home.noClock);
    expect(tx({}).clock).toBe('––:––');
    const ready = readyReadiness({ state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null });
    expect(tx({ ready }, { silentSince: 80 }).phase).toBe(`${home.silent} · < 1 ${home.min}`);
    expect(tx({ ready }, { silentSince: 0 }).phase).toBe(`${home.silent} · 1 ${home.min}`);
  });

  it('shows players, queue, ping, weather, restart and played time of an answering server', () => {
    const restartAt = NOW / 1000 + 3600;
    const snapshot = homeSnapshot({
      queue: 3,
      weather: { temperature: -2, sky: 'SNOW', wind: 4, observed_at: 0 },
      next_restart_at: restartAt,
      played: { seconds: 7200, last_seen: null },
    });
    const got = tx({ snapshot });
    expect(got.online).toBe(`12 / 60 · ${TEXTS.en.band.queued(3)}`);
    expect(got.ping).toBe(`41 ${home.ms}`);
    expect(got.weather).toBe(TEXTS.en.band.weather(snapshot.weather!));
    expect(got.restart).toBe(TEXTS.en.band.restartAt(formatClockTime('en', restartAt, 'UTC')));
    expect(got.stats).toBe(TEXTS.en.head.played(2));
    expect(tx({ snapshot: homeSnapshot({ queue: 0 }) }).online).toBe('12 / 60');
  });

  it('leaves out a restart time too far ahead to be a date, instead of failing the frame', () => {
    // The back end's own edge-case snapshot carries 2^54 + 1.
    expect(tx({ snapshot: homeSnapshot({ next_restart_at: 18014398509481985 }) }).restart).toBe('');
  });

  it('marks the layout for measuring when a cell, ping or the language changes', () => {
    const a = tx({});
    const b = tx({ ready: readyReadiness({ server: { players: 12, max_players: 60, ping_ms: 90 } }) });
    expect(measureKey('en', a)).not.toBe(measureKey('en', b));
    expect(measureKey('en', a)).not.toBe(measureKey('ru', a));
    expect(measureKey('en', a)).toBe(measureKey('en', tx({})));
  });
});

describe('tryOn', () => {
  it.each([
    [null, 5, true, false],
    [10, 10.1, true, true],
    [10, 10.5, true, false],
    [10, 13.2, true, true],
    [10, 13.2, false, false],
  ])('silent since %s at %s with motion %s pulses: %s', (since, r, motion, on) => {
    expect(tryOn(since, r, motion)).toBe(on);
  });
});

describe('every language', () => {
  it.each(LANGUAGES)('%s has every display text of a silent server', (lang) => {
    const ready = readyReadiness({ state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null });
    const got = tx({ lang, ready }, { silentSince: 0 });
    for (const key of ['play', 'dayz', 'mods', 'server', 'why', 'fix', 'phase', 'nav-home', 'steam', 'enter', 'skip'])
      expect(got[key], key).not.toBe('');
    expect(got.lang).toBe(lang.toUpperCase());
  });
});

describe('frameColour', () => {
  const ok = { dayz: 'ok', mods: 'ok', server: 'ok' } as const;
  it.each([
    [{ ...ok, server: 'bad' }, 'ready', 'target'],
    [{ ...ok, mods: 'wait' }, 'ready', 'dim'],
    [ok, 'ready', 'ink'],
    [ok, 'blocked', 'target'],
    [ok, 'silent', 'target'],
    [ok, 'running', 'dim'],
  ] as const)('%o in mode %s is %s', (tones, mode, colour) => {
    expect(frameColour(tones, mode)).toBe(colour);
  });
});
