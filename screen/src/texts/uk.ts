// The Ukrainian text table.

import type { HomeOwnTexts, HudWords, Texts } from './en';
import { formatTemperature, ordinal, pluralForm } from './numbers';
import type { Sky, Weather } from './records';
import { titled } from './shape';

const mods = (count: number) =>
  pluralForm('uk', count, { one: 'мод', few: 'моди', many: 'модів', other: 'мода' });

// "об одинадцятій", but "о дванадцятій": the preposition follows the hour's first sound.
const at = (time: string) => `${time.startsWith('11') ? 'об' : 'о'} ${time}`;

const sky: Record<Sky, string> = {
  CLEAR: 'ясно',
  CLOUDY: 'хмарно',
  OVERCAST: 'похмуро',
  FOG: 'туман',
  RAIN: 'дощ',
  SNOW: 'сніг',
};

export const uk = {
  play: {
    play: 'Грати',
    booting: 'Перевірка…',
    launching: 'Запуск…',
    running: 'У грі',
    offline: 'Не в мережі',
    installMods: 'Встановити моди',
    updateMods: 'Оновити моди',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Завантаження модів' : `Моди · ${percent}\u00a0%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Моди',
    server: 'Сервер',
  },
  dayz: {
    checking: 'перевірка…',
    none: '—',
    steamNotFound: 'Steam не знайдено',
    steamNotRunning: 'Steam не запущено',
    steamLogin: 'увійдіть у Steam',
    notInstalled: 'не встановлено',
    updating: 'Steam оновлює гру',
    battleye: 'немає BattlEye',
    queued: 'оновлення чекає в Steam',
    paused: 'оновлення призупинено',
    validating: 'Steam перевіряє файли',
    broken: 'файли пошкоджено',
    stateUnknown: 'Steam не повідомляє стан',
    versionMismatch: 'версія не така, як на сервері',
    setup: 'систему треба налаштувати',
    ready: 'готово',
    readyUnchecked: 'готово · версію не перевірено',
    loginUnchecked: 'готово · Steam-вхід не перевірено',
  },
  modsRow: {
    noData: 'немає даних',
    incomplete: 'сервер надіслав неповний список',
    some: (ready: number, total: number) => `${ready} з ${total} готово`,
    none: 'не потрібні',
    all: (count: number) => `готово · ${count}`,
  },
  serverRow: {
    online: 'відповідає',
    full: 'заповнений',
    updating: 'оновлюється',
    offline: 'не відповідає',
    checking: 'перевірка…',
    restarting: 'перезапускається',
    closed: 'закритий',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Безпека Windows → "Захист від вірусів і загроз" → "Журнал захисту".',
    'Знайдіть запис про DayZ_BE.exe або DayZ_x64.exe → "Дії" → "Дозволити на пристрої" або "Відновити".',
    'Інший антивірус: те саме в його карантині.',
    'Потім "Перевірити файли гри" і знову "Грати".',
  ],
  fix: {
    howToAllow: 'Як дозволити',
    startSteam: 'Запустити Steam',
    restartSteam: 'Перезапустити Steam',
    openMods: 'Відкрити моди',
    openConfig: 'Відкрити servers.json',
    openSteam: 'Відкрити Steam',
    validateGame: 'Перевірити файли гри',
    openDownloads: 'Відкрити завантаження Steam',
    copyDiagnostics: 'Копіювати діагностику',
    updateLauncher: 'Оновити лаунчер',
    keepSteam: 'Не перезапускати',
    downloadMods: 'Встановити моди',
    updateMods: 'Оновити моди',
  },
  modsJob: {
    working: 'Steam готує завантаження модів',
    steamStarting: 'Steam запускається. Моди почнуть завантажуватися, щойно він буде готовий',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam завантажує моди: ${downloaded} з ${total} · ` +
      `${pluralForm('uk', count, { one: 'залишився', other: 'залишилося' })} ${count} ${mods(count)}`,
    waiting: 'Лаунчер ось-ось попросить у Steam моди',
    need: (count: number) => `${count} ${mods(count)} зі Steam Workshop`,
    byButton: 'Лаунчер не встановлює ці моди сам',
    mismatch: 'Версія мода відрізняється від серверної: лаунчер її не чіпає',
  },
  steamRestart: {
    warning: 'Лаунчер незабаром перезапустить Steam, щоб оновити моди',
    warningIn: (seconds: number) =>
      `Лаунчер перезапустить Steam через ${seconds}\u00a0с, щоб оновити моди`,
    offer: 'Steam ще не отримав нову версію мода. Перезапуск це пришвидшить',
    restarting: 'Перезапуск Steam для оновлення модів',
  },
  changeServer: 'Змінити сервер',
  callsign: {
    label: 'Позивний',
    unset: 'не задано',
    edit: 'Змінити позивний',
    save: 'Зберегти',
    cancel: 'Скасувати',
    hint: 'Ваше ім’я в грі. До 32 символів, без лапок.',
  },
  servers: {
    title: 'Сервери',
    selected: 'вибрано',
    select: 'Вибрати',
    offline: 'не відповідає',
    checking: 'перевірка…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0мс`,
    passport: 'паспорт',
    empty: 'Список серверів порожній.',
  },
  mods: {
    title: 'Моди',
    verifyMod: 'Перевірити файли мода',
    open: 'Відкрити в Steam Workshop',
    subscribe: 'Підписатися в Steam Workshop',
    workshopId: 'ID у Workshop',
    versionLocal: 'Ваша версія',
    versionServer: 'Версія сервера',
    versionWorkshop: 'Версія у Workshop',
    unknown: 'невідомо',
    incompleteHint:
      'Модів більше, ніж вміщується у відповідь сервера. Без паспорта сервера лаунчер не може запустити гру.',
    passportOutdated: 'Паспорт ще не перевірено через мережу: сервер може мати новіший.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `У минулій грі (${minutes}\u00a0хв) обривів зв’язку: ${stalls}` +
      (stalls > 0 ? `, найдовший ${longest}\u00a0с` : ''),
    lastGameBad: (count: number) => `Пакетів відкинуто адаптером: ${count}`,
    lastGameSwitches: (count: number) =>
      `Мережа до сервера змінювалася під час гри (${count} ` +
      `${pluralForm('uk', count, { one: 'раз', few: 'рази', many: 'разів', other: 'раза' })}): ` +
      'через це гра від’єднується від сервера',
    title: 'Перевірка: що не так',
    hint: 'Інтернет і сервер, BattlEye, брандмауер, антивірус, файли модів, годинник, місце на диску і пам’ять. Близько 15\u00a0секунд.',
    run: 'Перевірити',
    running: 'Перевірка…',
    fix: 'Виправити',
    fixHint: 'Windows попросить дозвіл',
    fixStopGame: 'Завершити гру',
    fixSecurity: 'Відкрити «Безпека Windows»',
    fixDiskCleanup: 'Очищення диска',
    fixRestart: 'Набуде чинності після перезавантаження',
    fixMoved: 'Переносить їх у _disabled_by_launcher у папці гри',
    ok: 'Проблем не знайдено.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `Сервер не відповів на жоден із ${sent} ` +
          pluralForm('uk', sent, { one: 'запиту', other: 'запитів' })
        : `Пінг ${ping}\u00a0мс, втрачено ${lost} з ${sent}`,
    vpnUnknown: 'VPN у цій системі поки не шукаються.',
    NO_INTERNET: 'Не відповідають ні дані лаунчера, ні Steam: схоже, інтернету немає',
    DNS_FAILS: 'Адреси не розпізнаються: DNS не працює. Часто допомагає перезавантаження роутера',
    CDN_UNREACHABLE:
      'Steam відповідає, а дані лаунчера — ні: схоже, адресу закрито в цій мережі (провайдер, VPN або фільтр)',
    STEAM_UNREACHABLE:
      'Дані лаунчера відповідають, а Steam — ні: Steam закрито в цій мережі або він не працює',
    SERVER_SILENT:
      'Сервер працює, але не відповів на жоден запит: шлях до нього закрито — мережа, VPN або брандмауер',
    SERVER_CLOSED: 'Сервер зараз закритий, тому не відповідає на запити',
    SERVER_NO_ANSWER: 'Сервер не відповів на жоден запит: він не працює або до нього немає шляху',
    LOSSY: (lost: number, sent: number) =>
      `З’єднання нестабільне: втрачено ${lost} з ${sent} ` +
      `${pluralForm('uk', sent, { one: 'відповіді', other: 'відповідей' })}. Часта причина — Wi-Fi або VPN`,
    HIGH_PING: (ms: number) => `Високий пінг: ${ms}\u00a0мс. Гра може лагати`,
    JUMPY: (spreadMs: number) => `Пінг стрибає на ${spreadMs}\u00a0мс: гра може підгальмовувати`,
    VPN_ROUTE: (names: string) =>
      `Трафік до сервера йде через VPN (${names}). Якщо гру викидає або вона лагає, спробуйте без нього`,
    VPN_UP: (names: string) => `VPN увімкнено (${names}), але гра йде не через нього`,
    VPN_ON: (names: string) =>
      `VPN увімкнено (${names}). Якщо гру викидає або вона лагає, спробуйте без нього`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `Годинник комп’ютера ${fast ? 'поспішає' : 'відстає'} на ${minutes}\u00a0хв: через це не працюють вхід і захищені з’єднання`,
    BATTLEYE_MISSING:
      'Службу BattlEye не встановлено. Перший запуск гри встановить її: відповідайте «Так», коли Windows попросить дозвіл',
    BATTLEYE_DISABLED:
      'Службу BattlEye вимкнено у Windows, тому гра не запуститься: поверніть їй тип запуску «Вручну»',
    BATTLEYE_BROKEN:
      'Файл служби BattlEye зник. Його відновлять перевірка файлів гри в Steam і наступний запуск',
    FOREIGN_DLLS: (names: string) =>
      `Зайві файли в папці гри (${names}): через них BattlEye може не пустити гру`,
    DISK_LOW: (free: string) =>
      `Мало місця на диску гри: вільно ${free}. Оновлення гри або модів може не вміститися`,
    MEMORY_LOW: (memory: string) =>
      `${memory} пам’яті — менше, ніж потрібно DayZ (8\u00a0ГБ): імовірні вильоти`,
    PAGE_FILE_OFF:
      'Файл підкачки Windows вимкнено: DayZ вилітає, коли бракує пам’яті. Допомагає повернути розмір за вибором системи',
    DOCUMENTS_IN_CLOUD:
      'Папка «Документи» в OneDrive, а з нею профіль і налаштування DayZ: синхронізація іноді заважає їх зберігати',
    MOD_DAMAGED: (name: string) => `Файли мода ${name} пошкоджено: допоможе повторне завантаження`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender прийняв файли гри за загрозу й видалив їх (${names}): відновіть їх у журналі захисту, потім перевірте файли гри`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender не дає грі зберігати файли (${names}): дозвольте її в контрольованому доступі до папок`,
    GAME_STUCK: 'DayZ запущено, але вона не відповідає: схоже, гра зависла. Допоможе її завершення',
    FIREWALL_BLOCKS: (names: string) =>
      `Брандмауер Windows блокує гру (${names}): вона не може зв’язатися із сервером`,
    PROXY_ON: 'Увімкнено системний проксі: якщо він не працює, дані лаунчера і Steam не проходять',
    HOSTS_OVERRIDE: (names: string) =>
      `Файл hosts перенаправляє адреси (${names}): через це можуть не працювати Steam, BattlEye або лаунчер`,
    LOSS_HOME: 'Відповіді губляться, починаючи з роутера: найімовірніше, домашня мережа або Wi-Fi',
    LOSS_PROVIDER: (hop: number) =>
      `Відповіді губляться, починаючи з вузла ${hop}, одразу за роутером: найімовірніше, у провайдера`,
    LOSS_BEYOND: (hop: number) =>
      `Відповіді губляться, починаючи з вузла ${hop}, далі за провайдером: найімовірніше, не в домашній мережі`,
    LOSS_SERVER: 'Відповіді губляться лише на самому сервері: на шляху до нього втрат немає',
  },
  modCheck: {
    checking: 'Перевірка файлів…',
    ok: 'Файли мода на місці.',
    NO_FOLDER: 'Папки мода немає на диску',
    NO_ADDONS: 'У папці мода немає жодного його файлу',
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('uk', count, { one: 'файл', few: 'файли', many: 'файлів', other: 'файлу' })} без підпису`,
    DAMAGED: (names: string) => `Файли мода пошкоджено (${names}): допоможе повторне завантаження`,
    SMALLER: (size: string) => `Бракує ${size} файлів`,
    UNREADABLE: 'Деякі файли не читаються',
    redownload: 'Завантажити знову',
    redownloadHint: 'Steam закриється, завантажить мод повністю і запуститься знову.',
    redownloading: 'Steam перезапускається, щоб знову завантажити мод…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Сповіщення',
    settings: 'Налаштування',
    support: 'Підтримка',
    language: 'Мова',
    minimize: 'Згорнути',
    maximize: 'Розгорнути',
    restore: 'Відновити',
    exitFullscreen: 'Вийти з повноекранного режиму (F11)',
    close: 'Закрити',
    later: 'пізніше',
  },
  head: {
    sections: 'Розділи',
    home: 'Головна',
    news: 'Новини',
    mods: 'Моди',
    steamIn: 'Увійти через Steam',
    steamVerified: 'Обліковий запис Steam, вхід виконано',
    played: (hours: number) => `${hours}\u00a0год у грі`,
    playedMin: (minutes: number) => `${minutes}\u00a0хв у грі`,
    lastIn: (date: string) => `востаннє ${date}`,
  },
  foot: {
    unofficial: 'Неофіційний. Не пов’язаний з Bohemia Interactive.',
    testServer: 'Тестовий сервер. Можливі вайпи та перезапуски.',
  },
  skip: 'Натисніть будь-яку клавішу, щоб пропустити',
  band: {
    online: 'Онлайн',
    ping: 'Пінг',
    ms: 'мс',
    noClock: 'сервер не надіслав ігровий час',
    silent: 'Не відповідає',
    phase: {
      dawn: 'світанок',
      day: 'день',
      dusk: 'сутінки',
      night: 'ніч',
    },
    sunset: 'Захід сонця через',
    sunrise: 'Схід сонця через',
    world: 'ігрових',
    real: 'хв реальних',
    enter: 'Enter',
    diagnose: 'Діагностика',
    update: 'Оновити',
    queue: 'Стати в чергу',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · вітер ${weather.wind}\u00a0м/с`,
    channel: 'Відкрити канал',
    queued: (count: number) => `${count} у черзі`,
    restartAt: (time: string) => `перезапуск ${at(time)}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'Сервер перезапуститься менш ніж за хвилину'
        : `Сервер перезапуститься через ${minutes} ` +
          pluralForm('uk', minutes, {
            one: 'хвилину',
            few: 'хвилини',
            many: 'хвилин',
            other: 'хвилини',
          }),
  },
  newsPage: {
    title: 'Новини',
    allTitle: 'Усі новини',
    newN: (count: number) =>
      `${count} ${pluralForm('uk', count, { one: 'нова', few: 'нові', many: 'нових', other: 'нової' })}`,
    markAll: 'Позначити всі як прочитані',
    allPosts: (count: number) => `Усі публікації · ${count}`,
    frontPage: 'Перша шпальта',
    posts: (count: number) =>
      `${count} ${pluralForm('uk', count, { one: 'публікація', few: 'публікації', many: 'публікацій', other: 'публікації' })} · спочатку нові`,
    unreadNote: (count: number) => `Не прочитано: ${count}`,
    fromServer: 'Сервер',
    fromDayz: 'DayZ · Steam',
    readOnSite: 'Читати на сайті',
    readOnSteam: 'Читати в Steam',
    untranslated: 'Ще не перекладено — текст англійською',
    outdated: 'Не вдалося оновити новини — показано останню копію, вона може бути застарілою',
    updateForSite: 'Новини сервера в новішому форматі: оновіть лаунчер, щоб їх побачити',
    updateForSteam: 'Новини DayZ у новішому форматі: оновіть лаунчер, щоб їх побачити',
    siteFailed: 'Новини сервера не завантажилися',
    steamFailed: 'Новини DayZ не завантажилися',
    back: 'Усі новини',
    nextIn: 'Далі в новинах',
    next: (title: string) => `Далі: ${title}`,
    emptyTitle: 'Новин поки немає',
    emptyBody: 'Коли сервер або DayZ щось опублікують, це з’явиться тут.',
    failTitle: 'Новини не завантажилися',
    failBody: 'Джерело новин недоступне. Усе інше працює.',
    retry: 'Повторити',
    loading: 'Завантаження новин',
  },
  modsPage: {
    title: 'Моди',
    count: (count: number) => `${count} ${mods(count)}`,
    set: (name: string, count: number) => `Набір · ${name} · ${count} ${mods(count)}`,
    serverMod: (n: number) => `Мод сервера · ${ordinal('uk', n)}`,
    ready: 'готово',
    downloaded: 'завантажено',
    toInstall: 'до встановлення',
    toUpdate: 'до оновлення',
    allReady: 'усі моди готові',
    readyOf: (ready: number, total: number) => `${ready} з ${total} готово`,
    legendInstalled: 'встановлено',
    legendDownloaded: 'завантажено',
    legendLeft: 'залишилося',
    totals: (downloadedSize: string, totalSize: string, installed: number, count: number) =>
      `${downloadedSize} з ${totalSize} завантажено · ${installed} з ${count} встановлено`,
    eta: (minutes: number, rate: string) => `~${minutes}\u00a0хв зі швидкістю ${rate}`,
    progress: (percent: number) => `${percent}\u00a0%`,
    word: {
      READY: 'готовий',
      MISSING: 'не завантажено',
      DOWNLOADING: 'завантажується',
      UPDATE_PENDING: 'чекає на Steam',
      SERVER_UPDATING: 'сервер оновлюється',
      SERVER_REJECTED: 'сервер відхилив',
      MISMATCH: 'не збігається',
      UNKNOWN: 'версія невідома',
    },
    installing: 'встановлюється',
    queued: 'у черзі Steam',
    subscribing: 'підписка',
    failed: 'Steam відмовив',
    noSpace: 'немає місця на диску',
    required: 'обов’язковий',
    loadOrder: (n: number) => `${ordinal('uk', n)} у порядку завантаження`,
    order: (n: number, total: number) => `${n} з ${total}`,
    orderLabel: 'Порядок',
    size: 'Розмір',
    updated: 'Оновлено у Workshop',
    close: 'Закрити',
    emptyServer: 'Серверу не потрібні моди.',
    emptyUnknown: 'Сервер ще не надіслав список модів.',
  },
  settingsPage: {
    title: 'Налаштування',
    sections: {
      general: titled('Загальні', 'мова, анімація'),
      updates: titled('Оновлення', ''),
      profile: titled('Профіль', ''),
      game: titled('Гра і система', ''),
      support: titled('Підтримка', 'звіт, посилання'),
    },
    problems: (count: number) =>
      `${count} ${pluralForm('uk', count, { one: 'проблема', few: 'проблеми', many: 'проблем', other: 'проблеми' })}`,
    changes: (count: number) =>
      `${count} ${pluralForm('uk', count, { one: 'зміна', few: 'зміни', many: 'змін', other: 'зміни' })}`,
    interfaceLanguage: 'Мова інтерфейсу',
    systemLanguage: 'Як у системі',
    motion: 'Анімація',
    stillMap: 'Нерухома мапа',
    stillMapHint: 'Мапа і камера нерухомі.',
    on: 'Увімк.',
    off: 'Вимк.',
    changed: 'Змінено',
    cancel: 'Скасувати',
    apply: 'Застосувати',
    upToDate: (version: string) => `Лаунчер ${version} — остання версія`,
    available: (version: string) => `Доступна версія ${version}`,
    checked: (when: string) => `Перевірено ${when}`,
    noUpdater:
      'Ця збірка не оновлюється автоматично. Встановіть нову версію самі: інсталятором або через менеджер пакетів.',
    updateNow: 'Оновити зараз',
    installing: 'Встановлюється оновлення. Лаунчер перезапуститься',
    checking: 'Перевірка оновлень…',
    checkFailed: (version: string) => `Лаунчер ${version} — не вдалося перевірити оновлення`,
    howTo: 'Як оновлювати',
    auto: 'Встановлювати оновлення автоматично',
    autoHint:
      'Нова версія завантажується і встановлюється, потім лаунчер перезапускається. Поки триває гра, оновлення чекає.',
    autoDownloadMods: 'Оновлювати моди автоматично',
    autoDownloadModsHint:
      'Лаунчер просить Steam завантажувати нові версії модів сервера. Першого разу моди встановлюються кнопкою «Встановити моди».',
    autoRestartSteam: 'Перезапускати Steam автоматично',
    autoRestartSteamHint:
      'Steam може помічати нову версію мода до 45\u00a0хвилин. Увімк.: лаунчер попередить і перезапустить Steam. Вимк.: він запропонує «Перезапустити Steam».',
    lastCheck: 'Остання перевірка',
    never: 'ще не було',
    lastFailed: (when: string | null) =>
      when === null ? 'помилка' : `помилка; остання успішна ${when}`,
    installFailed:
      'Не вдалося встановити оновлення. Подробиці в журналі; можна спробувати знову.',
    checkNow: 'Перевірити зараз',
    required: (version: string) => `Для гри потрібна версія ${version} або новіша.`,
    notChecked: (version: string) => `Лаунчер ${version} — оновлення ще не перевірялися`,
    versions: 'Версії',
    version: 'Версія',
    current: (version: string) => `Лаунчер ${version}`,
    callsign: 'Позивний',
    callsignHint: 'Як вас бачать інші в грі (-name). До 32 символів, без лапок.',
    steam: 'Steam',
    steamAccount: 'Обліковий запис Steam',
    steamHint: 'Необов’язково: лаунчер працює і без входу.',
    steamVerified: 'Вхід виконано через Steam.',
    steamUnconfirmed:
      'Вхід виконано, але сайт ще не відповів: обліковий запис узято з файлів Steam на цьому комп’ютері.',
    steamProblem: {
      DENIED: 'Вхід скасовано.',
      FAILED: 'Не вдалося увійти. Спробуйте ще раз.',
    },
    signOut: 'Вийти',
    staff: 'Команда спільноти',
    staffHint: 'Ролі на вибраному сервері. Сервер перевіряє кожну дію в грі.',
    superadmin: 'головний адмін',
    staffActions: (count: number) => `дозволено дій: ${count}`,
    checks: 'Перевірки',
    steamClient: 'Steam',
    steamClientHint: 'Клієнт Steam на цьому комп’ютері',
    dayzFolder: 'Папка DayZ',
    dayzFolderHint: 'Знайдено в бібліотеках Steam',
    gameVersion: 'Версія гри',
    matches: (version: string) => `Збігається із сервером: ${version}`,
    serverVersion: (version: string) => `Сервер: ${version}`,
    mapCount: 'vm.max_map_count',
    mapLow: (have: number, need: number) =>
      `Лише Linux · зараз ${have}, потрібно ${need} — DayZ може вилетіти під час запуску.`,
    mapOk: 'Лише Linux',
    state: {
      running: 'запущено',
      notRunning: 'не запущено',
      found: 'знайдено',
      notFound: 'не знайдено',
      ok: 'гаразд',
      low: 'замало',
      unknown: 'невідомо',
    },
    launch: 'Запуск',
    supportGroup: 'Підтримка',
    report: 'Діагностика',
    reportHint:
      'Що бачить лаунчер і його журнал, без ключів і паролів. Вставте це в повідомлення підтримці.',
    copy: 'Копіювати',
    copied: 'Скопійовано',
    copyFailed: 'Буфер обміну недоступний: виділіть текст нижче',
    openLog: 'Відкрити журнал',
    discord: 'Discord',
    discordHint: 'Канал підтримки сервера в Discord.',
    open: 'Відкрити',
  },
  action: {
    LAUNCH: 'запустити гру',
    START_STEAM: 'запустити Steam',
    RESTART_STEAM: 'перезапустити Steam',
    OPEN_WORKSHOP: 'відкрити Workshop',
    OPEN_CONFIG: 'відкрити servers.json',
    OPEN_LOG: 'відкрити журнал',
    VALIDATE_GAME: 'почати перевірку файлів гри',
    OPEN_DOWNLOADS: 'відкрити завантаження Steam',
    DOWNLOAD_MODS: 'попросити в Steam моди',
    CHECK_MOD_FILES: 'перевірити файли мода',
    REDOWNLOAD_MOD: 'знову завантажити мод',
    CHECK_CONNECTION: 'перевірити з’єднання',
    FIX_AS_ADMIN: 'виправити це з правами адміністратора',
    SAVE_SETTINGS: 'зберегти налаштування',
    UPDATE_LAUNCHER: 'оновити лаунчер',
    CHECK_UPDATE: 'перевірити оновлення',
    OPEN_NEWS: 'відкрити публікацію в браузері',
    OPEN_COMMUNITY: 'відкрити Discord',
    SIGN_IN: 'почати вхід через Steam',
    SIGN_OUT: 'вийти',
  },
  profileName: {
    EMPTY: 'Позивний порожній',
    TOO_LONG: 'Позивний довший за 32 символи',
    BAD_CHARACTER:
      'У позивному не можна використовувати лапки, зворотну скісну риску та керівні символи',
  },
  locale: 'uk-UA',
  units: {
    gb: 'ГБ',
    mb: 'МБ',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: не вдається прочитати (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: помилка у файлі (${detail})`,
    BAD_ID: (id: string) =>
      `ID «${id}»: використовуйте латинські літери, цифри, «-» або «_»`,
    DUPLICATE_ID: (id: string) => `ID «${id}» повторюється`,
    BAD_HOST: (id: string) => `${id}: неправильний host (порт указується в «port»)`,
    BAD_PORT: (id: string) => `${id}: неправильний port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: порожньо, довше за 64 символи або містить лапки/керівні символи`,
    BAD_KEY: (id: string) => `${id}: непридатний passport_key`,
    NO_SERVERS: 'немає серверів',
  },
  rejected: {
    notFetched: 'Не вдалося завантажити дані з мережі. Перевірте з’єднання',
    unreadable: 'Лаунчер не може прочитати власні файли. Діагностика — в налаштуваннях',
    newerSchema: 'Дані в новішому форматі. Оновіть лаунчер',
    catalog: 'Список серверів не пройшов перевірку. Повідомте підтримку',
    passport: 'Дані сервера не пройшли перевірку. Повідомте адміністраторів сервера',
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Сервер «${id}» не знайдено`,
    STEAM_NOT_FOUND: 'Steam не знайдено',
    DAYZ_NOT_FOUND: 'DayZ не встановлено в жодній бібліотеці Steam',
    STEAM_NOT_RUNNING: 'Steam не запущено',
    STEAM_SIGNED_OUT: 'Steam не в мережі: увійдіть або вимкніть автономний режим',
    DAYZ_UPDATE_QUEUED: 'Steam ще не почав оновлення DayZ',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null
        ? 'Steam завантажує оновлення DayZ'
        : `Steam завантажує оновлення DayZ (${size})`,
    DAYZ_APPLYING: 'Steam встановлює оновлення DayZ',
    DAYZ_UPDATE_PAUSED: 'Оновлення DayZ призупинено в Steam',
    DAYZ_VALIDATING: 'Steam перевіряє файли DayZ',
    DAYZ_FILES_BROKEN: 'Деякі файли DayZ пошкоджено або їх немає',
    DAYZ_STATE_UNKNOWN: 'Steam не повідомляє, чи готова DayZ',
    BATTLEYE_MISSING: 'Немає файлів BattlEye: сервери вас не пустять',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ вилетить: vm.max_map_count = ${have}, потрібно ${need}. Виконайте sudo sysctl -w vm.max_map_count=${need}`,
    LAUNCHER_UPDATE_REQUIRED: 'Цьому серверу потрібен новіший лаунчер',
    LAUNCHER_UPDATING: 'Лаунчер оновлюється і незабаром перезапуститься',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Для гри потрібен лаунчер ${min} або новіший`,
    SERVER_UNAVAILABLE: (server: string) =>
      `${server} не відповідає. Можливо, він перезапускається`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} перезапускається` + (time === null ? '' : `. Має відкритися приблизно ${at(time)}`),
    SERVER_CLOSED_STARTING: (server: string) =>
      `${server} завантажується і незабаром почне пускати гравців`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `Адміністратори тимчасово закрили ${server}`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} не працює`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} зараз не пускає гравців`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} працює, але звідси не відповідає: найімовірніше, мережа або VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `На сервері DayZ ${serverVersion}, у вас ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) => `Сервер оновлюється до DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE: 'Сервер надіслав неповний список модів: під’єднатися поки не можна',
    CHANGED: 'Дані сервера змінилися. Запустіть знову',
    PASSPORT_STALE: 'Сервер оновлює свої моди',
    MODS_MISSING: (mods: string) => `Не завантажено: ${mods}. Підпишіться на них у Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam завантажує: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam ще не отримав нову версію: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam не повідомляє версію: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Версія відрізняється від серверної: ${mods}`,
    SERVER_UPDATING: (mods: string) => `Сервер ще оновлює ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `Сервер відхилив нову версію: ${mods}. Повідомте адміністраторів сервера`,
    RUNNING: 'DayZ запущено',
    LAUNCHING: 'DayZ запускається…',
    READY: (server: string) => `Можна грати: ${server}`,
    LAUNCH_TIMED_OUT: 'Гра не запустилася. Можливо, Steam показує вікно або помилку',
    BATTLEYE_FAILED: 'BattlEye не запустив гру. Перевірте файли або дозвольте його у Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `Гра закрилася через ${seconds}\u00a0с після запуску. Надішліть діагностику в підтримку`,
    GAME_CRASHED: 'Гра вилетіла. Надішліть діагностику в підтримку',
    GAME_CRASHED_DRIVER: 'Гра вилетіла в графічному драйвері: часто допомагає його оновити',
    GAME_CRASHED_MEMORY: 'Гра вилетіла: забракло пам’яті. Допомагає закрити інші програми',
    ALREADY_LAUNCHING: 'DayZ уже запускається',
    ANTIVIRUS_BLOCKED: 'Антивірус зупинив гру: він вважав файл гри шкідливим',
    ACTION_FAILED: (action: string) => `Не вдалося ${action}. Подробиці в журналі`,
    BAD_WORKSHOP_ID: 'Неправильний ID Workshop',
    NEWS_NOT_FOUND: 'Цієї публікації більше немає у стрічці',
  },
  jobProblem: {
    unsupported: 'Лаунчер не може завантажити моди сам. Підпишіться на них у Steam Workshop',
    steamUnavailableAuto:
      'Steam давно не відповідає. Можливо, на обліковому записі немає DayZ, або перезапустіть Steam',
    steamUnavailable:
      'Steam не відповів: він ще запускається або на обліковому записі немає DayZ',
    signedOut: 'Steam не в мережі: увійдіть або вимкніть автономний режим',
    noSpace: 'Бракує місця на диску для модів',
    removed: 'Мод видалено або приховано у Workshop. Повідомте адміністраторів сервера',
    itemFailedAuto: 'Steam не завантажив мод. Лаунчер спробує знову',
    itemFailed: 'Steam не завантажив мод',
    stalled: 'Завантаження Steam зупинилися. Можливо, чергу призупинено',
    helperFailedAuto: 'Не вдалося почати завантаження модів. Лаунчер спробує знову',
    helperFailed: 'Не вдалося почати завантаження модів. Подробиці в журналі',
  },
  bridgeFailed: 'Лаунчеру не вдалося це зробити. Спробуйте ще раз',
} satisfies Texts;

export const ukHome: HomeOwnTexts = {
  stub: 'заглушка логотипа',
  voiceNav: 'Голос',
  min: 'хв',
  restarting: 'Перезапуск Steam…',
};

export const ukHud: HudWords = {
  unknown: 'невідомо',
  found: 'оператор',
  lost: 'немає контакту',
  search: 'пошук',
  meter: 'виявлення',
  optic: 'оптика дрона · 90° · периметр KOVRA',
  enh: 'збільшення',
  nodata: 'немає даних · кадр не проявлено',
  square: 'квадрат',
  guarded: 'під охороною · NWAF',
  m: 'м',
};
