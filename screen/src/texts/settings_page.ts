// The settings screen's words by language: its own copy of the main table's settings section (with
// `later` and a longer still-map hint), the entry animation (`x`), the words it shares with the
// home view (`o`) and the launcher's live features (`live`).

import type { Texts } from './en';
import { perLanguage, type Language } from './languages';
import { HOME_TEXTS, TEXTS } from './tables';

export type EntryModeKey = 'full' | 'short' | 'off';
export type VpnStateKey = 'PAST' | 'NOT_NEEDED' | 'BLOCKED' | 'NO_DIRECT_PATH' | 'DECLINED' | 'FAILED';

// A chooser option: its name and the line under it.
export type ModeTexts = readonly [name: string, line: string];

export interface EntryTexts {
  entry: string;
  entryHint: string;
  entryModes: Readonly<Record<EntryModeKey, ModeTexts>>;
  entryLight: string;
}

// What the screen writes itself about the anti-cheat, the relays and the route past the VPN.
export interface LiveOwnTexts {
  battleye: string;
  battleyeHint: string;
  battleyeMissing: string;
  ruRelayGroup: string;
  ruRelay: string;
  ruRelayHint: string;
  battleyeRelay: string;
  battleyeRelayHint: string;
  // The same on Linux, where the launcher asks for no administrator rights and so cannot do it.
  battleyeRelayHintLinux: string;
  battleyeRelayEnable: string;
  battleyeRelayDisable: string;
  battleyeRelayBusy: string;
  vpnGroup: string;
  vpnBypass: string;
  vpnBypassHint: string;
  vpnBypassHintLinux: string;
  vpnState: Readonly<Record<VpnStateKey, string>>;
  // The last-check row of a build that does not update itself.
  noCheck: string;
}

type Page = Texts['settingsPage'];

export type LiveTexts = LiveOwnTexts &
  Pick<
    Page,
    | 'noUpdater'
    | 'installing'
    | 'checking'
    | 'checkFailed'
    | 'notChecked'
    | 'autoHint'
    | 'never'
    | 'lastFailed'
    | 'installFailed'
    | 'required'
  >;

export interface SharedTexts {
  steamIn: string;
  unset: string;
  later: string;
  restartSteam: string;
  openConfig: string;
}

export interface SettingsPageTexts {
  settingsPage: Page & { later: string };
  x: EntryTexts;
  o: SharedTexts;
  live: LiveTexts;
}

interface Own {
  later: string;
  stillMapHint: string;
  x: EntryTexts;
  live: LiveOwnTexts;
}

function table(language: Language, own: Own): SettingsPageTexts {
  const t = TEXTS[language];
  const p = t.settingsPage;
  return {
    settingsPage: { ...p, later: own.later, stillMapHint: own.stillMapHint },
    x: own.x,
    o: {
      // The sign-in sentences name the home's button, which this one reads as.
      steamIn: HOME_TEXTS[language].steam,
      unset: t.callsign.unset,
      later: t.bar.later,
      restartSteam: t.fix.restartSteam,
      openConfig: t.fix.openConfig,
    },
    live: {
      ...own.live,
      noUpdater: p.noUpdater,
      installing: p.installing,
      checking: p.checking,
      checkFailed: p.checkFailed,
      notChecked: p.notChecked,
      autoHint: p.autoHint,
      never: p.never,
      lastFailed: p.lastFailed,
      installFailed: p.installFailed,
      required: p.required,
    },
  };
}

const en: Own = {
  later: 'Later',
  stillMapHint: 'The map and the camera hold still; screens open without animation.',
  x: {
    entry: 'Entry',
    entryHint: 'How the home screen opens at launch. Applies at the next launch.',
    entryModes: {
      full: ['Full', 'every time'],
      short: ['Short', 'after the first launch'],
      off: ['None', 'straight to home'],
    },
    entryLight: 'A still map has no entry.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Anti-cheat in the DayZ folder',
    battleyeMissing: 'files missing',
    ruRelayGroup: 'RU relay',
    ruRelay: 'Game connection via RU relay',
    ruRelayHint: 'Routes DayZ connection through the Russian relay. No administrator rights needed.',
    battleyeRelay: 'BattlEye updates via RU relay',
    battleyeRelayHint:
      'When your internet provider blocks BattlEye updates, the launcher adds a hosts entry that sends the BattlEye update host through the relay, and Windows will ask for administrator rights.',
    battleyeRelayHintLinux:
      'When your internet provider blocks BattlEye updates, the launcher adds a hosts entry that sends the BattlEye update host through the relay. Only on Windows, which asks for administrator rights.',
    battleyeRelayEnable: 'Enable',
    battleyeRelayDisable: 'Disable',
    battleyeRelayBusy: 'Applying…',
    vpnGroup: 'VPN',
    vpnBypass: 'Game past the VPN',
    vpnBypassHint: 'Connects to the server around the VPN. Windows asks for administrator rights.',
    vpnBypassHintLinux: 'Connects to the server around the VPN. Only on Windows, which asks for administrator rights.',
    vpnState: {
      PAST: 'The game now goes past the VPN',
      NOT_NEEDED: 'The VPN does not affect the game',
      BLOCKED: 'Error: the VPN blocks the bypass. DayZ needs to be added to the VPN’s exclusions',
      NO_DIRECT_PATH: 'Error: no network around the VPN',
      DECLINED: 'Administrator rights were not given',
      FAILED: 'Error, details in the log',
    },
    noCheck: 'not available',
  },
};

