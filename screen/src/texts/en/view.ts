// The English words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, sky } from './words';

export const view = {
  play: {
    play: 'Play',
    booting: 'Checking…',
    launching: 'Starting…',
    running: 'In game',
    offline: 'Offline',
    installMods: 'Install mods',
    updateMods: 'Update mods',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Downloading mods' : `Mods · ${percent}%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Mods',
    server: 'Server',
  },
  dayz: {
    checking: 'checking…',
    none: '—',
    steamNotFound: 'Steam not found',
    steamNotRunning: 'Steam not running',
    steamLogin: 'sign in to Steam',
    notInstalled: 'not installed',
    updating: 'Steam is updating the game',
    battleye: 'BattlEye missing',
    queued: 'update waiting in Steam',
    paused: 'update paused',
    validating: 'Steam is verifying files',
    broken: 'files damaged',
    stateUnknown: 'Steam reports no state',
    versionMismatch: 'version differs from the server',
    setup: 'system setup needed',
    ready: 'ready',
    readyUnchecked: 'ready · version not checked',
    loginUnchecked: 'ready · Steam sign-in not checked',
  },
  modsRow: {
    noData: 'no data',
    incomplete: 'server sent an incomplete list',
    some: (ready: number, total: number) => `${ready} of ${total} ready`,
    none: 'none required',
    all: (count: number) => `ready · ${count}`,
  },
  serverRow: {
    online: 'responding',
    full: 'full',
    updating: 'updating',
    offline: 'not responding',
    checking: 'checking…',
    restarting: 'restarting',
    closed: 'closed',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Windows Security → "Virus & threat protection" → "Protection history".',
    'Find the entry for DayZ_BE.exe or DayZ_x64.exe → "Actions" → "Allow on device" or "Restore".',
    'Another antivirus: the same in its quarantine.',
    'Then "Verify game files" and "Play" again.',
  ],
  fix: {
    howToAllow: 'How to allow',
    startSteam: 'Start Steam',
    restartSteam: 'Restart Steam',
    openMods: 'Open mods',
    openConfig: 'Open servers.json',
    openSteam: 'Open Steam',
    validateGame: 'Verify game files',
    openDownloads: 'Open Steam downloads',
    copyDiagnostics: 'Copy diagnostics',
    updateLauncher: 'Update the launcher',
    keepSteam: "Don't restart",
    downloadMods: 'Install mods',
    updateMods: 'Update mods',
  },
  modsJob: {
    working: 'Steam is preparing the mod download',
    steamStarting: 'Steam is starting. The mods will download once it is ready',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam is downloading the mods: ${downloaded} of ${total} · ${count} ${mods(count)} left`,
    waiting: 'The launcher is about to ask Steam for the mods',
    need: (count: number) => `${count} ${mods(count)} from Steam Workshop`,
    byButton: 'The launcher does not install these mods by itself',
    mismatch: "A mod version differs from the server's: the launcher leaves it alone",
  },
  steamRestart: {
    warning: 'The launcher will restart Steam shortly to update the mods',
    warningIn: (seconds: number) =>
      `The launcher will restart Steam in ${seconds}\u00a0s to update the mods`,
    offer: 'Steam has not fetched the new mod version yet. A restart speeds it up',
    restarting: 'Restarting Steam to update the mods',
  },
  changeServer: 'Change server',
  callsign: {
    label: 'Callsign',
    unset: 'not set',
    edit: 'Change callsign',
    save: 'Save',
    cancel: 'Cancel',
    hint: 'Your in-game name. Up to 32 characters, no quotes.',
  },
  servers: {
    title: 'Servers',
    selected: 'selected',
    select: 'Select',
    offline: 'not responding',
    checking: 'checking…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0ms`,
    passport: 'passport',
    empty: 'The server list is empty.',
  },
  mods: {
    title: 'Mods',
    verifyMod: 'Verify mod files',
    open: 'Open in Steam Workshop',
    subscribe: 'Subscribe in Steam Workshop',
    workshopId: 'Workshop ID',
    versionLocal: 'Your version',
    versionServer: 'Server version',
    versionWorkshop: 'Workshop version',
    unknown: 'unknown',
    incompleteHint:
      "There are more mods than fit into the server's reply. Without a server passport the launcher cannot start the game.",
    passportOutdated:
      'The passport has not been checked online yet: the server may have a newer one.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `In the last game (${minutes}\u00a0min) link stalls: ${stalls}` +
      (stalls > 0 ? `, longest ${longest}\u00a0s` : ''),
    lastGameBad: (count: number) => `Packets dropped by the adapter: ${count}`,
    lastGameSwitches: (count: number) =>
      `The network to the server changed during the game (${count} times): that drops the game off the server`,
    title: 'Check: what is wrong',
    hint: 'The internet and the server, BattlEye, the firewall, the antivirus, mod files, the clock, disk space and memory. About 15 seconds.',
    run: 'Check',
    running: 'Checking…',
    fix: 'Fix',
    fixHint: 'Windows will ask for permission',
    fixStopGame: 'End the game',
    fixSecurity: 'Open Windows Security',
    fixDiskCleanup: 'Disk Cleanup',
    fixRestart: 'Takes effect after a restart',
    fixMoved: 'Moves them into _disabled_by_launcher inside the game folder',
    ok: 'No problems found.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `The server answered none of ${sent} queries`
        : `Ping ${ping}\u00a0ms, ${lost} of ${sent} lost`,
    vpnUnknown: 'VPNs are not looked for on this system yet.',
    NO_INTERNET: "Neither the launcher's data nor Steam answers: the internet seems to be down",
    DNS_FAILS: 'Addresses do not resolve: DNS is not working. Restarting the router often helps',
    CDN_UNREACHABLE:
      "Steam answers, the launcher's data does not: the address seems closed on this network (provider, VPN or filter)",
    STEAM_UNREACHABLE:
      "The launcher's data answers, Steam does not: Steam is closed on this network or is down",
    SERVER_SILENT:
      'The server is up but answered no query: the way to it is closed — the network, a VPN or a firewall',
    SERVER_CLOSED: 'The server is closed now, so it does not answer queries',
    SERVER_NO_ANSWER: 'The server answered no query: it is down or there is no way to it',
    LOSSY: (lost: number, sent: number) =>
      `The connection is unstable: ${lost} of ${sent} replies lost. Wi-Fi or a VPN is a common cause`,
    HIGH_PING: (ms: number) => `High ping: ${ms}\u00a0ms. The game may lag`,
    JUMPY: (spreadMs: number) => `The ping jumps by ${spreadMs}\u00a0ms: the game may stutter`,
    VPN_ROUTE: (names: string) =>
      `Traffic to the server goes through a VPN (${names}). If the game kicks or lags, try without it`,
    VPN_UP: (names: string) => `A VPN is on (${names}), but the game does not go through it`,
    VPN_ON: (names: string) =>
      `A VPN is on (${names}). If the game kicks or lags, try without it`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `The computer's clock is ${minutes}\u00a0min ${fast ? 'fast' : 'slow'}: sign-in and secure connections fail because of it`,
    BATTLEYE_MISSING:
      'The BattlEye service is not installed. The first game start installs it: answer “Yes” when Windows asks for permission',
    BATTLEYE_DISABLED:
      'The BattlEye service is disabled in Windows, so the game will not start: set its startup type back to “Manual”',
    BATTLEYE_BROKEN:
      "The BattlEye service's file is gone. Verifying the game files in Steam and the next start restore it",
    FOREIGN_DLLS: (names: string) =>
      `Extra files in the game folder (${names}): BattlEye may refuse the game because of them`,
    DISK_LOW: (free: string) =>
      `Little space on the game's disk: ${free} free. A game or mod update may not fit`,
    MEMORY_LOW: (memory: string) =>
      `${memory} of memory is less than DayZ needs (8\u00a0GB): crashes are likely`,
    PAGE_FILE_OFF:
      'The Windows page file is off: DayZ crashes when memory runs short. Setting it back to system managed helps',
    DOCUMENTS_IN_CLOUD:
      "The Documents folder is in OneDrive, and DayZ's profile and settings with it: syncing sometimes keeps them from saving",
    MOD_DAMAGED: (name: string) =>
      `The files of the mod ${name} are damaged: downloading it again helps`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender took game files as a threat and removed them (${names}): restore them in Protection history, then verify the game files`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender stops the game from saving files (${names}): allow it in Controlled folder access`,
    GAME_STUCK: 'DayZ is running but not responding: the game seems frozen. Ending it helps',
    FIREWALL_BLOCKS: (names: string) =>
      `Windows Firewall blocks the game (${names}): it cannot reach the server`,
    PROXY_ON:
      "A system proxy is on: if it does not work, the launcher's data and Steam do not get through",
    HOSTS_OVERRIDE: (names: string) =>
      `The hosts file redirects addresses (${names}): Steam, BattlEye or the launcher may fail because of it`,
    LOSS_HOME: 'Replies get lost from the router on: likely the home network or Wi-Fi',
    LOSS_PROVIDER: (hop: number) =>
      `Replies get lost from hop ${hop} on, right after the router: likely at the provider`,
    LOSS_BEYOND: (hop: number) =>
      `Replies get lost from hop ${hop} on, past the provider: likely not the home network`,
    LOSS_SERVER: 'Replies get lost only at the server itself: no losses show on the way to it',
  },
  modCheck: {
    checking: 'Checking files…',
    ok: "The mod's files are in place.",
    NO_FOLDER: "The mod's folder is not on disk",
    NO_ADDONS: "The mod's folder holds none of its files",
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('en', count, { one: 'file', other: 'files' })} without a signature`,
    DAMAGED: (names: string) =>
      `The mod's files are damaged (${names}): downloading it again helps`,
    SMALLER: (size: string) => `${size} of files missing`,
    UNREADABLE: 'Some files cannot be read',
    redownload: 'Download again',
    redownloadHint: 'Steam closes, downloads the whole mod and starts again.',
    redownloading: 'Steam restarts to download the mod again…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Notifications',
    settings: 'Settings',
    support: 'Support',
    language: 'Language',
    minimize: 'Minimize',
    maximize: 'Maximize',
    restore: 'Restore down',
    exitFullscreen: 'Exit full screen (F11)',
    close: 'Close',
    later: 'later',
  },
  head: {
    sections: 'Sections',
    home: 'Home',
    news: 'News',
    // Said after the news entry of the navigation while it is marked.
    unread: 'unread posts',
    mods: 'Mods',
    steamIn: 'Sign in with Steam',
    steamVerified: 'Steam account, signed in',
    played: (hours: number) => `${hours}\u00a0h played`,
    playedMin: (minutes: number) => `${minutes}\u00a0min played`,
    lastIn: (date: string) => `last played ${date}`,
  },
  foot: {
    unofficial: 'Unofficial. Not affiliated with Bohemia Interactive.',
    testServer: 'Test server. Wipes and restarts are possible.',
  },
  skip: 'Press any key to skip',
  band: {
    online: 'Online',
    ping: 'Ping',
    ms: 'ms',
    noClock: 'the server sent no world time',
    silent: 'Not responding',
    phase: {
      dawn: 'dawn',
      day: 'day',
      dusk: 'dusk',
      night: 'night',
    },
    sunset: 'Sunset in',
    sunrise: 'Sunrise in',
    world: 'world',
    real: 'min real',
    enter: 'Enter',
    diagnose: 'Diagnostics',
    update: 'Update',
    queue: 'Join queue',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · wind ${weather.wind}\u00a0m/s`,
    channel: 'Open channel',
    queued: (count: number) => `${count} in queue`,
    restartAt: (time: string) => `restart at ${time}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'The server restarts in less than a minute'
        : `The server restarts in ${minutes} ` +
          pluralForm('en', minutes, { one: 'minute', other: 'minutes' }),
  },
};

export type ViewTexts = typeof view;
