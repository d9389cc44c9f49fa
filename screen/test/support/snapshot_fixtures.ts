// Snapshot records for the page's tests, each changed per case.

import type { Problem } from '../../src/texts';
import type { ModsJob } from '../../src/texts';
import { PLACEHOLDER_LAUNCHER } from '../../src/store/placeholders';
import type { A2sInfo, ModEntry, Readiness, Settings, Snapshot } from '../../src/store/snapshot';

export function settingsFixture(over: Partial<Settings> = {}): Settings {
  return {
    language: 'en',
    server_id: 'alpha',
    profile_name: null,
    auto_update: false,
    steam_restart_auto: false,
    auto_download_mods: true,
    mods_consent: true,
    ru_relay: false,
    vpn_bypass: false,
    ...over,
  };
}

export function serverFixture(over: Partial<A2sInfo> = {}): A2sInfo {
  return {
    name: 'Alpha',
    map: 'chernarusplus',
    players: 12,
    max_players: 60,
    ping_ms: 40,
    version: '1.26',
    world_time: { minute: 600, day_speed_x10: 40, night_speed_x10: 20 },
    ...over,
  };
}

export function modFixture(id: string, state: ModEntry['state']): ModEntry {
  return { id, name: `mod ${id}`, state, local: null, server: null, workshop: null };
}

export function readinessFixture(over: Partial<Readiness> = {}): Readiness {
  const notice: Problem = { code: 'READY' };
  return {
    server_id: 'alpha',
    state: 'READY',
    notice,
    mods: [],
    server: serverFixture(),
    mods_incomplete: false,
    client_version: '1.26',
    version_unchecked: false,
    steam_login_unchecked: false,
    passport: { kind: 'ACCEPTED', revision: 3, build: '1.26', outdated: false },
    ...over,
  };
}

export function modsJobFixture(over: Partial<ModsJob> = {}): ModsJob {
  return { supported: true, running: false, items: [], problem: null, steam_starting: false, ...over };
}

export function snapshotFixture(seq: number, over: Partial<Snapshot> = {}): Snapshot {
  return {
    seq,
    launcher: { ...PLACEHOLDER_LAUNCHER, version: '1.0.0', diagnostics: true },
    settings: settingsFixture(),
    config_error: null,
    servers: [
      { id: 'alpha', name: 'Alpha' },
      { id: 'beta', name: 'Beta' },
    ],
    readiness: readinessFixture(),
    launch_problem: null,
    game_running: false,
    resting: false,
    launching: false,
    steam_restart_warning: false,
    steam_restarting: false,
    mods_job: modsJobFixture(),
    mod_check: null,
    checkup: null,
    last_link: null,
    steam_account: null,
    sign_in: { available: true, state: 'SIGNED_OUT', problem: null, attempt: 0, phase: null },
    news: null,
    played: null,
    staff: null,
    weather: null,
    queue: null,
    next_restart_at: null,
    ...over,
  };
}