const ru: Own = {
  later: 'Позже',
  stillMapHint: 'Карта и камера неподвижны; экраны открываются без анимации.',
  x: {
    entry: 'Заставка',
    entryHint: 'Как открывается главный экран при запуске. Действует со следующего запуска.',
    entryModes: {
      full: ['Полная', 'каждый раз'],
      short: ['Короткая', 'после первого запуска'],
      off: ['Без заставки', 'сразу на главный'],
    },
    entryLight: 'У неподвижной карты нет заставки.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Античит в папке DayZ',
    battleyeMissing: 'нет файлов',
    ruRelayGroup: 'RU-ретранслятор',
    ruRelay: 'Подключение к игре через RU-ретранслятор',
    ruRelayHint:
      'Направляет подключение DayZ через российский ретранслятор. Права администратора не нужны.',
    battleyeRelay: 'Обновления BattlEye через RU-ретранслятор',
    battleyeRelayHint:
      'Если провайдер блокирует обновления BattlEye, лаунчер добавит в hosts запись, которая ведёт сервер обновлений BattlEye через ретранслятор, и Windows запросит права администратора.',
    battleyeRelayHintLinux:
      'Если провайдер блокирует обновления BattlEye, лаунчер добавит в hosts запись, которая ведёт сервер обновлений BattlEye через ретранслятор. Только в Windows, которая запросит права администратора.',
    battleyeRelayEnable: 'Включить',
    battleyeRelayDisable: 'Выключить',
    battleyeRelayBusy: 'Применяется…',
    vpnGroup: 'VPN',
    vpnBypass: 'Игра в обход VPN',
    vpnBypassHint: 'Подключается к серверу в обход VPN. Windows запросит права администратора.',
    vpnBypassHintLinux: 'Подключается к серверу в обход VPN. Только в Windows, которая запросит права администратора.',
    vpnState: {
      PAST: 'Игра идёт в обход VPN',
      NOT_NEEDED: 'VPN не влияет на игру',
      BLOCKED: 'Ошибка: VPN блокирует обход. Добавьте DayZ в исключения VPN',
      NO_DIRECT_PATH: 'Ошибка: нет сети в обход VPN',
      DECLINED: 'Права администратора не выданы',
      FAILED: 'Ошибка, подробности в журнале',
    },
    noCheck: 'недоступна',
  },
};

const uk: Own = {
  later: 'Пізніше',
  stillMapHint: 'Мапа й камера нерухомі; екрани відкриваються без анімації.',
  x: {
    entry: 'Заставка',
    entryHint: 'Як відкривається головний екран під час запуску. Діє з наступного запуску.',
    entryModes: {
      full: ['Повна', 'щоразу'],
      short: ['Коротка', 'після першого запуску'],
      off: ['Без заставки', 'одразу на головний'],
    },
    entryLight: 'Нерухома мапа не має заставки.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Античит у папці DayZ',
    battleyeMissing: 'немає файлів',
    ruRelayGroup: 'RU-ретранслятор',
    ruRelay: 'Підключення до гри через RU-ретранслятор',
    ruRelayHint:
      'Спрямовує підключення DayZ через російський ретранслятор. Права адміністратора не потрібні.',
    battleyeRelay: 'Оновлення BattlEye через RU-ретранслятор',
    battleyeRelayHint:
      'Якщо провайдер блокує оновлення BattlEye, лаунчер додасть у hosts запис, що веде сервер оновлень BattlEye через ретранслятор, і Windows попросить права адміністратора.',
    battleyeRelayHintLinux:
      'Якщо провайдер блокує оновлення BattlEye, лаунчер додасть у hosts запис, що веде сервер оновлень BattlEye через ретранслятор. Лише у Windows, яка попросить права адміністратора.',
    battleyeRelayEnable: 'Увімкнути',
    battleyeRelayDisable: 'Вимкнути',
    battleyeRelayBusy: 'Застосовується…',
    vpnGroup: 'VPN',
    vpnBypass: 'Гра в обхід VPN',
    vpnBypassHint: 'Підключається до сервера в обхід VPN. Windows попросить права адміністратора.',
    vpnBypassHintLinux: 'Підключається до сервера в обхід VPN. Лише у Windows, яка попросить права адміністратора.',
    vpnState: {
      PAST: 'Гра йде в обхід VPN',
      NOT_NEEDED: 'VPN не впливає на гру',
      BLOCKED: 'Помилка: VPN блокує обхід. Додайте DayZ до винятків VPN',
      NO_DIRECT_PATH: 'Помилка: немає мережі в обхід VPN',
      DECLINED: 'Права адміністратора не надано',
      FAILED: 'Помилка, подробиці в журналі',
    },
    noCheck: 'недоступна',
  },
};

