// What the store shows for a record the launcher has not sent yet.

import type { ModsJob } from '../texts';
import type { LauncherState, Readiness } from './snapshot';

export const PLACEHOLDER_READINESS: Readonly<Readiness> = Object.freeze<Readiness>({
  server_id: '',
  state: 'BOOTING',
  notice: { code: 'READY' },
  mods: [],
  server: null,
  mods_incomplete: false,
  client_version: null,
  version_unchecked: false,
  steam_login_unchecked: false,
  passport: { kind: 'NONE' },
});

export const PLACEHOLDER_MODS_JOB: Readonly<ModsJob> = Object.freeze<ModsJob>({
  supported: false,
  running: false,
  items: [],
  problem: null,
  steam_starting: false,
});

// The launcher before the first snapshot: nothing known, nothing offered.
export const PLACEHOLDER_LAUNCHER: Readonly<LauncherState> = Object.freeze<LauncherState>({
  version: null,
  diagnostics: false,
  self_update: false,
  update: null,
  checked: false,
  check_failed: false,
  checking: false,
  checked_at: null,
  installing: false,
  install_failed: false,
  required: null,
  ru_relay_available: false,
  battleye_relay_supported: false,
  battleye_relay_active: false,
  battleye_relay_managed: false,
  vpn_bypass_supported: false,
  vpn_bypass: null,
  log_elsewhere: null,
  log_lost: false,
});
