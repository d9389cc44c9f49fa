// The German words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import type { MessageTexts } from '../en/messages';
import { pluralForm } from '../numbers';
import { mods } from './words';

export const messages = {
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
  signInOpening: 'Der Browser wird zum Anmelden geöffnet…',
  signInByHand: (address: string) =>
    `Falls sich der Browser nicht geöffnet hat, öffne zum Anmelden diese Adresse in deinem Browser: ${address}`,
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `Die Anmeldung wurde nicht innerhalb von ${minutes}\u00a0${pluralForm('de', minutes, { one: 'Minute', other: 'Minuten' })} abgeschlossen, ihre Adresse gilt nicht mehr. Drücke „${button}“, um neu zu beginnen`,
    DENIED: (button: string) => `Die Anmeldung wurde auf der Website abgebrochen. Drücke „${button}“, um neu zu beginnen`,
    FAILED: (button: string) => `Die Anmeldung ist fehlgeschlagen. Drücke „${button}“, um neu zu beginnen`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Details stehen im Protokoll',
    elsewhere: (file: string) => `Details stehen in der Datei ${file}`,
    none: 'Es konnten keine Details gespeichert werden: das Protokoll lässt sich nicht schreiben',
  },
  bridgeFailed: 'Der Launcher konnte das nicht ausführen. Versuch es noch einmal',
} satisfies MessageTexts;