const pl: Own = {
  later: 'Później',
  stillMapHint: 'Mapa i kamera stoją w miejscu; ekrany otwierają się bez animacji.',
  x: {
    entry: 'Intro',
    entryHint: 'Jak otwiera się ekran główny przy starcie. Działa od następnego uruchomienia.',
    entryModes: {
      full: ['Pełne', 'za każdym razem'],
      short: ['Krótkie', 'po pierwszym uruchomieniu'],
      off: ['Brak', 'od razu do ekranu głównego'],
    },
    entryLight: 'Nieruchoma mapa nie ma intra.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Anti-cheat w folderze DayZ',
    battleyeMissing: 'brak plików',
    ruRelayGroup: 'Przekaźnik RU',
    ruRelay: 'Połączenie z grą przez przekaźnik RU',
    ruRelayHint:
      'Kieruje połączenie DayZ przez rosyjski przekaźnik. Uprawnienia administratora nie są potrzebne.',
    battleyeRelay: 'Aktualizacje BattlEye przez przekaźnik RU',
    battleyeRelayHint:
      'Gdy dostawca internetu blokuje aktualizacje BattlEye, launcher dodaje wpis w pliku hosts, który kieruje serwer aktualizacji BattlEye przez przekaźnik, a Windows poprosi o uprawnienia administratora.',
    battleyeRelayHintLinux:
      'Gdy dostawca internetu blokuje aktualizacje BattlEye, launcher dodaje wpis w pliku hosts, który kieruje serwer aktualizacji BattlEye przez przekaźnik. Tylko w Windows, który poprosi o uprawnienia administratora.',
    battleyeRelayEnable: 'Włącz',
    battleyeRelayDisable: 'Wyłącz',
    battleyeRelayBusy: 'Stosowanie…',
    vpnGroup: 'VPN',
    vpnBypass: 'Gra z pominięciem VPN',
    vpnBypassHint: 'Łączy z serwerem z pominięciem VPN. Windows poprosi o uprawnienia administratora.',
    vpnBypassHintLinux: 'Łączy z serwerem z pominięciem VPN. Tylko w Windows, który poprosi o uprawnienia administratora.',
    vpnState: {
      PAST: 'Gra omija teraz VPN',
      NOT_NEEDED: 'VPN nie wpływa na grę',
      BLOCKED: 'Błąd: VPN blokuje obejście. Dodaj DayZ do wyjątków VPN',
      NO_DIRECT_PATH: 'Błąd: brak sieci z pominięciem VPN',
      DECLINED: 'Nie przyznano uprawnień administratora',
      FAILED: 'Błąd, szczegóły w dzienniku',
    },
    noCheck: 'niedostępne',
  },
};

