// The selected server's in-game clock. The server reports only a whole game minute with its day
// speed and night factor; between reports the page carries the time forward itself, and because
// the game runs its clock at another speed by night, it needs to know when the sun rises and sets.

import { freshClock, type WorldClock } from '../store/world_clock';
import type { WorldTime } from '../store/snapshot';

export type { WorldClock };

export type DayPhase = 'dawn' | 'day' | 'dusk' | 'night';

export interface Turn {
  kind: 'sunrise' | 'sunset';
  world: number;
  real: number;
}

const DAY = 1440;
const RAD = Math.PI / 180;
const LATITUDE = 56 * RAD;
const DECLINATION = -5.3 * RAD;
// Refraction and the sun's disc put the visible horizon a little below the geometric one.
const HORIZON = -0.83;
const TWILIGHT = 6;

// The game's sun follows the same path every day: a fixed declination over a fixed latitude.
export function sunAltitude(minute: number): number {
  const hourAngle = (minute / 60 - 12) * 15 * RAD;
  const s =
    Math.sin(LATITUDE) * Math.sin(DECLINATION) +
    Math.cos(LATITUDE) * Math.cos(DECLINATION) * Math.cos(hourAngle);
  return Math.asin(s) / RAD;
}

function sunUp(minute: number): boolean {
  return sunAltitude(minute) > HORIZON;
}

// The first whole minute in [from, to) where `up` turns to `wanted`, refined by bisection to the
// moment of the change.
function findTurn(from: number, to: number, wanted: boolean): number {
  let m = from;
  while (m < to && sunUp(m) !== wanted) m += 1;
  let lo = m - 1;
  let hi = m;
  while (hi - lo > 0.00001) {
    const mid = (lo + hi) / 2;
    if (sunUp(mid) === wanted) hi = mid;
    else lo = mid;
  }
  return hi;
}

export const SUNRISE = findTurn(0, 720, true);
export const SUNSET = findTurn(720, DAY, false);

function wrap(minute: number): number {
  if (!Number.isFinite(minute)) return 0;
  const m = minute % DAY;
  return m < 0 ? m + DAY : m;
}

function daylight(minute: number): boolean {
  return minute >= SUNRISE && minute < SUNSET;
}

// Game minutes from `minute` to the next sunrise or sunset, whichever comes first.
function minutesToTurn(minute: number): number {
  if (daylight(minute)) return SUNSET - minute;
  if (minute < SUNRISE) return SUNRISE - minute;
  return DAY - minute + SUNRISE;
}

function speedAt(clock: WorldClock, minute: number): number {
  return daylight(minute) ? clock.daySpeed : clock.nightSpeed;
}

const MAX_STEPS = 10000;

export function clockMinute(clock: WorldClock, now: number): number {
  let m = wrap(clock.minute);
  let left = Math.max(0, (now - clock.at) / 60000);
  for (let step = 0; step < MAX_STEPS && left > 0; step += 1) {
    const v = speedAt(clock, m);
    if (!(v > 0)) break;
    const s = minutesToTurn(m);
    if (s / v >= left) {
      m += left * v;
      break;
    }
    m = daylight(m) ? SUNSET : SUNRISE;
    left -= s / v;
  }
  return wrap(m);
}

export function rebaseClock(
  previous: WorldClock | null,
  time: WorldTime | null | undefined,
  now: number,
): WorldClock | null {
  const fresh = freshClock(time ?? null, now);
  if (!fresh) return null;
  if (
    !previous ||
    previous.daySpeed !== fresh.daySpeed ||
    previous.nightSpeed !== fresh.nightSpeed
  ) {
    return fresh;
  }
  if (previous.sent === fresh.sent) return previous;
  const run = clockMinute(previous, now);
  const ahead = ((run - fresh.minute + 2 * DAY - DAY / 2) % DAY) - DAY / 2;
  const v = speedAt(fresh, fresh.minute);
  // A running clock that leads the whole-minute report by less than half a real minute keeps its
  // time, so the shown time never steps back when the report catches up.
  if (ahead >= 0 && ahead <= v * 0.5) return { ...fresh, minute: run };
  return fresh;
}

export function dayPhase(minute: number): DayPhase {
  const m = wrap(minute);
  const altitude = sunAltitude(m);
  if (altitude > TWILIGHT) return 'day';
  if (altitude > -TWILIGHT) return m < 720 ? 'dawn' : 'dusk';
  return 'night';
}

export function nextTurn(clock: WorldClock, minute: number): Turn | null {
  const m = wrap(minute);
  const kind = daylight(m) ? 'sunset' : 'sunrise';
  const world = Math.max(1, Math.ceil(minutesToTurn(m)));
  if (world >= DAY) return null;
  const v = speedAt(clock, m);
  return { kind, world, real: v > 0 ? Math.round(world / v) : 0 };
}

export function formatGameDuration(minutes: number): string {
  const whole = Math.max(0, Math.floor(minutes));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
