// The Czech words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import type { ViewTexts } from '../en/view';
import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, sky } from './words';

export const view = {
  play: {
    play: 'Hrát',
    booting: 'Kontrola…',
    launching: 'Spouštění…',
    running: 'Ve hře',
    offline: 'Offline',
    installMods: 'Nainstalovat mody',
    updateMods: 'Aktualizovat mody',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Stahování modů' : `Mody · ${percent}\u00a0%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Mody',
    server: 'Server',
  },
  dayz: {
    checking: 'kontrola…',
    none: '—',
    steamNotFound: 'Steam nenalezen',
    steamNotRunning: 'Steam neběží',
    steamLogin: 'přihlaste se do Steamu',
    notInstalled: 'není nainstalováno',
    updating: 'Steam aktualizuje hru',
    battleye: 'chybí BattlEye',
    queued: 'aktualizace čeká ve Steamu',
    paused: 'aktualizace pozastavena',
    validating: 'Steam ověřuje soubory',
    broken: 'soubory poškozeny',
    stateUnknown: 'Steam nehlásí stav',
    versionMismatch: 'verze se liší od serveru',
    setup: 'je potřeba nastavit systém',
    ready: 'připraveno',
    readyUnchecked: 'připraveno · verze neověřena',
    loginUnchecked: 'připraveno · Steam neověřen',
  },
  modsRow: {
    noData: 'žádná data',
    incomplete: 'server poslal neúplný seznam',
    some: (ready: number, total: number) => `${ready} z ${total} připraveno`,
    none: 'nejsou potřeba',
    all: (count: number) => `připraveno · ${count}`,
  },
  serverRow: {
    online: 'odpovídá',
    full: 'plný',
    updating: 'aktualizuje se',
    offline: 'neodpovídá',
    checking: 'kontrola…',
    restarting: 'restartuje se',
    closed: 'zavřený',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Zabezpečení Windows → "Ochrana před viry a hrozbami" → "Historie ochrany".',
    'Najděte záznam pro DayZ_BE.exe nebo DayZ_x64.exe → "Akce" → "Povolit na zařízení" nebo "Obnovit".',
    'Jiný antivirus: totéž v jeho karanténě.',
    'Potom "Ověřit soubory hry" a znovu "Hrát".',
  ],
  fix: {
    howToAllow: 'Jak povolit',
    startSteam: 'Spustit Steam',
    restartSteam: 'Restartovat Steam',
    openMods: 'Otevřít mody',
    openConfig: 'Otevřít servers.json',
    openSteam: 'Otevřít Steam',
    validateGame: 'Ověřit soubory hry',
    openDownloads: 'Otevřít stahování Steamu',
    copyDiagnostics: 'Kopírovat diagnostiku',
    updateLauncher: 'Aktualizovat launcher',
    keepSteam: 'Nerestartovat',
    downloadMods: 'Nainstalovat mody',
    updateMods: 'Aktualizovat mody',
  },
  modsJob: {
    working: 'Steam připravuje stahování modů',
    steamStarting: 'Steam se spouští. Mody se začnou stahovat, jakmile bude připraven',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam stahuje mody: ${downloaded} z ${total} · ` +
      `${pluralForm('cs', count, { one: 'zbývá', few: 'zbývají', many: 'zbývá', other: 'zbývá' })} ${count} ${mods(count)}`,
    waiting: 'Launcher se chystá požádat Steam o mody',
    need: (count: number) => `${count} ${mods(count)} ze Steam Workshop`,
    byButton: 'Launcher tyto mody sám neinstaluje',
    mismatch: 'Verze modu se liší od serveru: launcher ji nechává být',
  },
  steamRestart: {
    warning: 'Launcher brzy restartuje Steam, aby aktualizoval mody',
    warningIn: (seconds: number) =>
      `Launcher restartuje Steam za ${seconds}\u00a0s, aby aktualizoval mody`,
    offer: 'Steam ještě nestáhl novou verzi modu. Restart to urychlí',
    restarting: 'Restartování Steamu kvůli aktualizaci modů',
  },
  changeServer: 'Změnit server',
  callsign: {
    label: 'Přezdívka',
    unset: 'nenastavena',
    edit: 'Změnit přezdívku',
    save: 'Uložit',
    cancel: 'Zrušit',
    hint: 'Vaše jméno ve hře. Nejvýše 32 znaků, bez uvozovek.',
  },
  servers: {
    title: 'Servery',
    selected: 'vybrán',
    select: 'Vybrat',
    offline: 'neodpovídá',
    checking: 'kontrola…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0ms`,
    passport: 'pas',
    empty: 'Seznam serverů je prázdný.',
  },
  mods: {
    title: 'Mody',
    verifyMod: 'Ověřit soubory modu',
    open: 'Otevřít ve Steam Workshop',
    subscribe: 'Odebírat ve Steam Workshop',
    workshopId: 'ID ve Workshopu',
    versionLocal: 'Vaše verze',
    versionServer: 'Verze serveru',
    versionWorkshop: 'Verze ve Workshopu',
    unknown: 'neznámá',
    incompleteHint:
      'Modů je víc, než se vejde do odpovědi serveru. Bez pasu serveru launcher nemůže hru spustit.',
    passportOutdated: 'Pas zatím nebyl ověřen online: server může mít novější.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `V poslední hře (${minutes}\u00a0min) výpadky spojení: ${stalls}` +
      (stalls > 0 ? `, nejdelší ${longest}\u00a0s` : ''),
    lastGameBad: (count: number) => `Pakety zahozené adaptérem: ${count}`,
    lastGameSwitches: (count: number) =>
      `Síť k serveru se během hry změnila (${count}×): tím hra ztrácí spojení se serverem`,
    title: 'Kontrola: co je špatně',
    hint: 'Internet a server, BattlEye, firewall, antivirus, soubory modů, hodiny, místo na disku a paměť. Asi 15\u00a0sekund.',
    run: 'Zkontrolovat',
    running: 'Kontrola…',
    fix: 'Opravit',
    fixHint: 'Windows požádá o svolení',
    fixStopGame: 'Ukončit hru',
    fixSecurity: 'Otevřít Zabezpečení Windows',
    fixDiskCleanup: 'Vyčištění disku',
    fixRestart: 'Projeví se po restartu',
    fixMoved: 'Přesune je do _disabled_by_launcher ve složce hry',
    ok: 'Žádné problémy nenalezeny.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `Server neodpověděl na žádný z ${sent} ` +
          pluralForm('cs', sent, { one: 'dotazu', other: 'dotazů' })
        : `Ping ${ping}\u00a0ms, ztraceno ${lost} z ${sent}`,
    vpnUnknown: 'VPN se v tomto systému zatím nehledají.',
    NO_INTERNET: 'Neodpovídají data launcheru ani Steam: internet zřejmě nefunguje',
    DNS_FAILS: 'Adresy se nepřekládají: DNS nefunguje. Často pomůže restart routeru',
    CDN_UNREACHABLE:
      'Steam odpovídá, data launcheru ne: adresa je v této síti zřejmě zablokovaná (poskytovatel, VPN nebo filtr)',
    STEAM_UNREACHABLE:
      'Data launcheru odpovídají, Steam ne: Steam je v této síti zablokovaný nebo nefunguje',
    SERVER_SILENT:
      'Server běží, ale neodpověděl na žádný dotaz: cesta k němu je zavřená — síť, VPN nebo firewall',
    SERVER_CLOSED: 'Server je teď zavřený, proto neodpovídá na dotazy',
    SERVER_NO_ANSWER: 'Server neodpověděl na žádný dotaz: neběží nebo k němu nevede cesta',
    LOSSY: (lost: number, sent: number) =>
      `Spojení je nestabilní: ztraceno ${lost} z ${sent} ` +
      `${pluralForm('cs', sent, { one: 'odpovědi', other: 'odpovědí' })}. Častou příčinou je Wi-Fi nebo VPN`,
    HIGH_PING: (ms: number) => `Vysoký ping: ${ms}\u00a0ms. Hra může lagovat`,
    JUMPY: (spreadMs: number) => `Ping skáče o ${spreadMs}\u00a0ms: hra se může zasekávat`,
    VPN_ROUTE: (names: string) =>
      `Provoz k serveru jde přes VPN (${names}). Pokud hra vyhazuje nebo laguje, zkuste to bez ní`,
    VPN_UP: (names: string) => `VPN je zapnutá (${names}), ale hra přes ni nejde`,
    VPN_ON: (names: string) =>
      `VPN je zapnutá (${names}). Pokud hra vyhazuje nebo laguje, zkuste to bez ní`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `Hodiny počítače ${fast ? 'jdou napřed' : 'se zpožďují'} o ${minutes}\u00a0min: kvůli tomu selhává přihlášení a zabezpečená spojení`,
    BATTLEYE_MISSING:
      'Služba BattlEye není nainstalovaná. Nainstaluje ji první spuštění hry: odpovězte „Ano“, až Windows požádá o svolení',
    BATTLEYE_DISABLED:
      'Služba BattlEye je ve Windows zakázaná, takže hra se nespustí: nastavte jí typ spouštění zpět na „Ručně“',
    BATTLEYE_BROKEN:
      'Soubor služby BattlEye zmizel. Obnoví ho ověření souborů hry ve Steamu a další spuštění',
    FOREIGN_DLLS: (names: string) =>
      `Soubory navíc ve složce hry (${names}): kvůli nim může BattlEye hru odmítnout`,
    DISK_LOW: (free: string) =>
      `Na disku hry je málo místa: volno ${free}. Aktualizace hry nebo modu se nemusí vejít`,
    MEMORY_LOW: (memory: string) =>
      `${memory} paměti je méně, než DayZ potřebuje (8\u00a0GB): pády jsou pravděpodobné`,
    PAGE_FILE_OFF:
      'Stránkovací soubor Windows je vypnutý: DayZ padá, když dochází paměť. Pomůže vrátit velikost spravovanou systémem',
    DOCUMENTS_IN_CLOUD:
      'Složka Dokumenty je ve službě OneDrive a s ní i profil a nastavení DayZ: synchronizace jim někdy brání v ukládání',
    MOD_DAMAGED: (name: string) => `Soubory modu ${name} jsou poškozené: pomůže ho stáhnout znovu`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender považoval soubory hry za hrozbu a odstranil je (${names}): obnovte je v Historii ochrany a pak ověřte soubory hry`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender brání hře v ukládání souborů (${names}): povolte ji v Řízeném přístupu ke složkám`,
    GAME_STUCK: 'DayZ běží, ale neodpovídá: hra zřejmě zamrzla. Pomůže ji ukončit',
    FIREWALL_BLOCKS: (names: string) =>
      `Brána Windows Firewall blokuje hru (${names}): hra se nemůže spojit se serverem`,
    PROXY_ON:
      'Je zapnutý systémový proxy server: pokud nefunguje, data launcheru a Steam neprojdou',
    HOSTS_OVERRIDE: (names: string) =>
      `Soubor hosts přesměrovává adresy (${names}): kvůli tomu může selhat Steam, BattlEye nebo launcher`,
    LOSS_HOME: 'Odpovědi se ztrácejí od routeru dál: nejspíš domácí síť nebo Wi-Fi',
    LOSS_PROVIDER: (hop: number) =>
      `Odpovědi se ztrácejí od uzlu ${hop} dál, hned za routerem: nejspíš u poskytovatele`,
    LOSS_BEYOND: (hop: number) =>
      `Odpovědi se ztrácejí od uzlu ${hop} dál, za poskytovatelem: nejspíš ne v domácí síti`,
    LOSS_SERVER: 'Odpovědi se ztrácejí až na samotném serveru: na cestě k němu žádné ztráty nejsou',
  },
  modCheck: {
    checking: 'Kontrola souborů…',
    ok: 'Soubory modu jsou na místě.',
    NO_FOLDER: 'Složka modu na disku není',
    NO_ADDONS: 'Ve složce modu není žádný z jeho souborů',
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('cs', count, { one: 'soubor', few: 'soubory', many: 'souboru', other: 'souborů' })} bez podpisu`,
    DAMAGED: (names: string) => `Soubory modu jsou poškozené (${names}): pomůže ho stáhnout znovu`,
    SMALLER: (size: string) => `Chybí ${size} souborů`,
    UNREADABLE: 'Některé soubory nelze přečíst',
    redownload: 'Stáhnout znovu',
    redownloadHint: 'Steam se zavře, stáhne celý mod a znovu se spustí.',
    redownloading: 'Steam se restartuje, aby mod stáhl znovu…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Oznámení',
    settings: 'Nastavení',
    support: 'Podpora',
    language: 'Jazyk',
    minimize: 'Minimalizovat',
    maximize: 'Maximalizovat',
    restore: 'Obnovit z maximalizace',
    exitFullscreen: 'Ukončit režim celé obrazovky (F11)',
    close: 'Zavřít',
    later: 'později',
  },
  head: {
    sections: 'Sekce',
    home: 'Domů',
    news: 'Novinky',
    unread: 'nepřečtené příspěvky',
    mods: 'Mody',
    steamIn: 'Přihlásit se přes Steam',
    steamVerified: 'Účet Steam, přihlášeno',
    played: (hours: number) => `${hours}\u00a0h ve hře`,
    playedMin: (minutes: number) => `${minutes}\u00a0min ve hře`,
    lastIn: (date: string) => `naposledy ${date}`,
  },
  foot: {
    unofficial: 'Neoficiální. Bez vazby na Bohemia Interactive.',
    testServer: 'Testovací server. Možné jsou wipy a restarty.',
  },
  skip: 'Stiskněte libovolnou klávesu pro přeskočení',
  band: {
    online: 'Online',
    ping: 'Ping',
    ms: 'ms',
    noClock: 'server neposlal herní čas',
    silent: 'Neodpovídá',
    phase: {
      dawn: 'svítání',
      day: 'den',
      dusk: 'soumrak',
      night: 'noc',
    },
    sunset: 'Západ slunce za',
    sunrise: 'Východ slunce za',
    world: 'herního času',
    real: 'min reálného času',
    enter: 'Enter',
    diagnose: 'Diagnostika',
    update: 'Aktualizovat',
    queue: 'Zařadit se do fronty',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · vítr ${weather.wind}\u00a0m/s`,
    channel: 'Otevřít kanál',
    queued: (count: number) => `${count} ve frontě`,
    restartAt: (time: string) => `restart v ${time}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'Server se restartuje za méně než minutu'
        : `Server se restartuje za ${minutes} ` +
          pluralForm('cs', minutes, {
            one: 'minutu',
            few: 'minuty',
            many: 'minuty',
            other: 'minut',
          }),
  },
} satisfies ViewTexts;
