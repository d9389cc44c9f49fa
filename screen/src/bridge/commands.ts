// Every command the launcher takes from the page, with the keys of its arguments in the order the
// launcher decodes them. Each call through the launcher's interface is typed by this list: an
// unknown name, a key left out or a key the command does not take fails the type check. The
// launcher's command table and this list are both checked against app/commands/page_commands.json.

export const COMMAND_KEYS = {
  // The shell's own.
  get_snapshot: [],
  refresh: [],
  refresh_news: ['force'],
  probe: ['report'],
  set_tray_language: ['language'],
  voice_native_supported: [],
  launch: [],
  get_diagnostics: [],
  // The launcher's actions.
  select_server: ['id'],
  set_profile_name: ['name'],
  set_language: ['language'],
  start_steam: [],
  restart_steam: [],
  decline_steam_restart: [],
  set_auto_restart_steam: ['on'],
  set_auto_download_mods: ['on'],
  download_mods: [],
  open_workshop: ['modId'],
  check_mod_files: ['modId'],
  check_connection: [],
  fix_as_admin: ['fix'],
  redownload_mod: ['modId'],
  open_config: [],
  open_community: ['place'],
  validate_game: [],
  open_downloads: [],
  open_log: [],
  install_update: [],
  check_update: [],
  set_auto_update: ['on'],
  set_ru_relay: ['on'],
  set_vpn_bypass: ['on'],
  set_battleye_relay: ['on'],
  mark_news_read: ['ids'],
  open_news: ['id', 'language'],
  sign_in: ['language'],
  sign_out: [],
  // The native voice back end.
  voice_native_connect: ['url', 'token', 'muted', 'deafened', 'inputDevice', 'outputDevice', 'volumes'],
  voice_native_disconnect: [],
  voice_native_set_mute: ['muted'],
  voice_native_set_deafen: ['deafened'],
  voice_native_set_volume: ['identity', 'pct'],
  voice_native_set_input_device: ['deviceName'],
  voice_native_set_output_device: ['deviceName'],
  voice_native_list_devices: [],
  voice_native_mic_test_start: ['deviceName'],
  voice_native_mic_test_stop: [],
} as const satisfies Record<string, readonly string[]>;

export type CommandName = keyof typeof COMMAND_KEYS;

type KeyOf<C extends CommandName> = (typeof COMMAND_KEYS)[C][number];

// A command's arguments: every key it takes, and no other.
export type CommandArgs<C extends CommandName> = { [K in KeyOf<C>]: unknown };

// One call: a command's name and its arguments; none, or an empty record, when it takes none.
export type CommandCall = {
  [C in CommandName]: [KeyOf<C>] extends [never] ? [cmd: C, args?: Record<string, never>] : [cmd: C, args: CommandArgs<C>];
}[CommandName];
