// The English words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import { pluralForm } from '../numbers';
import { mods } from './words';

export const messages = {
  action: {
    LAUNCH: 'start the game',
    START_STEAM: 'start Steam',
    RESTART_STEAM: 'restart Steam',
    OPEN_WORKSHOP: 'open Workshop',
    OPEN_CONFIG: 'open servers.json',
    OPEN_LOG: 'open the log',
    VALIDATE_GAME: 'start verifying the game files',
    OPEN_DOWNLOADS: 'open Steam downloads',
    DOWNLOAD_MODS: 'ask Steam for the mods',
    CHECK_MOD_FILES: "check the mod's files",
    REDOWNLOAD_MOD: 'download the mod again',
    CHECK_CONNECTION: 'check the connection',
    FIX_AS_ADMIN: 'fix it with administrator rights',
    SAVE_SETTINGS: 'save the settings',
    UPDATE_LAUNCHER: 'update the launcher',
    CHECK_UPDATE: 'check for updates',
    OPEN_NEWS: 'open the post in the browser',
    OPEN_COMMUNITY: 'open Discord',
    SIGN_IN: 'start the Steam sign-in',
    SIGN_OUT: 'sign out',
  },
  profileName: {
    EMPTY: 'The callsign is empty',
    TOO_LONG: 'The callsign is longer than 32 characters',
    BAD_CHARACTER: 'Quotes, backslashes and control characters are not allowed in a callsign',
  },
  locale: 'en-GB',
  units: {
    gb: 'GB',
    mb: 'MB',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: cannot be read (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: error in the file (${detail})`,
    BAD_ID: (id: string) => `ID “${id}”: use Latin letters, digits, “-” or “_”`,
    DUPLICATE_ID: (id: string) => `ID “${id}” is repeated`,
    BAD_HOST: (id: string) => `${id}: invalid host (the port goes into “port”)`,
    BAD_PORT: (id: string) => `${id}: invalid port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: empty, longer than 64 characters or contains quotes/control characters`,
    BAD_KEY: (id: string) => `${id}: unusable passport_key`,
    NO_SERVERS: 'no servers',
  },
  rejected: {
    notFetched: 'Could not load the data from the network. Check your connection',
    unreadable: 'The launcher cannot read its own files. Diagnostics are in Settings',
    newerSchema: 'The data uses a newer format. Update the launcher',
    catalog: 'The server list failed the check. Tell support',
    passport: "The server's data failed the check. Tell the server's admins",
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Server “${id}” not found`,
    STEAM_NOT_FOUND: 'Steam not found',
    DAYZ_NOT_FOUND: 'DayZ is not installed in any Steam library',
    STEAM_NOT_RUNNING: 'Steam is not running',
    STEAM_SIGNED_OUT: 'Steam is offline: sign in or turn off offline mode',
    DAYZ_UPDATE_QUEUED: 'Steam has not started the DayZ update yet',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null
        ? 'Steam is downloading a DayZ update'
        : `Steam is downloading a DayZ update (${size})`,
    DAYZ_APPLYING: 'Steam is installing the DayZ update',
    DAYZ_UPDATE_PAUSED: 'The DayZ update is paused in Steam',
    DAYZ_VALIDATING: 'Steam is verifying the DayZ files',
    DAYZ_FILES_BROKEN: 'Some DayZ files are damaged or missing',
    DAYZ_STATE_UNKNOWN: 'Steam does not say whether DayZ is ready',
    BATTLEYE_MISSING: 'BattlEye files are missing: servers will not let you in',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ will crash: vm.max_map_count = ${have}, needs ${need}. Run sudo sysctl -w vm.max_map_count=${need}`,
    LAUNCHER_UPDATE_REQUIRED: 'This server needs a newer launcher',
    LAUNCHER_UPDATING: 'The launcher is updating and will restart shortly',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Launcher ${min} or newer is required to play`,
    SERVER_UNAVAILABLE: (server: string) => `${server} is not answering. It may be restarting`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} is restarting` + (time === null ? '' : `. It should open at about ${time}`),
    SERVER_CLOSED_STARTING: (server: string) => `${server} is loading and will let players in soon`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `The admins have closed ${server} for now`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} is down`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} is not letting players in right now`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} is up but does not answer here: likely the network or a VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `The server runs DayZ ${serverVersion}, you have ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) =>
      `The server is updating to DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE: 'The server sent an incomplete mod list: joining is not possible yet',
    CHANGED: "The server's data changed. Launch again",
    PASSPORT_STALE: 'The server is updating its mods',
    MODS_MISSING: (mods: string) => `Not downloaded: ${mods}. Subscribe to them in Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam is downloading: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam has not fetched the new version yet: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam does not report the version: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Version differs from the server: ${mods}`,
    SERVER_UPDATING: (mods: string) => `The server is still updating ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `The server rejected the new version: ${mods}. Tell the server's admins`,
    RUNNING: 'DayZ is running',
    LAUNCHING: 'DayZ is starting…',
    READY: (server: string) => `Ready to play: ${server}`,
    LAUNCH_TIMED_OUT: 'The game did not start. Steam may be showing a window or an error',
    BATTLEYE_FAILED: 'BattlEye did not start the game. Verify the files or allow it in Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `The game closed ${seconds}\u00a0s after it started. Send the diagnostics to support`,
    GAME_CRASHED: 'The game crashed. Send the diagnostics to support',
    GAME_CRASHED_DRIVER: 'The game crashed in the graphics driver: updating it often helps',
    GAME_CRASHED_MEMORY: 'The game crashed: out of memory. Closing other programs helps',
    ALREADY_LAUNCHING: 'DayZ is already starting',
    ANTIVIRUS_BLOCKED: 'An antivirus stopped the game: it marked the game file as malicious',
    ACTION_FAILED: (action: string) => `Could not ${action}. Details are in the log`,
    BAD_WORKSHOP_ID: 'Invalid Workshop ID',
    NEWS_NOT_FOUND: 'This post is no longer in the feed',
  },
  jobProblem: {
    unsupported: 'The launcher cannot fetch the mods itself. Subscribe to them in Steam Workshop',
    steamUnavailableAuto:
      'Steam has not answered for a while. The account may lack DayZ, or restart Steam',
    steamUnavailable:
      'Steam did not answer: it is still starting or the account does not own DayZ',
    signedOut: 'Steam is offline: sign in or turn off offline mode',
    noSpace: 'Not enough disk space for the mods',
    removed: "A mod has been removed or hidden in Workshop. Tell the server's admins",
    itemFailedAuto: 'Steam did not download a mod. The launcher will try again',
    itemFailed: 'Steam did not download a mod',
    stalled: 'Steam downloads have stalled. The queue may be paused',
    helperFailedAuto: 'Could not start the mod download. The launcher will try again',
    helperFailed: 'Could not start the mod download. Details are in the log',
  },
  // A sign-in while the system's opener has not said whether it opened the browser (up to 10 s).
  signInOpening: 'Opening the browser to sign in…',
  // A sign-in whose browser did not open, or did not say so in time (it may still open late): the
  // start address, for the player to open. The sentence ends with the address.
  signInByHand: (address: string) =>
    `If the browser did not open, open this address in your browser to sign in: ${address}`,
  // The sign-in whose address was given to open by hand ended without signing in: its address no
  // longer works. `button` is the home's sign-in button as it reads; `minutes` how long an attempt
  // waits for the site.
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `The sign-in was not completed within ${minutes}\u00a0${pluralForm('en', minutes, { one: 'minute', other: 'minutes' })} and its address no longer works. Press “${button}” to start again`,
    DENIED: (button: string) => `The sign-in was cancelled on the site. Press “${button}” to start again`,
    FAILED: (button: string) => `The sign-in did not go through. Press “${button}” to start again`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Details are in the log',
    elsewhere: (file: string) => `Details are in ${file}`,
    none: 'No details could be kept: the log cannot be written',
  },
  bridgeFailed: 'The launcher could not do that. Try again',
};

export type MessageTexts = typeof messages;
