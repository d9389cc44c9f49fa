import { describe, expect, it } from 'vitest';
import {
  SUNRISE,
  SUNSET,
  clockMinute,
  dayPhase,
  formatGameDuration,
  nextTurn,
  rebaseClock,
  type WorldClock,
} from './world_clock';
import { freshClock } from '../store/world_clock';

const MINUTE = 60000;
const T0 = 1_700_000_000_000;

function clock(minute: number, day = 40, night = 20, at = T0): WorldClock {
  return freshClock({ minute, day_speed_x10: day, night_speed_x10: night }, at)!;
}

describe('sun model', () => {
  it('puts sunrise and sunset where the game has them', () => {
    expect(SUNRISE).toBeCloseTo(385.61, 2);
    expect(SUNSET).toBeCloseTo(1054.39, 2);
  });

  it.each([
    [348, 'night'],
    [349, 'dawn'],
    [360, 'dawn'],
    [435, 'dawn'],
    [436, 'day'],
    [720, 'day'],
    [1004, 'day'],
    [1005, 'dusk'],
    [1050, 'dusk'],
    [1091, 'dusk'],
    [1092, 'night'],
    [1200, 'night'],
    [0, 'night'],
  ])('minute %d is %s', (minute, phase) => {
    expect(dayPhase(minute)).toBe(phase);
  });
});

describe('clockMinute', () => {
  it('runs at the night speed once the sun has set', () => {
    // 34.39 game minutes to sunset at ×4, then the rest of ten real minutes at ×8.
    const m = clockMinute(clock(17 * 60), T0 + 10 * MINUTE);
    expect(Math.floor(m / 60)).toBe(17);
    expect(Math.floor(m % 60)).toBe(45);
    expect(m).toBeCloseTo(SUNSET + (10 - (SUNSET - 1020) / 4) * 8, 6);
  });

  it('wraps past midnight and through a whole day', () => {
    const c = clock(1430, 10, 10);
    expect(clockMinute(c, T0 + 20 * MINUTE)).toBeCloseTo(10, 6);
    expect(clockMinute(c, T0 + 1440 * MINUTE)).toBeCloseTo(1430, 6);
  });

  it.each([
    ['zero speeds', 0, 0],
    ['a zero day speed in daylight', 0, 20],
  ])('%s freeze the clock', (_name, day, night) => {
    expect(clockMinute(clock(600, day, night), T0 + 90 * MINUTE)).toBe(600);
  });

  it('stops at sunset when only the night is frozen', () => {
    expect(clockMinute(clock(1000, 40, 0), T0 + 60 * MINUTE)).toBeCloseTo(SUNSET, 6);
  });

  it('never runs backwards for a time before the base', () => {
    expect(clockMinute(clock(600), T0 - 5 * MINUTE)).toBe(600);
  });
});

describe('rebaseClock', () => {
  // A clock based at 595 that has run 1.625 real minutes at ×4 shows 601.5.
  const previous = clock(595, 40, 20, T0);
  const now = T0 + 1.625 * MINUTE;

  it.each([
    ['a report the running clock leads by 1.5', 600, 601.5],
    ['a report ahead of the running clock', 605, 605],
    ['a report far behind the running clock', 590, 590],
    ['a report across midnight from the running clock', 1430, 1430],
  ])('%s', (_name, reported, shown) => {
    expect(clockMinute(previous, now)).toBeCloseTo(601.5, 6);
    const next = rebaseClock(previous, { minute: reported, day_speed_x10: 40, night_speed_x10: 20 }, now);
    expect(next?.minute).toBeCloseTo(shown, 6);
    expect(next?.at).toBe(now);
    expect(next?.sent).toBe(reported);
  });

  it('keeps the old base while the server reports the same minute', () => {
    const first = rebaseClock(null, { minute: 600, day_speed_x10: 40, night_speed_x10: 20 }, T0);
    const again = rebaseClock(first, { minute: 600, day_speed_x10: 40, night_speed_x10: 20 }, T0 + 20000);
    expect(again).toBe(first);
  });

  it('starts fresh when the speeds change', () => {
    const next = rebaseClock(previous, { minute: 600, day_speed_x10: 60, night_speed_x10: 20 }, now);
    expect(next).toEqual(clock(600, 60, 20, now));
  });

  it('starts fresh without a previous clock, and gives none without a world time', () => {
    expect(rebaseClock(null, { minute: 600, day_speed_x10: 40, night_speed_x10: 20 }, now)).toEqual(
      clock(600, 40, 20, now),
    );
    expect(rebaseClock(previous, null, now)).toBeNull();
  });

  it('makes the night speed the day speed times the night factor', () => {
    expect(clock(0, 45, 640)).toMatchObject({ daySpeed: 4.5, nightSpeed: 288 });
  });
});

describe('nextTurn', () => {
  it.each([
    [1054, 'sunset', 1, 0],
    [1055, 'sunrise', 771, 96],
    [600, 'sunset', 455, 114],
    [100, 'sunrise', 286, 36],
  ])('at minute %d the next turn is %s in %d game minutes', (minute, kind, world, real) => {
    expect(nextTurn(clock(minute), minute)).toEqual({ kind, world, real });
  });

  it('gives 0 real minutes on a frozen clock', () => {
    expect(nextTurn(clock(600, 0, 0), 600)?.real).toBe(0);
  });

  it.each([
    [185.6, '3:05'],
    [771, '12:51'],
    [1, '0:01'],
    [0, '0:00'],
  ])('formats %d game minutes as %s', (minutes, text) => {
    expect(formatGameDuration(minutes)).toBe(text);
  });
});