const cs: Own = {
  later: 'Později',
  stillMapHint: 'Mapa i kamera zůstávají v klidu; obrazovky se otevírají bez animace.',
  x: {
    entry: 'Úvod',
    entryHint: 'Jak se domovská obrazovka otevře při spuštění. Platí od dalšího spuštění.',
    entryModes: {
      full: ['Plný', 'pokaždé'],
      short: ['Krátký', 'po prvním spuštění'],
      off: ['Žádný', 'rovnou domů'],
    },
    entryLight: 'Nehybná mapa nemá úvod.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Anti-cheat ve složce DayZ',
    battleyeMissing: 'chybí soubory',
    ruRelayGroup: 'Přenosový server RU',
    ruRelay: 'Připojení ke hře přes přenosový server RU',
    ruRelayHint: 'Vede připojení DayZ přes ruský přenosový server. Práva správce nejsou potřeba.',
    battleyeRelay: 'Aktualizace BattlEye přes přenosový server RU',
    battleyeRelayHint:
      'Když poskytovatel internetu blokuje aktualizace BattlEye, launcher přidá do souboru hosts záznam, který vede aktualizační server BattlEye přes přenosový server, a Windows požádá o práva správce.',
    battleyeRelayHintLinux:
      'Když poskytovatel internetu blokuje aktualizace BattlEye, launcher přidá do souboru hosts záznam, který vede aktualizační server BattlEye přes přenosový server. Jen ve Windows, které požádají o práva správce.',
    battleyeRelayEnable: 'Zapnout',
    battleyeRelayDisable: 'Vypnout',
    battleyeRelayBusy: 'Nastavuje se…',
    vpnGroup: 'VPN',
    vpnBypass: 'Hra mimo VPN',
    vpnBypassHint: 'Připojuje se k serveru mimo VPN. Windows požádá o práva správce.',
    vpnBypassHintLinux: 'Připojuje se k serveru mimo VPN. Jen ve Windows, které požádají o práva správce.',
    vpnState: {
      PAST: 'Hra teď jde mimo VPN',
      NOT_NEEDED: 'VPN hru neovlivňuje',
      BLOCKED: 'Chyba: VPN blokuje obejití. DayZ je třeba přidat do výjimek VPN',
      NO_DIRECT_PATH: 'Chyba: žádná síť mimo VPN',
      DECLINED: 'Práva správce nebyla udělena',
      FAILED: 'Chyba, podrobnosti v protokolu',
    },
    noCheck: 'nedostupná',
  },
};

const de: Own = {
  later: 'Später',
  stillMapHint: 'Karte und Kamera stehen still; Bildschirme öffnen sich ohne Animation.',
  x: {
    entry: 'Intro',
    entryHint: 'Wie sich der Startbildschirm beim Start öffnet. Gilt ab dem nächsten Start.',
    entryModes: {
      full: ['Voll', 'jedes Mal'],
      short: ['Kurz', 'nach dem ersten Start'],
      off: ['Keins', 'direkt zur Startseite'],
    },
    entryLight: 'Eine stillstehende Karte hat kein Intro.',
  },
  live: {
    battleye: 'BattlEye',
    battleyeHint: 'Anti-Cheat im DayZ-Ordner',
    battleyeMissing: 'Dateien fehlen',
    ruRelayGroup: 'RU-Relay',
    ruRelay: 'Spielverbindung über RU-Relay',
    ruRelayHint: 'Leitet die DayZ-Verbindung über das russische Relay. Keine Administratorrechte nötig.',
    battleyeRelay: 'BattlEye-Updates über RU-Relay',
    battleyeRelayHint:
      'Wenn dein Internetanbieter BattlEye-Updates blockiert, fügt der Launcher einen hosts-Eintrag hinzu, der den BattlEye-Update-Server über das Relay leitet, und Windows fragt nach Administratorrechten.',
    battleyeRelayHintLinux:
      'Wenn dein Internetanbieter BattlEye-Updates blockiert, fügt der Launcher einen hosts-Eintrag hinzu, der den BattlEye-Update-Server über das Relay leitet. Nur unter Windows, das nach Administratorrechten fragt.',
    battleyeRelayEnable: 'Aktivieren',
    battleyeRelayDisable: 'Deaktivieren',
    battleyeRelayBusy: 'Wird angewendet…',
    vpnGroup: 'VPN',
    vpnBypass: 'Spiel am VPN vorbei',
    vpnBypassHint: 'Verbindet am VPN vorbei mit dem Server. Windows fragt nach Administratorrechten.',
    vpnBypassHintLinux: 'Verbindet am VPN vorbei mit dem Server. Nur unter Windows, das nach Administratorrechten fragt.',
    vpnState: {
      PAST: 'Das Spiel läuft jetzt am VPN vorbei',
      NOT_NEEDED: 'Das VPN betrifft das Spiel nicht',
      BLOCKED:
        'Fehler: Das VPN blockiert die Umgehung. DayZ muss zu den Ausnahmen des VPN hinzugefügt werden',
      NO_DIRECT_PATH: 'Fehler: kein Netz am VPN vorbei',
      DECLINED: 'Administratorrechte wurden nicht erteilt',
      FAILED: 'Fehler, Details im Protokoll',
    },
    noCheck: 'nicht verfügbar',
  },
};

const OWN: Readonly<Record<Language, Own>> = { en, ru, uk, pl, cs, de };

export const SETTINGS_PAGE_TEXTS: Readonly<Record<Language, SettingsPageTexts>> = perLanguage((language) =>
  table(language, OWN[language]),
);
