// The Polish text table.

import type { HomeOwnTexts, HudWords, Texts } from './en';
import { formatTemperature, ordinal, pluralForm } from './numbers';
import type { Sky, Weather } from './records';
import { titled } from './shape';

const mods = (count: number) =>
  pluralForm('pl', count, { one: 'mod', few: 'mody', many: 'modów', other: 'moda' });

const sky: Record<Sky, string> = {
  CLEAR: 'bezchmurnie',
  CLOUDY: 'pochmurno',
  OVERCAST: 'całkowite zachmurzenie',
  FOG: 'mgła',
  RAIN: 'deszcz',
  SNOW: 'śnieg',
};

export const pl = {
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
  newsPage: {
    title: 'Aktualności',
    allTitle: 'Wszystkie aktualności',
    newN: (count: number) =>
      `${count} ${pluralForm('pl', count, { one: 'nowy', few: 'nowe', many: 'nowych', other: 'nowego' })}`,
    markAll: 'Oznacz wszystkie jako przeczytane',
    allPosts: (count: number) => `Wszystkie wpisy · ${count}`,
    frontPage: 'Strona główna',
    posts: (count: number) =>
      `${count} ${pluralForm('pl', count, { one: 'wpis', few: 'wpisy', many: 'wpisów', other: 'wpisu' })} · od najnowszych`,
    unreadNote: (count: number) => `Nieprzeczytane: ${count}`,
    fromServer: 'Serwer',
    fromDayz: 'DayZ · Steam',
    readOnSite: 'Czytaj na stronie',
    readOnSteam: 'Czytaj w Steam',
    untranslated: 'Jeszcze nie przetłumaczono — tekst jest po angielsku',
    outdated:
      'Nie udało się odświeżyć aktualności — pokazano ostatnią kopię, może być nieaktualna',
    updateForSite:
      'Aktualności serwera używają nowszego formatu: zaktualizuj launcher, aby je zobaczyć',
    updateForSteam: 'Aktualności DayZ używają nowszego formatu: zaktualizuj launcher, aby je zobaczyć',
    siteFailed: 'Aktualności serwera się nie wczytały',
    steamFailed: 'Aktualności DayZ się nie wczytały',
    back: 'Wszystkie aktualności',
    nextIn: 'Dalej w aktualnościach',
    next: (title: string) => `Dalej: ${title}`,
    emptyTitle: 'Na razie brak aktualności',
    emptyBody: 'Gdy serwer lub DayZ coś opublikuje, pojawi się to tutaj.',
    failTitle: 'Aktualności się nie wczytały',
    failBody: 'Źródło aktualności jest nieosiągalne. Wszystko inne działa.',
    retry: 'Spróbuj ponownie',
    loading: 'Wczytywanie aktualności',
  },
  modsPage: {
    title: 'Mody',
    count: (count: number) => `${count} ${mods(count)}`,
    set: (name: string, count: number) => `Zestaw · ${name} · ${count} ${mods(count)}`,
    serverMod: (n: number) => `Mod serwera · ${ordinal('pl', n)}`,
    ready: 'gotowe',
    downloaded: 'pobrano',
    toInstall: 'do instalacji',
    toUpdate: 'do aktualizacji',
    allReady: 'wszystkie mody gotowe',
    readyOf: (ready: number, total: number) => `${ready} z ${total} gotowe`,
    legendInstalled: 'zainstalowano',
    legendDownloaded: 'pobrano',
    legendLeft: 'pozostało',
    totals: (downloadedSize: string, totalSize: string, installed: number, count: number) =>
      `pobrano ${downloadedSize} z ${totalSize} · zainstalowano ${installed} z ${count}`,
    eta: (minutes: number, rate: string) => `~${minutes}\u00a0min przy ${rate}`,
    progress: (percent: number) => `${percent}%`,
    word: {
      READY: 'gotowy',
      MISSING: 'niepobrany',
      DOWNLOADING: 'pobieranie',
      UPDATE_PENDING: 'czeka na Steam',
      SERVER_UPDATING: 'serwer się aktualizuje',
      SERVER_REJECTED: 'serwer odrzucił',
      MISMATCH: 'niezgodny',
      UNKNOWN: 'wersja nieznana',
    },
    installing: 'instalacja',
    queued: 'w kolejce Steam',
    subscribing: 'subskrybowanie',
    failed: 'odrzucony przez Steam',
    noSpace: 'brak miejsca na dysku',
    required: 'wymagany',
    loadOrder: (n: number) => `${ordinal('pl', n)} w kolejności ładowania`,
    order: (n: number, total: number) => `${n} z ${total}`,
    orderLabel: 'Kolejność',
    size: 'Rozmiar',
    updated: 'Zaktualizowano w Workshop',
    close: 'Zamknij',
    emptyServer: 'Serwer nie wymaga modów.',
    emptyUnknown: 'Serwer nie przysłał jeszcze listy modów.',
  },
  settingsPage: {
    title: 'Ustawienia',
    sections: {
      general: titled('Ogólne', 'język, animacja'),
      updates: titled('Aktualizacje', ''),
      profile: titled('Profil', ''),
      game: titled('Gra i system', ''),
      support: titled('Pomoc', 'raport, linki'),
    },
    problems: (count: number) =>
      `${count} ${pluralForm('pl', count, { one: 'problem', few: 'problemy', many: 'problemów', other: 'problemu' })}`,
    changes: (count: number) =>
      `${count} ${pluralForm('pl', count, { one: 'zmiana', few: 'zmiany', many: 'zmian', other: 'zmiany' })}`,
    interfaceLanguage: 'Język interfejsu',
    systemLanguage: 'Jak w systemie',
    motion: 'Animacja',
    stillMap: 'Nieruchoma mapa',
    stillMapHint: 'Mapa i kamera stoją w miejscu.',
    on: 'Wł.',
    off: 'Wył.',
    changed: 'Zmieniono',
    cancel: 'Anuluj',
    apply: 'Zastosuj',
    upToDate: (version: string) => `Launcher ${version} — aktualny`,
    available: (version: string) => `Dostępna jest wersja ${version}`,
    checked: (when: string) => `Sprawdzono ${when}`,
    noUpdater:
      'Ta kompilacja nie aktualizuje się automatycznie. Zainstaluj nową wersję samodzielnie: instalatorem lub przez menedżer pakietów.',
    updateNow: 'Aktualizuj teraz',
    installing: 'Instalowanie aktualizacji. Launcher uruchomi się ponownie',
    checking: 'Sprawdzanie aktualizacji…',
    checkFailed: (version: string) => `Launcher ${version} — nie udało się sprawdzić aktualizacji`,
    howTo: 'Jak aktualizować',
    auto: 'Instaluj aktualizacje automatycznie',
    autoHint:
      'Nowa wersja pobiera się i instaluje, potem launcher uruchamia się ponownie. Gdy gra działa, aktualizacja czeka.',
    autoDownloadMods: 'Aktualizuj mody automatycznie',
    autoDownloadModsHint:
      'Launcher prosi Steam o pobieranie nowych wersji modów serwera. Za pierwszym razem mody instaluje się przyciskiem „Zainstaluj mody”.',
    autoRestartSteam: 'Uruchamiaj ponownie Steam automatycznie',
    autoRestartSteamHint:
      'Steam może potrzebować do 45\u00a0minut, by zauważyć nową wersję moda. Wł.: launcher ostrzeże i uruchomi Steam ponownie. Wył.: zaproponuje „Uruchom ponownie Steam”.',
    lastCheck: 'Ostatnie sprawdzenie',
    never: 'jeszcze nie',
    lastFailed: (when: string | null) =>
      when === null ? 'nieudane' : `nieudane; ostatnie udane ${when}`,
    installFailed:
      'Nie udało się zainstalować aktualizacji. Szczegóły są w dzienniku; możesz spróbować ponownie.',
    checkNow: 'Sprawdź teraz',
    required: (version: string) => `Do gry wymagana jest wersja ${version} lub nowsza.`,
    notChecked: (version: string) => `Launcher ${version} — aktualizacje jeszcze niesprawdzone`,
    versions: 'Wersje',
    version: 'Wersja',
    current: (version: string) => `Launcher ${version}`,
    callsign: 'Pseudonim',
    callsignHint: 'Jak widzą cię inni w grze (-name). Do 32 znaków, bez cudzysłowów.',
    steam: 'Steam',
    steamAccount: 'Konto Steam',
    steamHint: 'Nieobowiązkowe: launcher działa bez logowania.',
    steamVerified: 'Zalogowano przez Steam.',
    steamUnconfirmed:
      'Zalogowano, ale strona jeszcze nie odpowiedziała: konto pochodzi z plików Steam na tym komputerze.',
    steamProblem: {
      DENIED: 'Logowanie anulowane.',
      FAILED: 'Logowanie nie powiodło się. Spróbuj ponownie.',
    },
    signOut: 'Wyloguj się',
    staff: 'Zespół społeczności',
    staffHint: 'Role na wybranym serwerze. Serwer sprawdza każdą akcję w grze.',
    superadmin: 'główny admin',
    staffActions: (count: number) => `dozwolone akcje: ${count}`,
    checks: 'Sprawdzenia',
    steamClient: 'Steam',
    steamClientHint: 'Klient Steam na tym komputerze',
    dayzFolder: 'Folder DayZ',
    dayzFolderHint: 'Znaleziono w bibliotekach Steam',
    gameVersion: 'Wersja gry',
    matches: (version: string) => `Zgodna z serwerem: ${version}`,
    serverVersion: (version: string) => `Serwer: ${version}`,
    mapCount: 'vm.max_map_count',
    mapLow: (have: number, need: number) =>
      `Tylko Linux · teraz ${have}, potrzeba ${need} — DayZ może ulec awarii przy starcie.`,
    mapOk: 'Tylko Linux',
    state: {
      running: 'działa',
      notRunning: 'nie działa',
      found: 'znaleziono',
      notFound: 'nie znaleziono',
      ok: 'w porządku',
      low: 'za mało',
      unknown: 'nieznany',
    },
    launch: 'Uruchamianie',
    supportGroup: 'Pomoc',
    report: 'Diagnostyka',
    reportHint:
      'Co widzi launcher i jego dziennik, bez kluczy i haseł. Wklej to do wiadomości do pomocy.',
    copy: 'Kopiuj',
    copied: 'Skopiowano',
    copyFailed: 'Schowek jest niedostępny: zaznacz tekst poniżej',
    openLog: 'Otwórz dziennik',
    discord: 'Discord',
    discordHint: 'Kanał pomocy serwera na Discordzie.',
    open: 'Otwórz',
  },
  // Phrases after "Nie udało się", so in the genitive a negation asks for.
  action: {
    LAUNCH: 'uruchomić gry',
    START_STEAM: 'uruchomić Steam',
    RESTART_STEAM: 'uruchomić ponownie Steam',
    OPEN_WORKSHOP: 'otworzyć Workshop',
    OPEN_CONFIG: 'otworzyć servers.json',
    OPEN_LOG: 'otworzyć dziennika',
    VALIDATE_GAME: 'rozpocząć weryfikacji plików gry',
    OPEN_DOWNLOADS: 'otworzyć pobierania Steam',
    DOWNLOAD_MODS: 'poprosić Steam o mody',
    CHECK_MOD_FILES: 'sprawdzić plików moda',
    REDOWNLOAD_MOD: 'pobrać moda ponownie',
    CHECK_CONNECTION: 'sprawdzić połączenia',
    FIX_AS_ADMIN: 'naprawić tego z uprawnieniami administratora',
    SAVE_SETTINGS: 'zapisać ustawień',
    UPDATE_LAUNCHER: 'zaktualizować launchera',
    CHECK_UPDATE: 'sprawdzić aktualizacji',
    OPEN_NEWS: 'otworzyć wpisu w przeglądarce',
    OPEN_COMMUNITY: 'otworzyć Discorda',
    SIGN_IN: 'rozpocząć logowania przez Steam',
    SIGN_OUT: 'wylogować się',
  },
  profileName: {
    EMPTY: 'Pseudonim jest pusty',
    TOO_LONG: 'Pseudonim jest dłuższy niż 32 znaki',
    BAD_CHARACTER: 'Cudzysłowy, ukośniki wsteczne i znaki sterujące są w pseudonimie niedozwolone',
  },
  locale: 'pl-PL',
  units: {
    gb: 'GB',
    mb: 'MB',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: nie można odczytać (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: błąd w pliku (${detail})`,
    BAD_ID: (id: string) => `ID „${id}”: używaj liter łacińskich, cyfr, „-” lub „_”`,
    DUPLICATE_ID: (id: string) => `ID „${id}” się powtarza`,
    BAD_HOST: (id: string) => `${id}: nieprawidłowy host (port wpisuje się w „port”)`,
    BAD_PORT: (id: string) => `${id}: nieprawidłowy port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: puste, dłuższe niż 64 znaki lub zawiera cudzysłowy/znaki sterujące`,
    BAD_KEY: (id: string) => `${id}: nieużyteczny passport_key`,
    NO_SERVERS: 'brak serwerów',
  },
  rejected: {
    notFetched: 'Nie udało się pobrać danych z sieci. Sprawdź połączenie',
    unreadable: 'Launcher nie może odczytać własnych plików. Diagnostyka jest w Ustawieniach',
    newerSchema: 'Dane mają nowszy format. Zaktualizuj launcher',
    catalog: 'Lista serwerów nie przeszła weryfikacji. Zgłoś to pomocy',
    passport: 'Dane serwera nie przeszły weryfikacji. Zgłoś to administratorom serwera',
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Nie znaleziono serwera „${id}”`,
    STEAM_NOT_FOUND: 'Nie znaleziono Steam',
    DAYZ_NOT_FOUND: 'DayZ nie jest zainstalowany w żadnej bibliotece Steam',
    STEAM_NOT_RUNNING: 'Steam nie działa',
    STEAM_SIGNED_OUT: 'Steam jest offline: zaloguj się lub wyłącz tryb offline',
    DAYZ_UPDATE_QUEUED: 'Steam jeszcze nie rozpoczął aktualizacji DayZ',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null
        ? 'Steam pobiera aktualizację DayZ'
        : `Steam pobiera aktualizację DayZ (${size})`,
    DAYZ_APPLYING: 'Steam instaluje aktualizację DayZ',
    DAYZ_UPDATE_PAUSED: 'Aktualizacja DayZ jest wstrzymana w Steam',
    DAYZ_VALIDATING: 'Steam weryfikuje pliki DayZ',
    DAYZ_FILES_BROKEN: 'Niektóre pliki DayZ są uszkodzone lub ich brakuje',
    DAYZ_STATE_UNKNOWN: 'Steam nie podaje, czy DayZ jest gotowy',
    BATTLEYE_MISSING: 'Brakuje plików BattlEye: serwery cię nie wpuszczą',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ ulegnie awarii: vm.max_map_count = ${have}, potrzeba ${need}. Uruchom sudo sysctl -w vm.max_map_count=${need}`,
    LAUNCHER_UPDATE_REQUIRED: 'Ten serwer wymaga nowszego launchera',
    LAUNCHER_UPDATING: 'Launcher się aktualizuje i wkrótce uruchomi się ponownie',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Do gry wymagany jest launcher ${min} lub nowszy`,
    SERVER_UNAVAILABLE: (server: string) => `${server} nie odpowiada. Może się restartuje`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} się restartuje` + (time === null ? '' : `. Powinien otworzyć się około ${time}`),
    SERVER_CLOSED_STARTING: (server: string) =>
      `${server} się wczytuje i wkrótce zacznie wpuszczać graczy`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `Administratorzy tymczasowo zamknęli ${server}`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} nie działa`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} nie wpuszcza teraz graczy`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} działa, ale stąd nie odpowiada: prawdopodobnie sieć lub VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `Serwer ma DayZ ${serverVersion}, ty masz ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) =>
      `Serwer aktualizuje się do DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE:
      'Serwer przysłał niepełną listę modów: dołączenie nie jest jeszcze możliwe',
    CHANGED: 'Dane serwera się zmieniły. Uruchom ponownie',
    PASSPORT_STALE: 'Serwer aktualizuje swoje mody',
    MODS_MISSING: (mods: string) => `Niepobrane: ${mods}. Zasubskrybuj je w Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam pobiera: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam jeszcze nie pobrał nowej wersji: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam nie podaje wersji: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Wersja inna niż na serwerze: ${mods}`,
    SERVER_UPDATING: (mods: string) => `Serwer wciąż aktualizuje ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `Serwer odrzucił nową wersję: ${mods}. Zgłoś to administratorom serwera`,
    RUNNING: 'DayZ działa',
    LAUNCHING: 'DayZ się uruchamia…',
    READY: (server: string) => `Gotowe do gry: ${server}`,
    LAUNCH_TIMED_OUT: 'Gra się nie uruchomiła. Steam może pokazywać okno lub błąd',
    BATTLEYE_FAILED: 'BattlEye nie uruchomił gry. Zweryfikuj pliki lub zezwól na niego w Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `Gra zamknęła się ${seconds}\u00a0s po uruchomieniu. Wyślij diagnostykę do pomocy`,
    GAME_CRASHED: 'Gra uległa awarii. Wyślij diagnostykę do pomocy',
    GAME_CRASHED_DRIVER: 'Gra uległa awarii w sterowniku grafiki: często pomaga jego aktualizacja',
    GAME_CRASHED_MEMORY: 'Gra uległa awarii: zabrakło pamięci. Pomaga zamknięcie innych programów',
    ALREADY_LAUNCHING: 'DayZ już się uruchamia',
    ANTIVIRUS_BLOCKED: 'Antywirus zatrzymał grę: oznaczył plik gry jako złośliwy',
    ACTION_FAILED: (action: string) => `Nie udało się ${action}. Szczegóły są w dzienniku`,
    BAD_WORKSHOP_ID: 'Nieprawidłowe ID Workshop',
    NEWS_NOT_FOUND: 'Tego wpisu nie ma już w kanale',
  },
  jobProblem: {
    unsupported: 'Launcher nie może sam pobrać modów. Zasubskrybuj je w Steam Workshop',
    steamUnavailableAuto:
      'Steam od dłuższego czasu nie odpowiada. Konto może nie mieć DayZ albo uruchom Steam ponownie',
    steamUnavailable: 'Steam nie odpowiedział: wciąż się uruchamia albo konto nie ma DayZ',
    signedOut: 'Steam jest offline: zaloguj się lub wyłącz tryb offline',
    noSpace: 'Za mało miejsca na dysku na mody',
    removed: 'Mod został usunięty lub ukryty w Workshop. Zgłoś to administratorom serwera',
    itemFailedAuto: 'Steam nie pobrał moda. Launcher spróbuje ponownie',
    itemFailed: 'Steam nie pobrał moda',
    stalled: 'Pobieranie w Steam utknęło. Kolejka może być wstrzymana',
    helperFailedAuto: 'Nie udało się rozpocząć pobierania modów. Launcher spróbuje ponownie',
    helperFailed: 'Nie udało się rozpocząć pobierania modów. Szczegóły są w dzienniku',
  },
  bridgeFailed: 'Launcher nie mógł tego zrobić. Spróbuj ponownie',
} satisfies Texts;

export const plHome: HomeOwnTexts = {
  stub: 'zaślepka logo',
  voiceNav: 'Głos',
  min: 'min',
  restarting: 'Ponowne uruchamianie Steam…',
};

export const plHud: HudWords = {
  unknown: 'nieznany',
  found: 'operator',
  lost: 'brak kontaktu',
  search: 'szukanie',
  meter: 'wykrywanie',
  optic: 'optyka drona · 90° · perymetr KOVRA',
  enh: 'powiększenie',
  nodata: 'brak danych · klatka niewywołana',
  square: 'kwadrat',
  guarded: 'strzeżone · NWAF',
  m: 'm',
};
