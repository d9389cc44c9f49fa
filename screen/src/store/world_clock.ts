// The selected server's running in-game clock as the store holds it, and the re-base the store
// applies on each new server answer. The sun model that carries the clock between answers is the
// map's; the store only needs the function's shape and a start value.

import type { WorldTime } from './snapshot';

export interface WorldClock {
  // Game minute of the day at `at`, 0 ≤ minute < 1440, fractional.
  minute: number;
  // Game minutes per real minute while the sun is up, and while it is down.
  daySpeed: number;
  nightSpeed: number;
  // Real Unix time in milliseconds.
  at: number;
  // The minute the server last reported.
  sent: number;
}

export type ClockRebase = (
  previous: WorldClock | null,
  worldTime: WorldTime | null,
  now: number,
) => WorldClock | null;

// A clock started afresh from the server's report.
export function freshClock(worldTime: WorldTime | null, now: number): WorldClock | null {
  if (!worldTime) return null;
  const daySpeed = worldTime.day_speed_x10 / 10;
  return {
    minute: worldTime.minute,
    daySpeed,
    nightSpeed: (daySpeed * worldTime.night_speed_x10) / 10,
    at: now,
    sent: worldTime.minute,
  };
}
