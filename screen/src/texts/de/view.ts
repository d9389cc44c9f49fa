// The German words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import type { ViewTexts } from '../en/view';
import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, sky } from './words';

export const view = {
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
    unread: 'ungelesene Beiträge',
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
} satisfies ViewTexts;
