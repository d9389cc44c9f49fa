// Home view inputs for tests: a selected server that answers and is ready to play, changed per row.

import type { ModsJob, Problem } from '../../src/texts';
import { displayTexts, type TextInputs } from '../../src/home/home_screen';
import { deriveHomeView, displayMode, type HomeInputs, type HomeReadiness, type HomeSnapshot } from '../../src/home/home_view';

export const NOW = 1_765_000_000_000;

export function readyReadiness(over: Partial<HomeReadiness> = {}): HomeReadiness {
  const notice: Problem = { code: 'READY' };
  return {
    server_id: 'alpha',
    state: 'READY',
    notice,
    mods: [{ state: 'READY' }, { state: 'READY' }],
    server: { players: 12, max_players: 60, ping_ms: 41 },
    mods_incomplete: false,
    version_unchecked: false,
    steam_login_unchecked: false,
    ...over,
  };
}

export function homeSnapshot(over: Partial<HomeSnapshot> = {}): HomeSnapshot {
  return {
    launcher: { diagnostics: true, self_update: true, update: null, installing: false },
    config_error: null,
    servers: [{ id: 'alpha' }, { id: 'beta' }],
    launch_problem: null,
    steam_restart_warning: false,
    steam_restarting: false,
    weather: null,
    played: null,
    queue: null,
    next_restart_at: null,
    ...over,
  };
}

export function idleJob(over: Partial<ModsJob> = {}): ModsJob {
  return { supported: true, running: false, items: [], problem: null, steam_starting: false, ...over };
}

export function homeInputs(over: Partial<HomeInputs> = {}): HomeInputs {
  const ready = over.ready ?? readyReadiness();
  return {
    lang: 'en',
    snapshot: homeSnapshot(),
    ready,
    serverName: 'Alpha',
    modsReady: ready.mods.filter((m) => m.state === 'READY').length,
    modsBy: 'LAUNCHER',
    modsJob: idleJob(),
    error: null,
    byHand: null,
    modsPercent: null,
    restartOffer: false,
    restartIn: null,
    copied: null,
    now: NOW,
    ...over,
  };
}

// The display texts of the home view derived from `over`, with `extra` for the text inputs.
export function homeTexts(over: Partial<HomeInputs> = {}, extra: Partial<TextInputs> = {}) {
  const input = homeInputs(over);
  const view = deriveHomeView(input);
  return displayTexts({
    lang: input.lang,
    view,
    mode: displayMode(view),
    snapshot: input.snapshot,
    answer: input.ready.server,
    clock: null,
    profileName: null,
    now: input.now,
    r: 100,
    silentSince: null,
    timeZone: 'UTC',
    ...extra,
  });
}
