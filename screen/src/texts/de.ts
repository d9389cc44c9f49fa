// The German text table.

import type { HomeOwnTexts, HudWords, Texts } from './en';
import { formatTemperature, ordinal, pluralForm } from './numbers';
import type { Sky, Weather } from './records';
import { titled } from './shape';

const mods = (count: number) => pluralForm('de', count, { one: 'Mod', other: 'Mods' });

const sky: Record<Sky, string> = {
  CLEAR: 'klar',
  CLOUDY: 'bewölkt',
  OVERCAST: 'bedeckt',
  FOG: 'Nebel',
  RAIN: 'Regen',
  SNOW: 'Schnee',
};

export const de = {
  play: {
    play: 'Spielen',
    booting: 'Prüfung…',
    launching: 'Startet…',
    running: 'Im Spiel',
    offline: 'Offline',
    installMods: 'Mods installieren',
    updateMods: 'Mods aktualisieren',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Mods werden heruntergeladen' : `Mods · ${percent}\u00a0%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Mods',
    server: 'Server',
  },
  dayz: {
    checking: 'wird geprüft…',
    none: '—',
    steamNotFound: 'Steam nicht gefunden',
    steamNotRunning: 'Steam läuft nicht',
    steamLogin: 'bei Steam anmelden',
    notInstalled: 'nicht installiert',
    updating: 'Steam aktualisiert das Spiel',
    battleye: 'BattlEye fehlt',
    queued: 'Update wartet in Steam',
    paused: 'Update pausiert',
    validating: 'Steam überprüft Dateien',
    broken: 'Dateien beschädigt',
    stateUnknown: 'Steam meldet keinen Status',
    versionMismatch: 'Version weicht vom Server ab',
    setup: 'Systemeinrichtung nötig',
    ready: 'bereit',
    readyUnchecked: 'bereit · Version nicht geprüft',
    loginUnchecked: 'bereit · Steam-Login ungeprüft',
  },
  modsRow: {
    noData: 'keine Daten',
    incomplete: 'Mod-Liste des Servers unvollständig',
    some: (ready: number, total: number) => `${ready} von ${total} bereit`,
    none: 'keine nötig',
    all: (count: number) => `bereit · ${count}`,
  },
  serverRow: {
    online: 'antwortet',
    full: 'voll',
    updating: 'wird aktualisiert',
    offline: 'antwortet nicht',
    checking: 'wird geprüft…',
    restarting: 'startet neu',
    closed: 'geschlossen',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Windows-Sicherheit → "Viren- & Bedrohungsschutz" → "Schutzverlauf".',
    'Den Eintrag zu DayZ_BE.exe oder DayZ_x64.exe suchen → "Aktionen" → "Auf Gerät zulassen" oder "Wiederherstellen".',
    'Anderes Antivirenprogramm: dasselbe in dessen Quarantäne.',
    'Dann "Spieldateien überprüfen" und erneut "Spielen".',
  ],
  fix: {
    howToAllow: 'So erlaubst du es',
    startSteam: 'Steam starten',
    restartSteam: 'Steam neu starten',
    openMods: 'Mods öffnen',
    openConfig: 'servers.json öffnen',
    openSteam: 'Steam öffnen',
    validateGame: 'Spieldateien überprüfen',
    openDownloads: 'Steam-Downloads öffnen',
    copyDiagnostics: 'Diagnose kopieren',
    updateLauncher: 'Launcher aktualisieren',
    keepSteam: 'Nicht neu starten',
    downloadMods: 'Mods installieren',
    updateMods: 'Mods aktualisieren',
  },
  modsJob: {
    working: 'Steam bereitet den Mod-Download vor',
    steamStarting: 'Steam startet. Die Mods werden heruntergeladen, sobald es bereit ist',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam lädt die Mods herunter: ${downloaded} von ${total} · noch ${count} ${mods(count)}`,
    waiting: 'Der Launcher fragt Steam gleich nach den Mods',
    need: (count: number) => `${count} ${mods(count)} aus dem Steam Workshop`,
    byButton: 'Der Launcher installiert diese Mods nicht von selbst',
    mismatch: 'Eine Mod-Version weicht vom Server ab: Der Launcher lässt sie unverändert',
  },
  steamRestart: {
    warning: 'Der Launcher startet Steam gleich neu, um die Mods zu aktualisieren',
    warningIn: (seconds: number) =>
      `Der Launcher startet Steam in ${seconds}\u00a0s neu, um die Mods zu aktualisieren`,
    offer: 'Steam hat die neue Mod-Version noch nicht geholt. Ein Neustart beschleunigt das',
    restarting: 'Steam wird neu gestartet, um die Mods zu aktualisieren',
  },
  changeServer: 'Server wechseln',
  callsign: {
    label: 'Rufname',
    unset: 'nicht festgelegt',
    edit: 'Rufnamen ändern',
    save: 'Speichern',
    cancel: 'Abbrechen',
    hint: 'Dein Name im Spiel. Bis zu 32 Zeichen, keine Anführungszeichen.',
  },
  servers: {
    title: 'Server',
    selected: 'ausgewählt',
    select: 'Auswählen',
    offline: 'antwortet nicht',
    checking: 'wird geprüft…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0ms`,
    passport: 'Pass',
    empty: 'Die Serverliste ist leer.',
  },
  mods: {
    title: 'Mods',
    verifyMod: 'Mod-Dateien überprüfen',
    open: 'Im Steam Workshop öffnen',
    subscribe: 'Im Steam Workshop abonnieren',
    workshopId: 'Workshop-ID',
    versionLocal: 'Deine Version',
    versionServer: 'Server-Version',
    versionWorkshop: 'Workshop-Version',
    unknown: 'unbekannt',
    incompleteHint:
      'Es gibt mehr Mods, als in die Antwort des Servers passen. Ohne Server-Pass kann der Launcher das Spiel nicht starten.',
    passportOutdated:
      'Der Pass wurde noch nicht online geprüft: Der Server hat vielleicht einen neueren.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `Im letzten Spiel (${minutes}\u00a0min) Verbindungsaussetzer: ${stalls}` +
      (stalls > 0 ? `, längster ${longest}\u00a0s` : ''),
    lastGameBad: (count: number) => `Vom Adapter verworfene Pakete: ${count}`,
    lastGameSwitches: (count: number) =>
      `Das Netzwerk zum Server hat im Spiel gewechselt (${count}-mal): Das trennt das Spiel vom Server`,
    title: 'Prüfung: Was stimmt nicht',
    hint: 'Internet und Server, BattlEye, Firewall, Virenschutz, Mod-Dateien, Uhr, Speicherplatz und Arbeitsspeicher. Etwa 15\u00a0Sekunden.',
    run: 'Prüfen',
    running: 'Wird geprüft…',
    fix: 'Beheben',
    fixHint: 'Windows fragt nach der Erlaubnis',
    fixStopGame: 'Spiel beenden',
    fixSecurity: 'Windows-Sicherheit öffnen',
    fixDiskCleanup: 'Datenträgerbereinigung',
    fixRestart: 'Wirkt nach einem Neustart',
    fixMoved: 'Verschiebt sie nach _disabled_by_launcher im Spielordner',
    ok: 'Keine Probleme gefunden.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `Der Server hat auf keine von ${sent} ` +
          `${pluralForm('de', sent, { one: 'Anfrage', other: 'Anfragen' })} geantwortet`
        : `Ping ${ping}\u00a0ms, ${lost} von ${sent} verloren`,
    vpnUnknown: 'Auf diesem System wird noch nicht nach VPNs gesucht.',
    NO_INTERNET: 'Weder die Launcher-Daten noch Steam antworten: Das Internet scheint weg zu sein',
    DNS_FAILS:
      'Adressen werden nicht aufgelöst: DNS funktioniert nicht. Ein Neustart des Routers hilft oft',
    CDN_UNREACHABLE:
      'Steam antwortet, die Launcher-Daten nicht: Die Adresse scheint in diesem Netz gesperrt (Anbieter, VPN oder Filter)',
    STEAM_UNREACHABLE:
      'Die Launcher-Daten antworten, Steam nicht: Steam ist in diesem Netz gesperrt oder ausgefallen',
    SERVER_SILENT:
      'Der Server läuft, hat aber auf keine Anfrage geantwortet: Der Weg zu ihm ist versperrt — Netzwerk, VPN oder Firewall',
    SERVER_CLOSED: 'Der Server ist gerade geschlossen und antwortet deshalb nicht auf Anfragen',
    SERVER_NO_ANSWER:
      'Der Server hat auf keine Anfrage geantwortet: Er ist aus oder nicht erreichbar',
    LOSSY: (lost: number, sent: number) =>
      `Die Verbindung ist instabil: ${lost} von ${sent} ` +
      `${pluralForm('de', sent, { one: 'Antwort', other: 'Antworten' })} verloren. Häufige Ursache sind WLAN oder ein VPN`,
    HIGH_PING: (ms: number) => `Hoher Ping: ${ms}\u00a0ms. Das Spiel kann laggen`,
    JUMPY: (spreadMs: number) => `Der Ping schwankt um ${spreadMs}\u00a0ms: Das Spiel kann ruckeln`,
    VPN_ROUTE: (names: string) =>
      `Der Verkehr zum Server läuft über ein VPN (${names}). Wenn das Spiel kickt oder laggt, versuch es ohne`,
    VPN_UP: (names: string) => `Ein VPN ist aktiv (${names}), aber das Spiel läuft nicht darüber`,
    VPN_ON: (names: string) =>
      `Ein VPN ist aktiv (${names}). Wenn das Spiel kickt oder laggt, versuch es ohne`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `Die Uhr des Computers geht ${minutes}\u00a0min ${fast ? 'vor' : 'nach'}: Anmeldung und sichere Verbindungen schlagen deshalb fehl`,
    BATTLEYE_MISSING:
      'Der BattlEye-Dienst ist nicht installiert. Der erste Spielstart installiert ihn: Antworte mit „Ja“, wenn Windows nach der Erlaubnis fragt',
    BATTLEYE_DISABLED:
      'Der BattlEye-Dienst ist in Windows deaktiviert, deshalb startet das Spiel nicht: Setze seinen Starttyp wieder auf „Manuell“',
    BATTLEYE_BROKEN:
      'Die Datei des BattlEye-Dienstes fehlt. Die Überprüfung der Spieldateien in Steam und der nächste Start stellen sie wieder her',
    FOREIGN_DLLS: (names: string) =>
      `Zusätzliche Dateien im Spielordner (${names}): BattlEye kann das Spiel deshalb ablehnen`,
    DISK_LOW: (free: string) =>
      `Wenig Platz auf dem Laufwerk des Spiels: ${free} frei. Ein Spiel- oder Mod-Update passt vielleicht nicht`,
    MEMORY_LOW: (memory: string) =>
      `${memory} Arbeitsspeicher sind weniger, als DayZ braucht (8\u00a0GB): Abstürze sind wahrscheinlich`,
    PAGE_FILE_OFF:
      'Die Windows-Auslagerungsdatei ist aus: DayZ stürzt ab, wenn der Speicher knapp wird. Zurück auf „Größe wird vom System verwaltet“ hilft',
    DOCUMENTS_IN_CLOUD:
      'Der Ordner Dokumente liegt in OneDrive, und mit ihm Profil und Einstellungen von DayZ: Die Synchronisierung verhindert manchmal das Speichern',
    MOD_DAMAGED: (name: string) =>
      `Die Dateien des Mods ${name} sind beschädigt: Erneutes Herunterladen hilft`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender hat Spieldateien als Bedrohung eingestuft und entfernt (${names}): Stelle sie im Schutzverlauf wieder her und überprüfe dann die Spieldateien`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender hindert das Spiel am Speichern von Dateien (${names}): Erlaube es im überwachten Ordnerzugriff`,
    GAME_STUCK: 'DayZ läuft, reagiert aber nicht: Das Spiel scheint eingefroren. Beenden hilft',
    FIREWALL_BLOCKS: (names: string) =>
      `Die Windows-Firewall blockiert das Spiel (${names}): Es erreicht den Server nicht`,
    PROXY_ON:
      'Ein System-Proxy ist aktiv: Wenn er nicht funktioniert, kommen die Launcher-Daten und Steam nicht durch',
    HOSTS_OVERRIDE: (names: string) =>
      `Die hosts-Datei leitet Adressen um (${names}): Steam, BattlEye oder der Launcher können deshalb scheitern`,
    LOSS_HOME: 'Antworten gehen ab dem Router verloren: wahrscheinlich das Heimnetz oder WLAN',
    LOSS_PROVIDER: (hop: number) =>
      `Antworten gehen ab Hop ${hop} verloren, direkt hinter dem Router: wahrscheinlich beim Anbieter`,
    LOSS_BEYOND: (hop: number) =>
      `Antworten gehen ab Hop ${hop} verloren, hinter dem Anbieter: wahrscheinlich nicht das Heimnetz`,
    LOSS_SERVER:
      'Antworten gehen erst am Server selbst verloren: Auf dem Weg dorthin gibt es keine Verluste',
  },
  modCheck: {
    checking: 'Dateien werden geprüft…',
    ok: 'Die Dateien des Mods sind vollständig.',
    NO_FOLDER: 'Der Ordner des Mods fehlt auf dem Laufwerk',
    NO_ADDONS: 'Der Ordner des Mods enthält keine seiner Dateien',
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('de', count, { one: 'Datei', other: 'Dateien' })} ohne Signatur`,
    DAMAGED: (names: string) =>
      `Die Dateien des Mods sind beschädigt (${names}): Erneutes Herunterladen hilft`,
    SMALLER: (size: string) => `${size} an Dateien fehlen`,
    UNREADABLE: 'Einige Dateien können nicht gelesen werden',
    redownload: 'Erneut herunterladen',
    redownloadHint: 'Steam schließt sich, lädt den ganzen Mod herunter und startet wieder.',
    redownloading: 'Steam startet neu, um den Mod erneut herunterzuladen…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Benachrichtigungen',
    settings: 'Einstellungen',
    support: 'Support',
    language: 'Sprache',
    minimize: 'Minimieren',
    maximize: 'Maximieren',
    restore: 'Verkleinern',
    exitFullscreen: 'Vollbild beenden (F11)',
    close: 'Schließen',
    later: 'später',
  },
  head: {
    sections: 'Bereiche',
    home: 'Start',
    news: 'News',
    mods: 'Mods',
    steamIn: 'Mit Steam anmelden',
    steamVerified: 'Steam-Konto, angemeldet',
    played: (hours: number) => `${hours}\u00a0h gespielt`,
    playedMin: (minutes: number) => `${minutes}\u00a0min gespielt`,
    lastIn: (date: string) => `zuletzt gespielt ${date}`,
  },
  foot: {
    unofficial: 'Inoffiziell. Nicht mit Bohemia Interactive verbunden.',
    testServer: 'Testserver. Wipes und Neustarts sind möglich.',
  },
  skip: 'Zum Überspringen beliebige Taste drücken',
  band: {
    online: 'Online',
    ping: 'Ping',
    ms: 'ms',
    noClock: 'der Server hat keine Spielzeit gesendet',
    silent: 'Antwortet nicht',
    phase: {
      dawn: 'Morgendämmerung',
      day: 'Tag',
      dusk: 'Abenddämmerung',
      night: 'Nacht',
    },
    sunset: 'Sonnenuntergang in',
    sunrise: 'Sonnenaufgang in',
    world: 'Spielzeit',
    real: 'min Echtzeit',
    enter: 'Enter',
    diagnose: 'Diagnose',
    update: 'Aktualisieren',
    queue: 'In die Warteschlange',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · Wind ${weather.wind}\u00a0m/s`,
    channel: 'Kanal öffnen',
    queued: (count: number) => `${count} in der Warteschlange`,
    restartAt: (time: string) => `Neustart um ${time}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'Der Server startet in weniger als einer Minute neu'
        : `Der Server startet in ${minutes} ` +
          pluralForm('de', minutes, { one: 'Minute', other: 'Minuten' }) +
          ' neu',
  },
  newsPage: {
    title: 'News',
    allTitle: 'Alle News',
    newN: (count: number) => `${count} neu`,
    markAll: 'Alle als gelesen markieren',
    allPosts: (count: number) => `Alle Beiträge · ${count}`,
    frontPage: 'Titelseite',
    posts: (count: number) =>
      `${count} ${pluralForm('de', count, { one: 'Beitrag', other: 'Beiträge' })} · neueste zuerst`,
    unreadNote: (count: number) => `${count} ungelesen`,
    fromServer: 'Server',
    fromDayz: 'DayZ · Steam',
    readOnSite: 'Auf der Website lesen',
    readOnSteam: 'Auf Steam lesen',
    untranslated: 'Noch nicht übersetzt — der Text ist auf Englisch',
    outdated:
      'Die News konnten nicht aktualisiert werden — angezeigt wird die letzte Kopie, sie ist vielleicht veraltet',
    updateForSite:
      'Die News des Servers nutzen ein neueres Format: Aktualisiere den Launcher, um sie zu sehen',
    updateForSteam:
      'Die DayZ-News nutzen ein neueres Format: Aktualisiere den Launcher, um sie zu sehen',
    siteFailed: 'Die News des Servers wurden nicht geladen',
    steamFailed: 'Die DayZ-News wurden nicht geladen',
    back: 'Alle News',
    nextIn: 'Als Nächstes in den News',
    next: (title: string) => `Als Nächstes: ${title}`,
    emptyTitle: 'Noch keine News',
    emptyBody: 'Wenn der Server oder DayZ etwas veröffentlicht, erscheint es hier.',
    failTitle: 'News nicht geladen',
    failBody: 'Die News-Quelle ist nicht erreichbar. Alles andere funktioniert.',
    retry: 'Erneut versuchen',
    loading: 'News werden geladen',
  },
  modsPage: {
    title: 'Mods',
    count: (count: number) => `${count} ${mods(count)}`,
    set: (name: string, count: number) => `Set · ${name} · ${count} ${mods(count)}`,
    serverMod: (n: number) => `Server-Mod · ${ordinal('de', n)}`,
    ready: 'bereit',
    downloaded: 'heruntergeladen',
    toInstall: 'zu installieren',
    toUpdate: 'zu aktualisieren',
    allReady: 'alle Mods bereit',
    readyOf: (ready: number, total: number) => `${ready} von ${total} bereit`,
    legendInstalled: 'installiert',
    legendDownloaded: 'heruntergeladen',
    legendLeft: 'ausstehend',
    totals: (downloadedSize: string, totalSize: string, installed: number, count: number) =>
      `${downloadedSize} von ${totalSize} heruntergeladen · ${installed} von ${count} installiert`,
    eta: (minutes: number, rate: string) => `~${minutes}\u00a0min bei ${rate}`,
    progress: (percent: number) => `${percent}\u00a0%`,
    word: {
      READY: 'bereit',
      MISSING: 'nicht heruntergeladen',
      DOWNLOADING: 'wird heruntergeladen',
      UPDATE_PENDING: 'wartet auf Steam',
      SERVER_UPDATING: 'Server aktualisiert noch',
      SERVER_REJECTED: 'vom Server abgelehnt',
      MISMATCH: 'stimmt nicht überein',
      UNKNOWN: 'Version unbekannt',
    },
    installing: 'wird installiert',
    queued: 'in der Steam-Warteschlange',
    subscribing: 'wird abonniert',
    failed: 'von Steam abgelehnt',
    noSpace: 'kein Speicherplatz',
    required: 'erforderlich',
    loadOrder: (n: number) => `${ordinal('de', n)} in der Ladereihenfolge`,
    order: (n: number, total: number) => `${n} von ${total}`,
    orderLabel: 'Reihenfolge',
    size: 'Größe',
    updated: 'Im Workshop aktualisiert',
    close: 'Schließen',
    emptyServer: 'Der Server braucht keine Mods.',
    emptyUnknown: 'Der Server hat seine Mod-Liste noch nicht gesendet.',
  },
  settingsPage: {
    title: 'Einstellungen',
    sections: {
      general: titled('Allgemein', 'Sprache, Animation'),
      updates: titled('Updates', ''),
      profile: titled('Profil', ''),
      game: titled('Spiel und System', ''),
      support: titled('Support', 'Bericht, Links'),
    },
    problems: (count: number) =>
      `${count} ${pluralForm('de', count, { one: 'Problem', other: 'Probleme' })}`,
    changes: (count: number) =>
      `${count} ${pluralForm('de', count, { one: 'Änderung', other: 'Änderungen' })}`,
    interfaceLanguage: 'Sprache der Oberfläche',
    systemLanguage: 'Systemstandard',
    motion: 'Animation',
    stillMap: 'Stillstehende Karte',
    stillMapHint: 'Karte und Kamera stehen still.',
    on: 'An',
    off: 'Aus',
    changed: 'Geändert',
    cancel: 'Abbrechen',
    apply: 'Übernehmen',
    upToDate: (version: string) => `Launcher ${version} — aktuell`,
    available: (version: string) => `Version ${version} ist verfügbar`,
    checked: (when: string) => `Geprüft am ${when}`,
    noUpdater:
      'Dieser Build aktualisiert sich nicht automatisch. Installiere eine neue Version selbst: mit dem Installationsprogramm oder über den Paketmanager.',
    updateNow: 'Jetzt aktualisieren',
    installing: 'Das Update wird installiert. Der Launcher startet neu',
    checking: 'Suche nach Updates…',
    checkFailed: (version: string) => `Launcher ${version} — Suche nach Updates fehlgeschlagen`,
    howTo: 'So wird aktualisiert',
    auto: 'Updates automatisch installieren',
    autoHint:
      'Eine neue Version wird heruntergeladen und installiert, dann startet der Launcher neu. Solange das Spiel läuft, wartet das Update.',
    autoDownloadMods: 'Mods automatisch aktualisieren',
    autoDownloadModsHint:
      'Der Launcher bittet Steam, neue Versionen der Server-Mods herunterzuladen. Beim ersten Mal installieren sich die Mods über „Mods installieren“.',
    autoRestartSteam: 'Steam automatisch neu starten',
    autoRestartSteamHint:
      'Steam kann bis zu 45\u00a0Minuten brauchen, um eine neue Mod-Version zu bemerken. An: Der Launcher warnt dich und startet Steam neu. Aus: Er bietet „Steam neu starten“ an.',
    lastCheck: 'Letzte Prüfung',
    never: 'noch nicht',
    lastFailed: (when: string | null) =>
      when === null ? 'fehlgeschlagen' : `fehlgeschlagen; zuletzt erfolgreich am ${when}`,
    installFailed:
      'Das Update konnte nicht installiert werden. Details stehen im Protokoll; du kannst es erneut versuchen.',
    checkNow: 'Jetzt prüfen',
    required: (version: string) => `Zum Spielen ist Version ${version} oder neuer nötig.`,
    notChecked: (version: string) => `Launcher ${version} — noch nicht nach Updates gesucht`,
    versions: 'Versionen',
    version: 'Version',
    current: (version: string) => `Launcher ${version}`,
    callsign: 'Rufname',
    callsignHint:
      'Wie andere dich im Spiel sehen (-name). Bis zu 32 Zeichen, keine Anführungszeichen.',
    steam: 'Steam',
    steamAccount: 'Steam-Konto',
    steamHint: 'Nicht nötig: Der Launcher funktioniert auch ohne Anmeldung.',
    steamVerified: 'Über Steam angemeldet.',
    steamUnconfirmed:
      'Angemeldet, aber die Website hat noch nicht geantwortet: Das Konto stammt aus den Steam-Dateien auf diesem Computer.',
    steamProblem: {
      DENIED: 'Anmeldung abgebrochen.',
      FAILED: 'Anmeldung fehlgeschlagen. Versuch es noch einmal.',
    },
    signOut: 'Abmelden',
    staff: 'Team der Community',
    staffHint: 'Rollen auf dem ausgewählten Server. Der Server prüft jede Aktion im Spiel.',
    superadmin: 'Hauptadmin',
    staffActions: (count: number) => `erlaubte Aktionen: ${count}`,
    checks: 'Prüfungen',
    steamClient: 'Steam',
    steamClientHint: 'Steam-Client auf diesem Computer',
    dayzFolder: 'DayZ-Ordner',
    dayzFolderHint: 'In den Steam-Bibliotheken gefunden',
    gameVersion: 'Spielversion',
    matches: (version: string) => `Passt zum Server: ${version}`,
    serverVersion: (version: string) => `Server: ${version}`,
    mapCount: 'vm.max_map_count',
    mapLow: (have: number, need: number) =>
      `Nur Linux · jetzt ${have}, nötig ${need} — DayZ kann beim Start abstürzen.`,
    mapOk: 'Nur Linux',
    state: {
      running: 'läuft',
      notRunning: 'läuft nicht',
      found: 'gefunden',
      notFound: 'nicht gefunden',
      ok: 'in Ordnung',
      low: 'zu niedrig',
      unknown: 'unbekannt',
    },
    launch: 'Start',
    supportGroup: 'Support',
    report: 'Diagnose',
    reportHint:
      'Was der Launcher sieht, und sein Protokoll, ohne Schlüssel und Passwörter. Füge es in eine Nachricht an den Support ein.',
    copy: 'Kopieren',
    copied: 'Kopiert',
    copyFailed: 'Die Zwischenablage ist nicht verfügbar: Markiere den Text unten',
    openLog: 'Protokoll öffnen',
    discord: 'Discord',
    discordHint: 'Der Support-Kanal des Servers auf Discord.',
    open: 'Öffnen',
  },
  // Phrases after "Es ist nicht gelungen,", so with "zu".
  action: {
    LAUNCH: 'das Spiel zu starten',
    START_STEAM: 'Steam zu starten',
    RESTART_STEAM: 'Steam neu zu starten',
    OPEN_WORKSHOP: 'den Workshop zu öffnen',
    OPEN_CONFIG: 'servers.json zu öffnen',
    OPEN_LOG: 'das Protokoll zu öffnen',
    VALIDATE_GAME: 'die Überprüfung der Spieldateien zu starten',
    OPEN_DOWNLOADS: 'die Steam-Downloads zu öffnen',
    DOWNLOAD_MODS: 'Steam nach den Mods zu fragen',
    CHECK_MOD_FILES: 'die Dateien des Mods zu prüfen',
    REDOWNLOAD_MOD: 'den Mod erneut herunterzuladen',
    CHECK_CONNECTION: 'die Verbindung zu prüfen',
    FIX_AS_ADMIN: 'das mit Administratorrechten zu beheben',
    SAVE_SETTINGS: 'die Einstellungen zu speichern',
    UPDATE_LAUNCHER: 'den Launcher zu aktualisieren',
    CHECK_UPDATE: 'nach Updates zu suchen',
    OPEN_NEWS: 'den Beitrag im Browser zu öffnen',
    OPEN_COMMUNITY: 'Discord zu öffnen',
    SIGN_IN: 'die Steam-Anmeldung zu starten',
    SIGN_OUT: 'dich abzumelden',
  },
  profileName: {
    EMPTY: 'Der Rufname ist leer',
    TOO_LONG: 'Der Rufname ist länger als 32 Zeichen',
    BAD_CHARACTER:
      'Anführungszeichen, Backslashes und Steuerzeichen sind im Rufnamen nicht erlaubt',
  },
  locale: 'de-DE',
  units: {
    gb: 'GB',
    mb: 'MB',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: kann nicht gelesen werden (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: Fehler in der Datei (${detail})`,
    BAD_ID: (id: string) => `ID „${id}“: nur lateinische Buchstaben, Ziffern, „-“ oder „_“`,
    DUPLICATE_ID: (id: string) => `ID „${id}“ kommt mehrfach vor`,
    BAD_HOST: (id: string) => `${id}: ungültiger host (der Port gehört in „port“)`,
    BAD_PORT: (id: string) => `${id}: ungültiger port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: leer, länger als 64 Zeichen oder enthält Anführungszeichen/Steuerzeichen`,
    BAD_KEY: (id: string) => `${id}: unbrauchbarer passport_key`,
    NO_SERVERS: 'keine Server',
  },
  rejected: {
    notFetched: 'Die Daten konnten nicht aus dem Netz geladen werden. Prüfe deine Verbindung',
    unreadable:
      'Der Launcher kann seine eigenen Dateien nicht lesen. Die Diagnose findest du in den Einstellungen',
    newerSchema: 'Die Daten nutzen ein neueres Format. Aktualisiere den Launcher',
    catalog: 'Die Serverliste hat die Prüfung nicht bestanden. Sag dem Support Bescheid',
    passport:
      'Die Daten des Servers haben die Prüfung nicht bestanden. Sag den Admins des Servers Bescheid',
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Server „${id}“ nicht gefunden`,
    STEAM_NOT_FOUND: 'Steam nicht gefunden',
    DAYZ_NOT_FOUND: 'DayZ ist in keiner Steam-Bibliothek installiert',
    STEAM_NOT_RUNNING: 'Steam läuft nicht',
    STEAM_SIGNED_OUT: 'Steam ist offline: Melde dich an oder schalte den Offlinemodus aus',
    DAYZ_UPDATE_QUEUED: 'Steam hat das DayZ-Update noch nicht begonnen',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null
        ? 'Steam lädt ein DayZ-Update herunter'
        : `Steam lädt ein DayZ-Update herunter (${size})`,
    DAYZ_APPLYING: 'Steam installiert das DayZ-Update',
    DAYZ_UPDATE_PAUSED: 'Das DayZ-Update ist in Steam pausiert',
    DAYZ_VALIDATING: 'Steam überprüft die DayZ-Dateien',
    DAYZ_FILES_BROKEN: 'Einige DayZ-Dateien sind beschädigt oder fehlen',
    DAYZ_STATE_UNKNOWN: 'Steam sagt nicht, ob DayZ bereit ist',
    BATTLEYE_MISSING: 'BattlEye-Dateien fehlen: Die Server lassen dich nicht rein',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ wird abstürzen: vm.max_map_count = ${have}, nötig ${need}. Führe sudo sysctl -w vm.max_map_count=${need} aus`,
    LAUNCHER_UPDATE_REQUIRED: 'Dieser Server braucht einen neueren Launcher',
    LAUNCHER_UPDATING: 'Der Launcher wird aktualisiert und startet gleich neu',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Zum Spielen ist Launcher ${min} oder neuer nötig`,
    SERVER_UNAVAILABLE: (server: string) => `${server} antwortet nicht. Vielleicht startet er neu`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} startet neu` + (time === null ? '' : `. Er sollte gegen ${time} wieder offen sein`),
    SERVER_CLOSED_STARTING: (server: string) => `${server} lädt und lässt bald Spieler herein`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `Die Admins haben ${server} vorerst geschlossen`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} ist ausgefallen`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} lässt gerade keine Spieler herein`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} läuft, ist von hier aus aber nicht erreichbar: wahrscheinlich das Netzwerk oder ein VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `Der Server läuft mit DayZ ${serverVersion}, du hast ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) =>
      `Der Server aktualisiert auf DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE:
      'Der Server hat eine unvollständige Mod-Liste gesendet: Beitreten ist noch nicht möglich',
    CHANGED: 'Die Daten des Servers haben sich geändert. Starte erneut',
    PASSPORT_STALE: 'Der Server aktualisiert seine Mods',
    MODS_MISSING: (mods: string) =>
      `Nicht heruntergeladen: ${mods}. Abonniere sie im Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam lädt herunter: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam hat die neue Version noch nicht geholt: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam meldet die Version nicht: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Version weicht vom Server ab: ${mods}`,
    SERVER_UPDATING: (mods: string) => `Der Server aktualisiert noch ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `Der Server hat die neue Version abgelehnt: ${mods}. Sag den Admins des Servers Bescheid`,
    RUNNING: 'DayZ läuft',
    LAUNCHING: 'DayZ startet…',
    READY: (server: string) => `Bereit zum Spielen: ${server}`,
    LAUNCH_TIMED_OUT:
      'Das Spiel ist nicht gestartet. Steam zeigt vielleicht ein Fenster oder einen Fehler',
    BATTLEYE_FAILED:
      'BattlEye hat das Spiel nicht gestartet. Überprüfe die Dateien oder erlaube es in Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `Das Spiel wurde ${seconds}\u00a0s nach dem Start beendet. Schick die Diagnose an den Support`,
    GAME_CRASHED: 'Das Spiel ist abgestürzt. Schick die Diagnose an den Support',
    GAME_CRASHED_DRIVER: 'Das Spiel ist im Grafiktreiber abgestürzt: Ein Treiberupdate hilft oft',
    GAME_CRASHED_MEMORY:
      'Das Spiel ist abgestürzt: Der Arbeitsspeicher reichte nicht. Andere Programme zu schließen hilft',
    ALREADY_LAUNCHING: 'DayZ startet bereits',
    ANTIVIRUS_BLOCKED:
      'Ein Virenschutz hat das Spiel gestoppt: Er hat die Spieldatei als schädlich eingestuft',
    ACTION_FAILED: (action: string) =>
      `Es ist nicht gelungen, ${action}. Details stehen im Protokoll`,
    BAD_WORKSHOP_ID: 'Ungültige Workshop-ID',
    NEWS_NOT_FOUND: 'Dieser Beitrag ist nicht mehr im Feed',
  },
  jobProblem: {
    unsupported: 'Der Launcher kann die Mods nicht selbst holen. Abonniere sie im Steam Workshop',
    steamUnavailableAuto:
      'Steam antwortet schon länger nicht. Vielleicht fehlt DayZ im Konto, oder starte Steam neu',
    steamUnavailable:
      'Steam hat nicht geantwortet: Es startet noch oder das Konto besitzt DayZ nicht',
    signedOut: 'Steam ist offline: Melde dich an oder schalte den Offlinemodus aus',
    noSpace: 'Nicht genug Speicherplatz für die Mods',
    removed:
      'Ein Mod wurde im Workshop entfernt oder versteckt. Sag den Admins des Servers Bescheid',
    itemFailedAuto: 'Steam hat einen Mod nicht heruntergeladen. Der Launcher versucht es erneut',
    itemFailed: 'Steam hat einen Mod nicht heruntergeladen',
    stalled: 'Die Steam-Downloads stocken. Die Warteschlange ist vielleicht pausiert',
    helperFailedAuto:
      'Der Mod-Download konnte nicht gestartet werden. Der Launcher versucht es erneut',
    helperFailed: 'Der Mod-Download konnte nicht gestartet werden. Details stehen im Protokoll',
  },
  bridgeFailed: 'Der Launcher konnte das nicht ausführen. Versuch es noch einmal',
} satisfies Texts;

export const deHome: HomeOwnTexts = {
  stub: 'Logo-Platzhalter',
  voiceNav: 'Sprachchat',
  min: 'min',
  restarting: 'Steam wird neu gestartet…',
};

export const deHud: HudWords = {
  unknown: 'unbekannt',
  found: 'Operator',
  lost: 'kein Kontakt',
  search: 'Suche',
  meter: 'Erkennung',
  optic: 'Drohnenoptik · 90° · Perimeter KOVRA',
  enh: 'vergrößern',
  nodata: 'keine Daten · Bild nicht entwickelt',
  square: 'Planquadrat',
  guarded: 'bewacht · NWAF',
  m: 'm',
};
