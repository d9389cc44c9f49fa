// Snapshots of a selected server in a given state, shared by the browser tests of the home view
// and the map.
import { snapshotFixture, type Snapshot } from './page_harness';

export const answer = {
  name: 'KOVRA 1',
  map: 'chernarusplus',
  players: 41,
  max_players: 60,
  ping_ms: 38,
  version: '1.27',
  world_time: { minute: 1020, day_speed_x10: 40, night_speed_x10: 20 },
};

export function readiness(state: string, notice: Record<string, unknown>, server: unknown = answer) {
  return {
    server_id: 'eu-1',
    state,
    notice,
    mods: [{ id: '1559212036', name: 'Community Framework', state: 'READY', local: '1', server: '1', workshop: '1' }],
    server,
    mods_incomplete: false,
    client_version: '1.27',
    version_unchecked: false,
    steam_login_unchecked: false,
    passport: { kind: 'ACCEPTED', revision: 3, build: '1.27', outdated: false },
  };
}

// Two servers, the first selected and answering, in language `lang`; `change` sets the state.
export function homeSnapshot(lang: string, change: (s: Snapshot) => void): Snapshot {
  return snapshotFixture('empty', (s) => {
    s.seq = 1;
    s.settings.language = lang;
    s.settings.server_id = 'eu-1';
    s.settings.profile_name = 'Survivor';
    s.servers = [
      { id: 'eu-1', name: 'KOVRA 1', address: '203.0.113.7:2302', live: answer, checked: true, has_passport: true },
      { id: 'eu-2', name: 'KOVRA 2', address: '203.0.113.8:2302', live: null, checked: true, has_passport: true },
    ];
    change(s);
  });
}
