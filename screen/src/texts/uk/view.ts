// The Ukrainian words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import type { ViewTexts } from '../en/view';
import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, at, sky } from './words';

export const view = {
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
    unread: 'є непрочитані',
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
} satisfies ViewTexts;
