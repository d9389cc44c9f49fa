// The English text table. Its shape is the shape of every other language's table.

import { formatTemperature, ordinal, pluralForm } from './numbers';
import type { Sky, Weather } from './records';
import { titled } from './shape';

const mods = (count: number) => pluralForm('en', count, { one: 'mod', other: 'mods' });

const sky: Record<Sky, string> = {
  CLEAR: 'clear',
  CLOUDY: 'cloudy',
  OVERCAST: 'overcast',
  FOG: 'fog',
  RAIN: 'rain',
  SNOW: 'snow',
};

export const en = {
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
  newsPage: {
    title: 'News',
    allTitle: 'All news',
    newN: (count: number) => `${count} new`,
    markAll: 'Mark all as read',
    allPosts: (count: number) => `All posts · ${count}`,
    frontPage: 'Front page',
    posts: (count: number) =>
      `${count} ${pluralForm('en', count, { one: 'post', other: 'posts' })} · newest first`,
    unreadNote: (count: number) => `${count} unread`,
    fromServer: 'Server',
    fromDayz: 'DayZ · Steam',
    readOnSite: 'Read on the site',
    readOnSteam: 'Read on Steam',
    untranslated: 'Not translated yet — the text is in English',
    outdated: 'The news could not be refreshed — showing the last copy, it may be out of date',
    updateForSite: "The server's news uses a newer format: update the launcher to see it",
    updateForSteam: 'DayZ news uses a newer format: update the launcher to see it',
    siteFailed: "The server's news did not load",
    steamFailed: 'DayZ news did not load',
    back: 'All news',
    nextIn: 'Next in news',
    next: (title: string) => `Next: ${title}`,
    emptyTitle: 'No news yet',
    emptyBody: 'When the server or DayZ posts something, it appears here.',
    failTitle: 'News did not load',
    failBody: 'The news source cannot be reached. Everything else works.',
    retry: 'Try again',
    loading: 'Loading news',
  },
  modsPage: {
    title: 'Mods',
    count: (count: number) => `${count} ${mods(count)}`,
    set: (name: string, count: number) => `Set · ${name} · ${count} ${mods(count)}`,
    serverMod: (n: number) => `Server mod · ${ordinal('en', n)}`,
    ready: 'ready',
    downloaded: 'downloaded',
    toInstall: 'to install',
    toUpdate: 'to update',
    allReady: 'all mods ready',
    readyOf: (ready: number, total: number) => `${ready} of ${total} ready`,
    legendInstalled: 'installed',
    legendDownloaded: 'downloaded',
    legendLeft: 'left',
    totals: (downloadedSize: string, totalSize: string, installed: number, count: number) =>
      `${downloadedSize} of ${totalSize} downloaded · ${installed} of ${count} installed`,
    eta: (minutes: number, rate: string) => `~${minutes}\u00a0min at ${rate}`,
    progress: (percent: number) => `${percent}%`,
    word: {
      READY: 'ready',
      MISSING: 'not downloaded',
      DOWNLOADING: 'downloading',
      UPDATE_PENDING: 'waiting for Steam',
      SERVER_UPDATING: 'server updating',
      SERVER_REJECTED: 'server refused',
      MISMATCH: 'does not match',
      UNKNOWN: 'version unknown',
    },
    installing: 'installing',
    queued: 'in Steam queue',
    subscribing: 'subscribing',
    failed: 'refused by Steam',
    noSpace: 'no disk space',
    required: 'required',
    loadOrder: (n: number) => `${ordinal('en', n)} in load order`,
    order: (n: number, total: number) => `${n} of ${total}`,
    orderLabel: 'Order',
    size: 'Size',
    updated: 'Updated in Workshop',
    close: 'Close',
    emptyServer: 'The server needs no mods.',
    emptyUnknown: 'The server has not sent its mod list yet.',
  },
  settingsPage: {
    title: 'Settings',
    sections: {
      general: titled('General', 'language, animation'),
      updates: titled('Updates', ''),
      profile: titled('Profile', ''),
      game: titled('Game and system', ''),
      support: titled('Support', 'report, links'),
    },
    problems: (count: number) =>
      `${count} ${pluralForm('en', count, { one: 'problem', other: 'problems' })}`,
    changes: (count: number) =>
      `${count} ${pluralForm('en', count, { one: 'change', other: 'changes' })}`,
    interfaceLanguage: 'Interface language',
    systemLanguage: 'System default',
    motion: 'Animation',
    stillMap: 'Still map',
    stillMapHint: 'The map and the camera hold still.',
    on: 'On',
    off: 'Off',
    changed: 'Changed',
    cancel: 'Cancel',
    apply: 'Apply',
    upToDate: (version: string) => `Launcher ${version} — up to date`,
    available: (version: string) => `Version ${version} is available`,
    checked: (when: string) => `Checked ${when}`,
    noUpdater:
      'This build does not update automatically. Install a new version yourself: with the installer or through the package manager.',
    updateNow: 'Update now',
    installing: 'Installing the update. The launcher will restart',
    checking: 'Checking for updates…',
    checkFailed: (version: string) => `Launcher ${version} — could not check for updates`,
    howTo: 'How to update',
    auto: 'Install updates automatically',
    autoHint:
      'A new version downloads and installs, then the launcher restarts. While the game runs, the update waits.',
    autoDownloadMods: 'Update mods automatically',
    autoDownloadModsHint:
      "The launcher asks Steam to download new versions of the server's mods. The first time, mods install with “Install mods”.",
    autoRestartSteam: 'Restart Steam automatically',
    autoRestartSteamHint:
      'Steam may take up to 45 minutes to notice a new mod version. On: the launcher warns you and restarts Steam. Off: it offers “Restart Steam”.',
    lastCheck: 'Last check',
    never: 'not yet',
    lastFailed: (when: string | null) =>
      when === null ? 'failed' : `failed; last successful ${when}`,
    installFailed: 'Could not install the update. Details are in the log; you can try again.',
    checkNow: 'Check now',
    required: (version: string) => `Version ${version} or newer is required to play.`,
    notChecked: (version: string) => `Launcher ${version} — updates not checked yet`,
    versions: 'Versions',
    version: 'Version',
    current: (version: string) => `Launcher ${version}`,
    callsign: 'Callsign',
    callsignHint: 'How others see you in the game (-name). Up to 32 characters, no quotes.',
    steam: 'Steam',
    steamAccount: 'Steam account',
    steamHint: 'Not required: the launcher works without signing in.',
    steamVerified: 'Signed in through Steam.',
    steamUnconfirmed:
      "Signed in, but the site has not answered yet: the account is from Steam's files on this computer.",
    steamProblem: {
      DENIED: 'Sign-in cancelled.',
      FAILED: 'Sign-in failed. Try again.',
    },
    signOut: 'Sign out',
    staff: 'Community staff',
    staffHint: 'Roles on the selected server. The server checks every action in the game.',
    superadmin: 'main admin',
    staffActions: (count: number) => `actions allowed: ${count}`,
    checks: 'Checks',
    steamClient: 'Steam',
    steamClientHint: 'Steam client on this computer',
    dayzFolder: 'DayZ folder',
    dayzFolderHint: 'Found in the Steam libraries',
    gameVersion: 'Game version',
    matches: (version: string) => `Matches the server: ${version}`,
    serverVersion: (version: string) => `Server: ${version}`,
    mapCount: 'vm.max_map_count',
    mapLow: (have: number, need: number) =>
      `Linux only · now ${have}, need ${need} — DayZ may crash on start.`,
    mapOk: 'Linux only',
    state: {
      running: 'running',
      notRunning: 'not running',
      found: 'found',
      notFound: 'not found',
      ok: 'fine',
      low: 'too low',
      unknown: 'unknown',
    },
    launch: 'Launch',
    supportGroup: 'Support',
    report: 'Diagnostics',
    reportHint:
      'What the launcher sees and its log, without keys and passwords. Paste it into a message to support.',
    copy: 'Copy',
    copied: 'Copied',
    copyFailed: 'The clipboard is unavailable: select the text below',
    openLog: 'Open log',
    discord: 'Discord',
    discordHint: "The server's support channel on Discord.",
    open: 'Open',
  },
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
  bridgeFailed: 'The launcher could not do that. Try again',
};

export type Texts = typeof en;

// The home view's own words; the rest of its table comes from `Texts`.
export interface HomeOwnTexts {
  stub: string;
  voiceNav: string;
  min: string;
  restarting: string;
  // Where a language words these differently from its `Texts`.
  steam?: string;
  skip?: string;
  noServers?: string;
  badCharacter?: string;
}

export const enHome: HomeOwnTexts = {
  stub: 'logo stub',
  voiceNav: 'Voice',
  min: 'min',
  restarting: 'Restarting Steam…',
  steam: 'Sign in through Steam',
  skip: 'Any key — skip',
};

// The map's labels as running text writes them. The map shows them in capitals, made from these
// by the language's rules (HUD_LABELS); capitals are never turned back into words, which loses
// letters ("VERGRÖSSERN" is not "vergrößern").
export const enHud = {
  unknown: 'unknown',
  found: 'operator',
  lost: 'no contact',
  search: 'search',
  meter: 'detection',
  optic: 'drone optic · 90° · perimeter KOVRA',
  enh: 'enhance',
  nodata: 'no data · frame not developed',
  square: 'square',
  guarded: 'guarded · NWAF',
  m: 'm',
};

export type HudWords = typeof enHud;
