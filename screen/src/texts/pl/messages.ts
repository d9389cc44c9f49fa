// The Polish words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import type { MessageTexts } from '../en/messages';
import { pluralForm } from '../numbers';
import { mods } from './words';

export const messages = {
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
  signInOpening: 'Otwieranie przeglądarki do logowania…',
  signInByHand: (address: string) =>
    `Jeśli przeglądarka się nie otworzyła, otwórz ten adres w przeglądarce, aby się zalogować: ${address}`,
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `Logowanie nie zostało dokończone w ciągu ${minutes}\u00a0${pluralForm('pl', minutes, { one: 'minuty', other: 'minut' })} i adres już nie działa. Naciśnij „${button}”, aby zacząć od nowa`,
    DENIED: (button: string) => `Logowanie zostało anulowane na stronie. Naciśnij „${button}”, aby zacząć od nowa`,
    FAILED: (button: string) => `Logowanie nie powiodło się. Naciśnij „${button}”, aby zacząć od nowa`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Szczegóły są w dzienniku',
    elsewhere: (file: string) => `Szczegóły są w pliku ${file}`,
    none: 'Nie zachowano szczegółów: dziennika nie można zapisać',
  },
  bridgeFailed: 'Launcher nie mógł tego zrobić. Spróbuj ponownie',
} satisfies MessageTexts;
