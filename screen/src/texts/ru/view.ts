// The Russian words of the home view and its frame: the play button, rows, panels, checkup, bar and band.

import type { ViewTexts } from '../en/view';
import { formatTemperature, pluralForm } from '../numbers';
import type { Weather } from '../records';
import { mods, sky } from './words';

export const view = {
  play: {
    play: 'Играть',
    booting: 'Проверка…',
    launching: 'Запуск…',
    running: 'В игре',
    offline: 'Не в сети',
    installMods: 'Установить моды',
    updateMods: 'Обновить моды',
    modsProgress: (percent: number | null) =>
      percent === null ? 'Загрузка модов' : `Моды · ${percent}\u00a0%`,
  },
  rows: {
    dayz: 'DayZ',
    mods: 'Моды',
    server: 'Сервер',
  },
  dayz: {
    checking: 'проверка…',
    none: '—',
    steamNotFound: 'Steam не найден',
    steamNotRunning: 'Steam не запущен',
    steamLogin: 'войдите в Steam',
    notInstalled: 'не установлена',
    updating: 'Steam обновляет игру',
    battleye: 'нет BattlEye',
    queued: 'обновление ждёт в Steam',
    paused: 'обновление приостановлено',
    validating: 'Steam проверяет файлы',
    broken: 'файлы повреждены',
    stateUnknown: 'Steam не сообщает состояние',
    versionMismatch: 'версия отличается от серверной',
    setup: 'нужна настройка системы',
    ready: 'готово',
    readyUnchecked: 'готово · версия не проверена',
    loginUnchecked: 'готово · вход в Steam не проверен',
  },
  modsRow: {
    noData: 'нет данных',
    incomplete: 'сервер прислал неполный список',
    some: (ready: number, total: number) => `${ready} из ${total} готово`,
    none: 'не требуются',
    all: (count: number) => `готово · ${count}`,
  },
  serverRow: {
    online: 'отвечает',
    full: 'заполнен',
    updating: 'обновляется',
    offline: 'не отвечает',
    checking: 'проверка…',
    restarting: 'перезапускается',
    closed: 'закрыт',
  },
  // The straight quotes name Windows' own pages and buttons.
  antivirus: [
    'Безопасность Windows → "Защита от вирусов и угроз" → "Журнал защиты".',
    'Найдите запись о DayZ_BE.exe или DayZ_x64.exe → "Действия" → "Разрешить на устройстве" или "Восстановить".',
    'Другой антивирус: то же самое в его карантине.',
    'Затем "Проверить файлы игры" и снова "Играть".',
  ],
  fix: {
    howToAllow: 'Как разрешить',
    startSteam: 'Запустить Steam',
    restartSteam: 'Перезапустить Steam',
    openMods: 'Открыть моды',
    openConfig: 'Открыть servers.json',
    openSteam: 'Открыть Steam',
    validateGame: 'Проверить файлы игры',
    openDownloads: 'Открыть загрузки Steam',
    copyDiagnostics: 'Скопировать диагностику',
    updateLauncher: 'Обновить лаунчер',
    keepSteam: 'Не перезапускать',
    downloadMods: 'Установить моды',
    updateMods: 'Обновить моды',
  },
  modsJob: {
    working: 'Steam готовит загрузку модов',
    steamStarting: 'Steam запускается. Моды начнут загружаться, когда он будет готов',
    progress: (downloaded: string, total: string, count: number) =>
      `Steam загружает моды: ${downloaded} из ${total} · ` +
      `${pluralForm('ru', count, { one: 'остался', other: 'осталось' })} ${count} ${mods(count)}`,
    waiting: 'Лаунчер вот-вот запросит моды у Steam',
    need: (count: number) => `${count} ${mods(count)} из Steam Workshop`,
    byButton: 'Лаунчер не устанавливает эти моды сам',
    mismatch: 'Версия мода отличается от серверной: лаунчер её не трогает',
  },
  steamRestart: {
    warning: 'Лаунчер скоро перезапустит Steam, чтобы обновить моды',
    warningIn: (seconds: number) =>
      `Лаунчер перезапустит Steam через ${seconds}\u00a0с, чтобы обновить моды`,
    offer: 'Steam ещё не получил новую версию мода. Перезапуск ускорит дело',
    restarting: 'Перезапуск Steam для обновления модов',
  },
  changeServer: 'Сменить сервер',
  callsign: {
    label: 'Позывной',
    unset: 'не задан',
    edit: 'Изменить позывной',
    save: 'Сохранить',
    cancel: 'Отмена',
    hint: 'Ваше имя в игре. До 32 символов, без кавычек.',
  },
  servers: {
    title: 'Серверы',
    selected: 'выбран',
    select: 'Выбрать',
    offline: 'не отвечает',
    checking: 'проверка…',
    players: (players: number, max: number) => `${players}/${max}`,
    ping: (ms: number) => `${ms}\u00a0мс`,
    passport: 'паспорт',
    empty: 'Список серверов пуст.',
  },
  mods: {
    title: 'Моды',
    verifyMod: 'Проверить файлы мода',
    open: 'Открыть в Steam Workshop',
    subscribe: 'Подписаться в Steam Workshop',
    workshopId: 'ID в Workshop',
    versionLocal: 'Ваша версия',
    versionServer: 'Версия сервера',
    versionWorkshop: 'Версия в Workshop',
    unknown: 'неизвестно',
    incompleteHint:
      'Модов больше, чем помещается в ответ сервера. Без паспорта сервера лаунчер не может запустить игру.',
    passportOutdated:
      'Паспорт ещё не проверен по сети: у сервера может быть более новый.',
  },
  checkup: {
    lastGameLine: (minutes: number, stalls: number, longest: number) =>
      `В прошлой игре (${minutes}\u00a0мин) обрывов связи: ${stalls}` +
      (stalls > 0 ? `, самый долгий ${longest}\u00a0с` : ''),
    lastGameBad: (count: number) => `Пакетов отброшено адаптером: ${count}`,
    lastGameSwitches: (count: number) =>
      `Сеть до сервера менялась во время игры (${count} ` +
      `${pluralForm('ru', count, { one: 'раз', few: 'раза', many: 'раз', other: 'раза' })}): ` +
      'из-за этого игра отключается от сервера',
    title: 'Проверка: что не так',
    hint: 'Интернет и сервер, BattlEye, брандмауэр, антивирус, файлы модов, часы, место на диске и память. Около 15\u00a0секунд.',
    run: 'Проверить',
    running: 'Проверка…',
    fix: 'Исправить',
    fixHint: 'Windows запросит разрешение',
    fixStopGame: 'Завершить игру',
    fixSecurity: 'Открыть «Безопасность Windows»',
    fixDiskCleanup: 'Очистка диска',
    fixRestart: 'Вступит в силу после перезагрузки',
    fixMoved: 'Переносит их в _disabled_by_launcher в папке игры',
    ok: 'Проблем не найдено.',
    link: (ping: number | null, lost: number, sent: number) =>
      ping === null
        ? `Сервер не ответил ни на один из ${sent} ` +
          pluralForm('ru', sent, { one: 'запроса', other: 'запросов' })
        : `Пинг ${ping}\u00a0мс, потеряно ${lost} из ${sent}`,
    vpnUnknown: 'VPN в этой системе пока не ищутся.',
    NO_INTERNET: 'Не отвечают ни данные лаунчера, ни Steam: похоже, интернета нет',
    DNS_FAILS: 'Адреса не разрешаются: DNS не работает. Часто помогает перезагрузка роутера',
    CDN_UNREACHABLE:
      'Steam отвечает, а данные лаунчера — нет: похоже, адрес закрыт в этой сети (провайдер, VPN или фильтр)',
    STEAM_UNREACHABLE:
      'Данные лаунчера отвечают, а Steam — нет: Steam закрыт в этой сети или не работает',
    SERVER_SILENT:
      'Сервер работает, но не ответил ни на один запрос: путь к нему закрыт — сеть, VPN или брандмауэр',
    SERVER_CLOSED: 'Сервер сейчас закрыт, поэтому не отвечает на запросы',
    SERVER_NO_ANSWER: 'Сервер не ответил ни на один запрос: он не работает или к нему нет пути',
    LOSSY: (lost: number, sent: number) =>
      `Соединение нестабильно: потеряно ${lost} из ${sent} ` +
      `${pluralForm('ru', sent, { one: 'ответа', other: 'ответов' })}. Частая причина — Wi-Fi или VPN`,
    HIGH_PING: (ms: number) => `Высокий пинг: ${ms}\u00a0мс. Игра может лагать`,
    JUMPY: (spreadMs: number) => `Пинг скачет на ${spreadMs}\u00a0мс: игра может подтормаживать`,
    VPN_ROUTE: (names: string) =>
      `Трафик к серверу идёт через VPN (${names}). Если игра выкидывает или лагает, попробуйте без него`,
    VPN_UP: (names: string) => `VPN включён (${names}), но игра идёт не через него`,
    VPN_ON: (names: string) =>
      `VPN включён (${names}). Если игра выкидывает или лагает, попробуйте без него`,
    CLOCK_OFF: (minutes: number, fast: boolean) =>
      `Часы компьютера ${fast ? 'спешат' : 'отстают'} на ${minutes}\u00a0мин: из-за этого не работают вход и защищённые соединения`,
    BATTLEYE_MISSING:
      'Служба BattlEye не установлена. Первый запуск игры установит её: ответьте «Да», когда Windows запросит разрешение',
    BATTLEYE_DISABLED:
      'Служба BattlEye отключена в Windows, поэтому игра не запустится: верните ей тип запуска «Вручную»',
    BATTLEYE_BROKEN:
      'Файл службы BattlEye пропал. Его восстановят проверка файлов игры в Steam и следующий запуск',
    FOREIGN_DLLS: (names: string) =>
      `Лишние файлы в папке игры (${names}): из-за них BattlEye может не пустить игру`,
    DISK_LOW: (free: string) =>
      `Мало места на диске игры: свободно ${free}. Обновление игры или модов может не поместиться`,
    MEMORY_LOW: (memory: string) =>
      `${memory} памяти — меньше, чем нужно DayZ (8\u00a0ГБ): вероятны вылеты`,
    PAGE_FILE_OFF:
      'Файл подкачки Windows отключён: DayZ вылетает, когда не хватает памяти. Помогает вернуть размер по выбору системы',
    DOCUMENTS_IN_CLOUD:
      'Папка «Документы» находится в OneDrive, а с ней профиль и настройки DayZ: синхронизация иногда мешает их сохранять',
    MOD_DAMAGED: (name: string) => `Файлы мода ${name} повреждены: поможет повторная загрузка`,
    DEFENDER_THREAT: (names: string) =>
      `Microsoft Defender принял файлы игры за угрозу и удалил их (${names}): восстановите их в журнале защиты, затем проверьте файлы игры`,
    FOLDER_ACCESS_BLOCKED: (names: string) =>
      `Microsoft Defender не даёт игре сохранять файлы (${names}): разрешите её в контролируемом доступе к папкам`,
    GAME_STUCK: 'DayZ запущена, но не отвечает: похоже, игра зависла. Поможет её завершение',
    FIREWALL_BLOCKS: (names: string) =>
      `Брандмауэр Windows блокирует игру (${names}): она не может связаться с сервером`,
    PROXY_ON:
      'Включён системный прокси: если он не работает, данные лаунчера и Steam не проходят',
    HOSTS_OVERRIDE: (names: string) =>
      `Файл hosts перенаправляет адреса (${names}): из-за этого могут не работать Steam, BattlEye или лаунчер`,
    LOSS_HOME: 'Ответы теряются начиная с роутера: скорее всего, домашняя сеть или Wi-Fi',
    LOSS_PROVIDER: (hop: number) =>
      `Ответы теряются начиная с узла ${hop}, сразу за роутером: скорее всего, у провайдера`,
    LOSS_BEYOND: (hop: number) =>
      `Ответы теряются начиная с узла ${hop}, дальше провайдера: скорее всего, не в домашней сети`,
    LOSS_SERVER: 'Ответы теряются только на самом сервере: по пути к нему потерь нет',
  },
  modCheck: {
    checking: 'Проверка файлов…',
    ok: 'Файлы мода на месте.',
    NO_FOLDER: 'Папки мода нет на диске',
    NO_ADDONS: 'В папке мода нет ни одного его файла',
    UNSIGNED: (count: number) =>
      `${count} ${pluralForm('ru', count, { one: 'файл', few: 'файла', many: 'файлов', other: 'файла' })} без подписи`,
    DAMAGED: (names: string) => `Файлы мода повреждены (${names}): поможет повторная загрузка`,
    SMALLER: (size: string) => `Не хватает ${size} файлов`,
    UNREADABLE: 'Некоторые файлы не читаются',
    redownload: 'Загрузить заново',
    redownloadHint: 'Steam закроется, загрузит мод целиком и запустится снова.',
    redownloading: 'Steam перезапускается, чтобы заново загрузить мод…',
  },
  bar: {
    discord: 'Discord',
    notifications: 'Уведомления',
    settings: 'Настройки',
    support: 'Поддержка',
    language: 'Язык',
    minimize: 'Свернуть',
    maximize: 'Развернуть',
    restore: 'Свернуть в окно',
    exitFullscreen: 'Выйти из полноэкранного режима (F11)',
    close: 'Закрыть',
    later: 'позже',
  },
  head: {
    sections: 'Разделы',
    home: 'Главная',
    news: 'Новости',
    unread: 'есть непрочитанные',
    mods: 'Моды',
    steamIn: 'Войти через Steam',
    steamVerified: 'Аккаунт Steam, вход выполнен',
    played: (hours: number) => `${hours}\u00a0ч в игре`,
    playedMin: (minutes: number) => `${minutes}\u00a0мин в игре`,
    lastIn: (date: string) => `последний раз ${date}`,
  },
  foot: {
    unofficial: 'Неофициальный. Не связан с Bohemia Interactive.',
    testServer: 'Тестовый сервер. Возможны вайпы и перезапуски.',
  },
  skip: 'Нажмите любую клавишу, чтобы пропустить',
  band: {
    online: 'Онлайн',
    ping: 'Пинг',
    ms: 'мс',
    noClock: 'сервер не прислал игровое время',
    silent: 'Не отвечает',
    phase: {
      dawn: 'рассвет',
      day: 'день',
      dusk: 'сумерки',
      night: 'ночь',
    },
    sunset: 'Закат через',
    sunrise: 'Рассвет через',
    world: 'игровых',
    real: 'мин реальных',
    enter: 'Enter',
    diagnose: 'Диагностика',
    update: 'Обновить',
    queue: 'Встать в очередь',
    weather: (weather: Weather) =>
      `${formatTemperature(weather.temperature)} · ${sky[weather.sky]} · ветер ${weather.wind}\u00a0м/с`,
    channel: 'Открыть канал',
    queued: (count: number) => `${count} в очереди`,
    restartAt: (time: string) => `перезапуск в ${time}`,
    restartSoon: (minutes: number) =>
      minutes < 1
        ? 'Сервер перезапустится меньше чем через минуту'
        : `Сервер перезапустится через ${minutes} ` +
          pluralForm('ru', minutes, {
            one: 'минуту',
            few: 'минуты',
            many: 'минут',
            other: 'минуты',
          }),
  },
} satisfies ViewTexts;
