// Inspection hooks of the map scene: the still-map switch and the patrol chase schedule.

import { EPISODE_EVERY, EPISODE_SHOWN, TRACKS, firstEpisodeStep, stepTime } from './patrols';

export interface PeakFacts {
  // Real seconds of the first answer, or null.
  answerAt: number | null;
  E: number;
  speed: number;
  // The page option; false with "peak=0".
  peak: boolean;
  reduced: boolean;
}

export interface PeakEpisode {
  patrol: string;
  // Real seconds since the scene started.
  from: number;
  to: number;
}

// The first few chase episodes, or none when patrols are off or no answer came yet.
export function peakSchedule(f: PeakFacts, count = 4): { on: boolean; step: number | null; episodes: PeakEpisode[] } {
  if (!f.peak || f.answerAt === null) return { on: f.peak, step: null, episodes: [] };
  const step = firstEpisodeStep(f.answerAt, f.E, f.speed);
  const start = stepTime(f.answerAt, step);
  if (f.reduced) return { on: true, step, episodes: [{ patrol: TRACKS[0].id, from: start, to: Infinity }] };
  const episodes = Array.from({ length: count }, (_, i) => ({
    patrol: TRACKS[i % TRACKS.length]!.id,
    from: start + i * EPISODE_EVERY,
    to: start + i * EPISODE_EVERY + EPISODE_SHOWN,
  }));
  return { on: true, step, episodes };
}

export function installMapInspection(
  win: Window,
  hooks: { light(on?: boolean): { light: boolean; reduced: boolean }; peak(): ReturnType<typeof peakSchedule> },
): void {
  Object.assign(win, { __light: hooks.light, __peak: hooks.peak });
}
