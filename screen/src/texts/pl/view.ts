// The Polish words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import type { ViewTexts } from '../en/view';
import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, sky } from './words';

export const view = {
  play: {
    play: 'Graj',
    booting: 'Sprawdzanie…',
    launching: 'Uruchamianie…',
    running: 'W grze',
    offline: 'Offline',
    installMods: 'Zainstaluj mody',
    updateMods: 'Zaktualizuj mody',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Pobieranie modów' : `Mody · ${percent}%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Mody',
    server: 'Serwer',
  },
  dayz: {
    checking: 'sprawdzanie…',
    none: '—',
    steamNotFound: 'nie znaleziono Steam',
    steamNotRunning: 'Steam nie działa',
    steamLogin: 'zaloguj się do Steam',
    notInstalled: 'nie zainstalowano',
    updating: 'Steam aktualizuje grę',
    battleye: 'brak BattlEye',
    queued: 'aktualizacja czeka w Steam',
    paused: 'aktualizacja wstrzymana',
    validating: 'Steam weryfikuje pliki',
    broken: 'pliki uszkodzone',
    stateUnknown: 'Steam nie podaje stanu',
    versionMismatch: 'wersja inna niż na serwerze',
    setup: 'system wymaga konfiguracji',
    ready: 'gotowe',
    readyUnchecked: 'gotowe · wersja niesprawdzona',
    loginUnchecked: 'gotowe · logowanie Steam niesprawdzone',
  },
  modsRow: {
    noData: 'brak danych',
    incomplete: 'serwer przysłał niepełną listę',
    some: (ready: number, total: number) => `${ready} z ${total} gotowe`,
    none: 'niewymagane',
    all: (count: number) => `gotowe · ${count}`,
  },
  serverRow: {
    online: 'odpowiada',
    full: 'pełny',
    updating: 'aktualizuje się',
    offline: 'nie odpowiada',
    checking: 'sprawdzanie…',
    restarting: 'restartuje się',
    closed: 'zamknięty',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Zabezpieczenia Windows → "Ochrona przed wirusami i zagrożeniami" → "Historia ochrony".',
    'Znajdź wpis dotyczący DayZ_BE.exe lub DayZ_x64.exe → "Akcje" → "Zezwalaj na urządzeniu" lub "Przywróć".',
    'Inny antywirus: to samo w jego kwarantannie.',
    'Potem "Zweryfikuj pliki gry" i ponownie "Graj".',
  ],
  fix: {
    howToAllow: 'Jak zezwolić',
    startSteam: 'Uruchom Steam',
    restartSteam: 'Uruchom ponownie Steam',
    openMods: 'Otwórz mody',
    openConfig: 'Otwórz servers.json',
    openSteam: 'Otwórz Steam',
    validateGame: 'Zweryfikuj pliki gry',
    openDownloads: 'Otwórz pobieranie Steam',
    copyDiagnostics: 'Kopiuj diagnostykę',
    updateLauncher: 'Zaktualizuj launcher',
    keepSteam: 'Nie uruchamiaj ponownie',
    downloadMods: 'Zainstaluj mody',
    updateMods: 'Zaktualizuj mody',
  },
  modsJob: {
    working: 'Steam przygotowuje pobieranie modów',
    steamStarting: 'Steam się uruchamia. Mody zaczną się pobierać, gdy będzie gotowy',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam pobiera mody: ${downloaded} z ${total} · ` +
      `${pluralForm('pl', count, { one: 'został', few: 'zostały', many: 'zostało', other: 'zostało' })} ${count} ${mods(count)}`,
    waiting: 'Launcher zaraz poprosi Steam o mody',
    need: (count: number) => `${count} ${mods(count)} ze Steam Workshop`,
    byButton: 'Launcher nie instaluje tych modów sam',
    mismatch: 'Wersja moda różni się od tej na serwerze: launcher jej nie rusza',
  },
  steamRestart: {
    warning: 'Launcher wkrótce uruchomi ponownie Steam, aby zaktualizować mody',
    warningIn: (seconds: number) =>
      `Launcher uruchomi ponownie Steam za ${seconds}\u00a0s, aby zaktualizować mody`,
    offer: 'Steam jeszcze nie pobrał nowej wersji moda. Ponowne uruchomienie to przyspieszy',
    restarting: 'Ponowne uruchamianie Steam w celu aktualizacji modów',
  },
  changeServer: 'Zmień serwer',
  callsign: {
    label: 'Pseudonim',
    unset: 'nie ustawiono',
    edit: 'Zmień pseudonim',
    save: 'Zapisz',
    cancel: 'Anuluj',
    hint: 'Twoja nazwa w grze. Do 32 znaków, bez cudzysłowów.',
  },
  servers: {
    title: 'Serwery',
    selected: 'wybrany',
    select: 'Wybierz',
    offline: 'nie odpowiada',
    checking: 'sprawdzanie…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0ms`,
    passport: 'paszport',
    empty: 'Lista serwerów jest pusta.',
  },
  mods: {
    title: 'Mody',
    verifyMod: 'Zweryfikuj pliki moda',
    open: 'Otwórz w Steam Workshop',
    subscribe: 'Subskrybuj w Steam Workshop',
    workshopId: 'ID w Workshop',
    versionLocal: 'Twoja wersja',
    versionServer: 'Wersja serwera',
    versionWorkshop: 'Wersja w Workshop',
    unknown: 'nieznana',
    incompleteHint:
      'Modów jest więcej, niż mieści się w odpowiedzi serwera. Bez paszportu serwera launcher nie może uruchomić gry.',
    passportOutdated:
      'Paszport nie został jeszcze sprawdzony online: serwer może mieć nowszy.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `W ostatniej grze (${minutes}\u00a0min) przerwy w łączności: ${stalls}` +
      (stalls > 0 ? `, najdłuższa ${longest}\u00a0s` : ''),
    lastGameBad: (count: number) => `Pakiety odrzucone przez kartę sieciową: ${count}`,
    lastGameSwitches: (count: number) =>
      `Sieć do serwera zmieniła się w trakcie gry (${count} ` +
      `${pluralForm('pl', count, { one: 'raz', few: 'razy', many: 'razy', other: 'raza' })}): ` +
      'to odłącza grę od serwera',
    title: 'Sprawdzenie: co jest nie tak',
    hint: 'Internet i serwer, BattlEye, zapora, antywirus, pliki modów, zegar, miejsce na dysku i pamięć. Około 15\u00a0sekund.',
    run: 'Sprawdź',
    running: 'Sprawdzanie…',
    fix: 'Napraw',
    fixHint: 'Windows poprosi o zgodę',
    fixStopGame: 'Zakończ grę',
    fixSecurity: 'Otwórz Zabezpieczenia Windows',
    fixDiskCleanup: 'Oczyszczanie dysku',
    fixRestart: 'Zadziała po ponownym uruchomieniu komputera',
    fixMoved: 'Przenosi je do _disabled_by_launcher w folderze gry',
    ok: 'Nie znaleziono problemów.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `Serwer nie odpowiedział na żadne z ${sent} ` +
          pluralForm('pl', sent, { one: 'zapytania', other: 'zapytań' })
        : `Ping ${ping}\u00a0ms, utracono ${lost} z ${sent}`,
    vpnUnknown: 'Na tym systemie VPN nie są jeszcze wykrywane.',
    NO_INTERNET: 'Nie odpowiadają ani dane launchera, ani Steam: internet chyba nie działa',
    DNS_FAILS:
      'Adresy się nie rozwiązują: DNS nie działa. Często pomaga ponowne uruchomienie routera',
    CDN_UNREACHABLE:
      'Steam odpowiada, dane launchera nie: adres wydaje się zablokowany w tej sieci (dostawca, VPN lub filtr)',
    STEAM_UNREACHABLE:
      'Dane launchera odpowiadają, Steam nie: Steam jest zablokowany w tej sieci albo nie działa',
    SERVER_SILENT:
      'Serwer działa, ale nie odpowiedział na żadne zapytanie: droga do niego jest zamknięta — sieć, VPN lub zapora',
    SERVER_CLOSED: 'Serwer jest teraz zamknięty, więc nie odpowiada na zapytania',
    SERVER_NO_ANSWER:
      'Serwer nie odpowiedział na żadne zapytanie: nie działa albo nie ma do niego drogi',
    LOSSY: (lost: number, sent: number) =>
      `Połączenie jest niestabilne: utracono ${lost} z ${sent} odpowiedzi. Częstą przyczyną jest Wi-Fi lub VPN`,
    HIGH_PING: (ms: number) => `Wysoki ping: ${ms}\u00a0ms. Gra może lagować`,
    JUMPY: (spreadMs: number) => `Ping skacze o ${spreadMs}\u00a0ms: gra może się przycinać`,
    VPN_ROUTE: (names: string) =>
      `Ruch do serwera idzie przez VPN (${names}). Jeśli gra wyrzuca lub laguje, spróbuj bez niego`,
    VPN_UP: (names: string) => `VPN jest włączony (${names}), ale gra nie idzie przez niego`,
    VPN_ON: (names: string) =>
      `VPN jest włączony (${names}). Jeśli gra wyrzuca lub laguje, spróbuj bez niego`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `Zegar komputera ${fast ? 'spieszy się' : 'spóźnia się'} o ${minutes}\u00a0min: przez to logowanie i bezpieczne połączenia nie działają`,
    BATTLEYE_MISSING:
      'Usługa BattlEye nie jest zainstalowana. Pierwsze uruchomienie gry ją zainstaluje: odpowiedz „Tak”, gdy Windows poprosi o zgodę',
    BATTLEYE_DISABLED:
      'Usługa BattlEye jest wyłączona w Windows, więc gra się nie uruchomi: przywróć jej typ uruchomienia „Ręczny”',
    BATTLEYE_BROKEN:
      'Brakuje pliku usługi BattlEye. Przywróci go weryfikacja plików gry w Steam i następne uruchomienie',
    FOREIGN_DLLS: (names: string) =>
      `Dodatkowe pliki w folderze gry (${names}): przez nie BattlEye może odrzucić grę`,
    DISK_LOW: (free: string) =>
      `Mało miejsca na dysku gry: wolne ${free}. Aktualizacja gry lub modów może się nie zmieścić`,
    MEMORY_LOW: (memory: string) =>
      `${memory} pamięci to mniej, niż potrzebuje DayZ (8\u00a0GB): awarie są prawdopodobne`,
    PAGE_FILE_OFF:
      'Plik stronicowania Windows jest wyłączony: DayZ ulega awarii, gdy brakuje pamięci. Pomaga przywrócenie rozmiaru zarządzanego przez system',
    DOCUMENTS_IN_CLOUD:
      'Folder Dokumenty jest w OneDrive, a z nim profil i ustawienia DayZ: synchronizacja czasem nie pozwala ich zapisać',
    MOD_DAMAGED: (name: string) => `Pliki moda ${name} są uszkodzone: pomoże ponowne pobranie`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender uznał pliki gry za zagrożenie i je usunął (${names}): przywróć je w historii ochrony, a potem zweryfikuj pliki gry`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender nie pozwala grze zapisywać plików (${names}): zezwól jej w kontrolowanym dostępie do folderów`,
    GAME_STUCK: 'DayZ działa, ale nie odpowiada: gra chyba się zawiesiła. Pomoże jej zakończenie',
    FIREWALL_BLOCKS: (names: string) =>
      `Zapora Windows blokuje grę (${names}): nie może ona połączyć się z serwerem`,
    PROXY_ON:
      'Włączony jest systemowy serwer proxy: jeśli nie działa, dane launchera i Steam nie przechodzą',
    HOSTS_OVERRIDE: (names: string) =>
      `Plik hosts przekierowuje adresy (${names}): przez to Steam, BattlEye lub launcher mogą nie działać`,
    LOSS_HOME: 'Odpowiedzi giną od routera: prawdopodobnie sieć domowa lub Wi-Fi',
    LOSS_PROVIDER: (hop: number) =>
      `Odpowiedzi giną od węzła ${hop}, zaraz za routerem: prawdopodobnie u dostawcy`,
    LOSS_BEYOND: (hop: number) =>
      `Odpowiedzi giną od węzła ${hop}, za dostawcą: prawdopodobnie nie w sieci domowej`,
    LOSS_SERVER: 'Odpowiedzi giną dopiero na samym serwerze: po drodze do niego nie ma strat',
  },
  modCheck: {
    checking: 'Sprawdzanie plików…',
    ok: 'Pliki moda są na miejscu.',
    NO_FOLDER: 'Folderu moda nie ma na dysku',
    NO_ADDONS: 'W folderze moda nie ma żadnego z jego plików',
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('pl', count, { one: 'plik', few: 'pliki', many: 'plików', other: 'pliku' })} bez podpisu`,
    DAMAGED: (names: string) => `Pliki moda są uszkodzone (${names}): pomoże ponowne pobranie`,
    SMALLER: (size: string) => `Brakuje ${size} plików`,
    UNREADABLE: 'Niektórych plików nie da się odczytać',
    redownload: 'Pobierz ponownie',
    redownloadHint: 'Steam się zamknie, pobierze cały mod i uruchomi się ponownie.',
    redownloading: 'Steam uruchamia się ponownie, aby pobrać mod jeszcze raz…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Powiadomienia',
    settings: 'Ustawienia',
    support: 'Pomoc',
    language: 'Język',
    minimize: 'Minimalizuj',
    maximize: 'Maksymalizuj',
    restore: 'Przywróć w dół',
    exitFullscreen: 'Zamknij tryb pełnoekranowy (F11)',
    close: 'Zamknij',
    later: 'później',
  },
  head: {
    sections: 'Sekcje',
    home: 'Start',
    news: 'Aktualności',
    unread: 'nieprzeczytane wpisy',
    mods: 'Mody',
    steamIn: 'Zaloguj się przez Steam',
    steamVerified: 'Konto Steam, zalogowano',
    played: (hours: number) => `${hours}\u00a0h w grze`,
    playedMin: (minutes: number) => `${minutes}\u00a0min w grze`,
    lastIn: (date: string) => `ostatnio ${date}`,
  },
  foot: {
    unofficial: 'Nieoficjalny. Niepowiązany z Bohemia Interactive.',
    testServer: 'Serwer testowy. Możliwe czyszczenia i restarty.',
  },
  skip: 'Naciśnij dowolny klawisz, aby pominąć',
  band: {
    online: 'Online',
    ping: 'Ping',
    ms: 'ms',
    noClock: 'serwer nie przysłał czasu gry',
    silent: 'Nie odpowiada',
    phase: {
      dawn: 'świt',
      day: 'dzień',
      dusk: 'zmierzch',
      night: 'noc',
    },
    sunset: 'Zachód za',
    sunrise: 'Wschód za',
    world: 'w grze',
    real: 'min w rzeczywistości',
    enter: 'Enter',
    diagnose: 'Diagnostyka',
    update: 'Aktualizuj',
    queue: 'Dołącz do kolejki',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · wiatr ${weather.wind}\u00a0m/s`,
    channel: 'Otwórz kanał',
    queued: (count: number) => `${count} w kolejce`,
    restartAt: (time: string) => `restart o ${time}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'Serwer uruchomi się ponownie za mniej niż minutę'
        : `Serwer uruchomi się ponownie za ${minutes} ` +
          pluralForm('pl', minutes, {
            one: 'minutę',
            few: 'minuty',
            many: 'minut',
            other: 'minuty',
          }),
  },
} satisfies ViewTexts;
