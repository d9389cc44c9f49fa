// The Russian words of the launcher's answers: actions, units, errors, refusals, notices and job problems.

import type { MessageTexts } from '../en/messages';
import { pluralForm } from '../numbers';
import { mods } from './words';

export const messages = {
  action: {
    LAUNCH: 'запустить игру',
    START_STEAM: 'запустить Steam',
    RESTART_STEAM: 'перезапустить Steam',
    OPEN_WORKSHOP: 'открыть Workshop',
    OPEN_CONFIG: 'открыть servers.json',
    OPEN_LOG: 'открыть журнал',
    VALIDATE_GAME: 'начать проверку файлов игры',
    OPEN_DOWNLOADS: 'открыть загрузки Steam',
    DOWNLOAD_MODS: 'запросить моды у Steam',
    CHECK_MOD_FILES: 'проверить файлы мода',
    REDOWNLOAD_MOD: 'заново загрузить мод',
    CHECK_CONNECTION: 'проверить соединение',
    FIX_AS_ADMIN: 'исправить это с правами администратора',
    SAVE_SETTINGS: 'сохранить настройки',
    UPDATE_LAUNCHER: 'обновить лаунчер',
    CHECK_UPDATE: 'проверить обновления',
    OPEN_NEWS: 'открыть публикацию в браузере',
    OPEN_COMMUNITY: 'открыть Discord',
    SIGN_IN: 'начать вход через Steam',
    SIGN_OUT: 'выйти',
  },
  profileName: {
    EMPTY: 'Позывной пуст',
    TOO_LONG: 'Позывной длиннее 32 символов',
    BAD_CHARACTER:
      'В позывном нельзя использовать кавычки, обратную косую черту и управляющие символы',
  },
  locale: 'ru-RU',
  units: {
    gb: 'ГБ',
    mb: 'МБ',
  },
  modCount: (count: number) => `${count} ${mods(count)}`,
  config: {
    UNREADABLE: (file: string, detail: string) => `${file}: не удаётся прочитать (${detail})`,
    INVALID: (file: string, detail: string) => `${file}: ошибка в файле (${detail})`,
    BAD_ID: (id: string) => `ID «${id}»: используйте латинские буквы, цифры, «-» или «_»`,
    DUPLICATE_ID: (id: string) => `ID «${id}» повторяется`,
    BAD_HOST: (id: string) => `${id}: неверный host (порт указывается в «port»)`,
    BAD_PORT: (id: string) => `${id}: неверный port/query_port`,
    BAD_TEXT: (field: string) =>
      `${field}: пусто, длиннее 64 символов или содержит кавычки/управляющие символы`,
    BAD_KEY: (id: string) => `${id}: непригодный passport_key`,
    NO_SERVERS: 'нет серверов',
  },
  rejected: {
    notFetched: 'Не удалось загрузить данные из сети. Проверьте подключение',
    unreadable: 'Лаунчер не может прочитать свои файлы. Диагностика — в настройках',
    newerSchema: 'Данные в более новом формате. Обновите лаунчер',
    catalog: 'Список серверов не прошёл проверку. Сообщите в поддержку',
    passport: 'Данные сервера не прошли проверку. Сообщите администраторам сервера',
  },
  notice: {
    SERVER_NOT_FOUND: (id: string) => `Сервер «${id}» не найден`,
    STEAM_NOT_FOUND: 'Steam не найден',
    DAYZ_NOT_FOUND: 'DayZ не установлена ни в одной библиотеке Steam',
    STEAM_NOT_RUNNING: 'Steam не запущен',
    STEAM_SIGNED_OUT: 'Steam не в сети: войдите или отключите автономный режим',
    DAYZ_UPDATE_QUEUED: 'Steam ещё не начал обновление DayZ',
    DAYZ_DOWNLOADING: (size: string | null) =>
      size === null
        ? 'Steam загружает обновление DayZ'
        : `Steam загружает обновление DayZ (${size})`,
    DAYZ_APPLYING: 'Steam устанавливает обновление DayZ',
    DAYZ_UPDATE_PAUSED: 'Обновление DayZ приостановлено в Steam',
    DAYZ_VALIDATING: 'Steam проверяет файлы DayZ',
    DAYZ_FILES_BROKEN: 'Некоторые файлы DayZ повреждены или отсутствуют',
    DAYZ_STATE_UNKNOWN: 'Steam не сообщает, готова ли DayZ',
    BATTLEYE_MISSING: 'Нет файлов BattlEye: серверы вас не пустят',
    MAP_COUNT_LOW: (have: number, need: number) =>
      `DayZ вылетит: vm.max_map_count = ${have}, нужно ${need}. Выполните sudo sysctl -w vm.max_map_count=${need}`,
    LAUNCHER_UPDATE_REQUIRED: 'Этому серверу нужен более новый лаунчер',
    LAUNCHER_UPDATING: 'Лаунчер обновляется и скоро перезапустится',
    LAUNCHER_BELOW_MINIMUM: (min: string) => `Для игры нужен лаунчер ${min} или новее`,
    SERVER_UNAVAILABLE: (server: string) =>
      `${server} не отвечает. Возможно, он перезапускается`,
    SERVER_CLOSED_RESTART: (server: string, time: string | null) =>
      `${server} перезапускается` + (time === null ? '' : `. Должен открыться примерно в ${time}`),
    SERVER_CLOSED_STARTING: (server: string) =>
      `${server} загружается и скоро начнёт пускать игроков`,
    SERVER_CLOSED_BY_ADMIN: (server: string) => `Администраторы временно закрыли ${server}`,
    SERVER_CLOSED_DOWN: (server: string) => `${server} не работает`,
    SERVER_CLOSED_OTHER: (server: string) => `${server} сейчас не пускает игроков`,
    SERVER_UNREACHABLE: (server: string) =>
      `${server} работает, но отсюда не отвечает: скорее всего, сеть или VPN`,
    GAME_VERSION_MISMATCH: (serverVersion: string, clientVersion: string) =>
      `На сервере DayZ ${serverVersion}, у вас ${clientVersion}`,
    SERVER_GAME_UPDATING: (clientVersion: string) => `Сервер обновляется до DayZ ${clientVersion}`,
    MOD_LIST_INCOMPLETE: 'Сервер прислал неполный список модов: подключиться пока нельзя',
    CHANGED: 'Данные сервера изменились. Запустите снова',
    PASSPORT_STALE: 'Сервер обновляет свои моды',
    MODS_MISSING: (mods: string) => `Не загружены: ${mods}. Подпишитесь на них в Steam Workshop`,
    MODS_DOWNLOADING: (mods: string) => `Steam загружает: ${mods}`,
    MODS_UPDATE_PENDING: (mods: string) => `Steam ещё не получил новую версию: ${mods}`,
    MODS_UNKNOWN: (mods: string) => `Steam не сообщает версию: ${mods}`,
    MODS_MISMATCH: (mods: string) => `Версия отличается от серверной: ${mods}`,
    SERVER_UPDATING: (mods: string) => `Сервер ещё обновляет ${mods}`,
    SERVER_REJECTED_UPDATE: (mods: string) =>
      `Сервер отклонил новую версию: ${mods}. Сообщите администраторам сервера`,
    RUNNING: 'DayZ запущена',
    LAUNCHING: 'DayZ запускается…',
    READY: (server: string) => `Можно играть: ${server}`,
    LAUNCH_TIMED_OUT: 'Игра не запустилась. Возможно, Steam показывает окно или ошибку',
    BATTLEYE_FAILED: 'BattlEye не запустил игру. Проверьте файлы или разрешите его в Windows',
    GAME_EXITED_EARLY: (seconds: number) =>
      `Игра закрылась через ${seconds}\u00a0с после запуска. Отправьте диагностику в поддержку`,
    GAME_CRASHED: 'Игра вылетела. Отправьте диагностику в поддержку',
    GAME_CRASHED_DRIVER: 'Игра вылетела в графическом драйвере: часто помогает его обновить',
    GAME_CRASHED_MEMORY: 'Игра вылетела: не хватило памяти. Помогает закрыть другие программы',
    ALREADY_LAUNCHING: 'DayZ уже запускается',
    ANTIVIRUS_BLOCKED: 'Антивирус остановил игру: он счёл файл игры вредоносным',
    ACTION_FAILED: (action: string) => `Не удалось ${action}. Подробности в журнале`,
    BAD_WORKSHOP_ID: 'Неверный ID Workshop',
    NEWS_NOT_FOUND: 'Этой публикации больше нет в ленте',
  },
  jobProblem: {
    unsupported: 'Лаунчер не может загрузить моды сам. Подпишитесь на них в Steam Workshop',
    steamUnavailableAuto:
      'Steam давно не отвечает. Возможно, на аккаунте нет DayZ, или перезапустите Steam',
    steamUnavailable: 'Steam не ответил: он ещё запускается или на аккаунте нет DayZ',
    signedOut: 'Steam не в сети: войдите или отключите автономный режим',
    noSpace: 'Не хватает места на диске для модов',
    removed: 'Мод удалён или скрыт в Workshop. Сообщите администраторам сервера',
    itemFailedAuto: 'Steam не загрузил мод. Лаунчер попробует снова',
    itemFailed: 'Steam не загрузил мод',
    stalled: 'Загрузки Steam остановились. Возможно, очередь на паузе',
    helperFailedAuto: 'Не удалось начать загрузку модов. Лаунчер попробует снова',
    helperFailed: 'Не удалось начать загрузку модов. Подробности в журнале',
  },
  signInOpening: 'Открываем браузер для входа…',
  signInByHand: (address: string) =>
    `Если браузер не открылся, откройте этот адрес в браузере, чтобы войти: ${address}`,
  signInEnded: {
    EXPIRED: (minutes: number, button: string) =>
      `Вход не был завершён за ${minutes}\u00a0${pluralForm('ru', minutes, { one: 'минуту', few: 'минуты', many: 'минут', other: 'минуты' })}, и адрес больше не действует. Нажмите «${button}», чтобы начать заново`,
    DENIED: (button: string) => `Вход отменён на сайте. Нажмите «${button}», чтобы начать заново`,
    FAILED: (button: string) => `Войти не удалось. Нажмите «${button}», чтобы начать заново`,
  },
  // The words of the sentences above that send the player to the log, and what stands in their
  // place while the launcher's log cannot be written.
  logPlace: {
    inLog: 'Подробности в журнале',
    elsewhere: (file: string) => `Подробности в файле ${file}`,
    none: 'Подробности не сохранены: журнал недоступен для записи',
  },
  bridgeFailed: 'Лаунчеру не удалось это сделать. Попробуйте ещё раз',
} satisfies MessageTexts;
