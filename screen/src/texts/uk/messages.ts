// The Ukrainian words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import type { MessageTexts } from '../en/messages';
import { pluralForm } from '../numbers';
import { mods, at } from './words';

export const messages = {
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
  signInOpening: 'Відкриваємо браузер для входу…',
  signInByHand: (address: string) =>
    `Якщо браузер не відкрився, відкрийте цю адресу в браузері, щоб увійти: ${address}`,
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `Вхід не було завершено за ${minutes}\u00a0${pluralForm('uk', minutes, { one: 'хвилину', few: 'хвилини', many: 'хвилин', other: 'хвилини' })}, і адреса більше не діє. Натисніть «${button}», щоб почати знову`,
    DENIED: (button: string) => `Вхід скасовано на сайті. Натисніть «${button}», щоб почати знову`,
    FAILED: (button: string) => `Не вдалося увійти. Натисніть «${button}», щоб почати знову`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Подробиці в журналі',
    elsewhere: (file: string) => `Подробиці у файлі ${file}`,
    none: 'Подробиці не збережено: журнал недоступний для запису',
  },
  bridgeFailed: 'Лаунчеру не вдалося це зробити. Спробуйте ще раз',
} satisfies MessageTexts;
