// The Czech words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import type { MessageTexts } from '../en/messages';
import { pluralForm } from '../numbers';
import { mods } from './words';

export const messages = {
  action: {
    LAUNCH: 'spustit hru',
    START_STEAM: 'spustit Steam',
    RESTART_STEAM: 'restartovat Steam',
    OPEN_WORKSHOP: 'otevřít Workshop',
    OPEN_CONFIG: 'otevřít servers.json',
    OPEN_LOG: 'otevřít protokol',
    VALIDATE_GAME: 'spustit ověření souborů hry',
    OPEN_DOWNLOADS: 'otevřít stahování Steamu',
    DOWNLOAD_MODS: 'požádat Steam o mody',
    CHECK_MOD_FILES: 'zkontrolovat soubory modu',
    REDOWNLOAD_MOD: 'stáhnout mod znovu',
    CHECK_CONNECTION: 'zkontrolovat připojení',
    FIX_AS_ADMIN: 'opravit to s právy správce',
    SAVE_SETTINGS: 'uložit nastavení',
    UPDATE_LAUNCHER: 'aktualizovat launcher',
    CHECK_UPDATE: 'zkontrolovat aktualizace',
    OPEN_NEWS: 'otevřít příspěvek v prohlížeči',
    OPEN_COMMUNITY: 'otevřít Discord',
    SIGN_IN: 'zahájit přihlášení přes Steam',
    SIGN_OUT: 'odhlásit se',
  },
  profileName: {
    EMPTY: 'Přezdívka je prázdná',
    TOO_LONG: 'Přezdívka je delší než 32 znaků',
    BAD_CHARACTER: 'Uvozovky, zpětná lomítka a řídicí znaky nejsou v přezdívce povoleny',
  },
  locale: 'cs-CZ',
  units: {
    gb: 'GB',
    mb: 'MB',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: nelze přečíst (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: chyba v souboru (${detail})`,
    BAD_ID: (id: string) => `ID „${id}“: použijte latinková písmena, číslice, „-“ nebo „_“`,
    DUPLICATE_ID: (id: string) => `ID „${id}“ se opakuje`,
    BAD_HOST: (id: string) => `${id}: neplatný host (port patří do „port“)`,
    BAD_PORT: (id: string) => `${id}: neplatný port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: prázdné, delší než 64 znaků nebo obsahuje uvozovky/řídicí znaky`,
    BAD_KEY: (id: string) => `${id}: nepoužitelný passport_key`,
    NO_SERVERS: 'žádné servery',
  },
  rejected: {
    notFetched: 'Data se nepodařilo načíst ze sítě. Zkontrolujte připojení',
    unreadable: 'Launcher nemůže přečíst vlastní soubory. Diagnostika je v Nastavení',
    newerSchema: 'Data používají novější formát. Aktualizujte launcher',
    catalog: 'Seznam serverů neprošel kontrolou. Dejte vědět podpoře',
    passport: 'Data serveru neprošla kontrolou. Dejte vědět adminům serveru',
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Server „${id}“ nebyl nalezen`,
    STEAM_NOT_FOUND: 'Steam nebyl nalezen',
    DAYZ_NOT_FOUND: 'DayZ není nainstalováno v žádné knihovně Steamu',
    STEAM_NOT_RUNNING: 'Steam neběží',
    STEAM_SIGNED_OUT: 'Steam je offline: přihlaste se nebo vypněte režim offline',
    DAYZ_UPDATE_QUEUED: 'Steam ještě nezačal aktualizaci DayZ',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null ? 'Steam stahuje aktualizaci DayZ' : `Steam stahuje aktualizaci DayZ (${size})`,
    DAYZ_APPLYING: 'Steam instaluje aktualizaci DayZ',
    DAYZ_UPDATE_PAUSED: 'Aktualizace DayZ je ve Steamu pozastavena',
    DAYZ_VALIDATING: 'Steam ověřuje soubory DayZ',
    DAYZ_FILES_BROKEN: 'Některé soubory DayZ jsou poškozené nebo chybí',
    DAYZ_STATE_UNKNOWN: 'Steam neříká, zda je DayZ připraveno',
    BATTLEYE_MISSING: 'Chybí soubory BattlEye: servery vás nepustí',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ spadne: vm.max_map_count = ${have}, potřeba ${need}. Spusťte sudo sysctl -w vm.max_map_count=${need}`,
    LAUNCHER_UPDATE_REQUIRED: 'Tento server potřebuje novější launcher',
    LAUNCHER_UPDATING: 'Launcher se aktualizuje a brzy se restartuje',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Ke hraní je potřeba launcher ${min} nebo novější`,
    SERVER_UNAVAILABLE: (server: string) => `${server} neodpovídá. Možná se restartuje`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} se restartuje` + (time === null ? '' : `. Měl by se otevřít asi v ${time}`),
    SERVER_CLOSED_STARTING: (server: string) => `${server} se načítá a brzy začne pouštět hráče`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `Admini dočasně zavřeli ${server}`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} nefunguje`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} teď nepouští hráče`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} běží, ale odsud neodpovídá: nejspíš síť nebo VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `Server má DayZ ${serverVersion}, vy máte ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) =>
      `Server se aktualizuje na DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE: 'Server poslal neúplný seznam modů: připojení zatím není možné',
    CHANGED: 'Data serveru se změnila. Spusťte znovu',
    PASSPORT_STALE: 'Server aktualizuje své mody',
    MODS_MISSING: (mods: string) =>
      `Nestaženo: ${mods}. Přihlaste se k jejich odběru ve Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam stahuje: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam ještě nestáhl novou verzi: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam nehlásí verzi: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Verze se liší od serveru: ${mods}`,
    SERVER_UPDATING: (mods: string) => `Server stále aktualizuje ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `Server odmítl novou verzi: ${mods}. Dejte vědět adminům serveru`,
    RUNNING: 'DayZ běží',
    LAUNCHING: 'DayZ se spouští…',
    READY: (server: string) => `Připraveno ke hře: ${server}`,
    LAUNCH_TIMED_OUT: 'Hra se nespustila. Steam možná ukazuje okno nebo chybu',
    BATTLEYE_FAILED: 'BattlEye hru nespustil. Ověřte soubory nebo ho povolte ve Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `Hra se zavřela ${seconds}\u00a0s po spuštění. Pošlete diagnostiku podpoře`,
    GAME_CRASHED: 'Hra spadla. Pošlete diagnostiku podpoře',
    GAME_CRASHED_DRIVER: 'Hra spadla v grafickém ovladači: často pomůže ho aktualizovat',
    GAME_CRASHED_MEMORY: 'Hra spadla: došla paměť. Pomůže zavřít jiné programy',
    ALREADY_LAUNCHING: 'DayZ se už spouští',
    ANTIVIRUS_BLOCKED: 'Antivirus zastavil hru: označil soubor hry jako škodlivý',
    ACTION_FAILED: (action: string) => `Nepodařilo se ${action}. Podrobnosti jsou v protokolu`,
    BAD_WORKSHOP_ID: 'Neplatné ID Workshopu',
    NEWS_NOT_FOUND: 'Tento příspěvek už ve zdroji není',
  },
  jobProblem: {
    unsupported:
      'Launcher nemůže mody stáhnout sám. Přihlaste se k jejich odběru ve Steam Workshop',
    steamUnavailableAuto:
      'Steam delší dobu neodpovídá. Účet možná nemá DayZ, nebo Steam restartujte',
    steamUnavailable: 'Steam neodpověděl: ještě se spouští nebo účet nevlastní DayZ',
    signedOut: 'Steam je offline: přihlaste se nebo vypněte režim offline',
    noSpace: 'Na disku není dost místa pro mody',
    removed: 'Mod byl ve Workshopu odstraněn nebo skryt. Dejte vědět adminům serveru',
    itemFailedAuto: 'Steam mod nestáhl. Launcher to zkusí znovu',
    itemFailed: 'Steam mod nestáhl',
    stalled: 'Stahování ve Steamu se zastavilo. Fronta je možná pozastavená',
    helperFailedAuto: 'Stahování modů se nepodařilo spustit. Launcher to zkusí znovu',
    helperFailed: 'Stahování modů se nepodařilo spustit. Podrobnosti jsou v protokolu',
  },
  signInOpening: 'Otevírá se prohlížeč k přihlášení…',
  signInByHand: (address: string) =>
    `Pokud se prohlížeč neotevřel, otevřete pro přihlášení v prohlížeči tuto adresu: ${address}`,
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `Přihlášení nebylo dokončeno do ${minutes}\u00a0${pluralForm('cs', minutes, { one: 'minuty', other: 'minut' })} a jeho adresa už neplatí. Začněte znovu tlačítkem „${button}“`,
    DENIED: (button: string) => `Přihlášení bylo na webu zrušeno. Začněte znovu tlačítkem „${button}“`,
    FAILED: (button: string) => `Přihlášení se nezdařilo. Začněte znovu tlačítkem „${button}“`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Podrobnosti jsou v protokolu',
    elsewhere: (file: string) => `Podrobnosti jsou v souboru ${file}`,
    none: 'Podrobnosti se nepodařilo uložit: do protokolu nelze zapisovat',
  },
  bridgeFailed: 'Launcher to nedokázal. Zkuste to znovu',
} satisfies MessageTexts;
