// The voice screen's and voice bar's words in the six languages.

import type { Language } from '../texts';

type ErrorTexts = Record<
  | 'wrong_password'
  | 'channel_full'
  | 'channel_not_found'
  | 'empty_name'
  | 'empty_password'
  | 'too_many_channels'
  | 'no_owner'
  | 'request_rejected'
  | 'connect_failed'
  | 'network',
  string
>;

export interface VoiceTexts {
  title: string;
  connecting: string;
  connected: string;
  offline: string;
  retry: string;
  createBtn: string;
  cancel: string;
  createTitle: string;
  nameLabel: string;
  namePlaceholder: string;
  modeLabel: string;
  modes: { open: string; password: string; request: string };
  passwordLabel: string;
  passwordPlaceholder: string;
  limitLabel: string;
  createSubmit: string;
  channelsHead: string;
  emptyChannel: string;
  join: string;
  knock: string;
  enterPassword: string;
  waitingApproval: string;
  cancelRequest: string;
  requestsHead: string;
  wantsToJoin(callsign: string, channel: string): string;
  approve: string;
  reject: string;
  activeHead: string;
  leave: string;
  deleteChannel: string;
  mute: string;
  muted: string;
  deafen: string;
  deafened: string;
  you: string;
  owner: string;
  noActiveTitle: string;
  noActiveBody: string;
  devicesHead: string;
  micLabel: string;
  outLabel: string;
  defaultDevice: string;
  micTest: string;
  micTestStop: string;
  micDenied: string;
  ms: string;
  openVoice: string;
  errors: ErrorTexts;
}

const en: VoiceTexts = {
  title: 'Voice',
  connecting: 'Connecting…',
  connected: 'Connected',
  offline: 'Voice server unavailable',
  retry: 'Retry',
  createBtn: 'Create channel',
  cancel: 'Cancel',
  createTitle: 'New channel',
  nameLabel: 'Name',
  namePlaceholder: 'Alpha Squad',
  modeLabel: 'Access',
  modes: { open: 'Open', password: 'Password', request: 'By request' },
  passwordLabel: 'Password',
  passwordPlaceholder: 'Channel password',
  limitLabel: 'Slots',
  createSubmit: 'Create & join',
  channelsHead: 'Channels',
  emptyChannel: 'Empty',
  join: 'Join',
  knock: 'Request access',
  enterPassword: 'Password',
  waitingApproval: 'Waiting for approval…',
  cancelRequest: 'Cancel request',
  requestsHead: 'Join requests',
  wantsToJoin: (callsign, channel) => `${callsign} asks to join “${channel}”`,
  approve: 'Allow',
  reject: 'Decline',
  activeHead: 'In channel',
  leave: 'Leave',
  deleteChannel: 'Delete',
  mute: 'Mic',
  muted: 'Mic off',
  deafen: 'Audio',
  deafened: 'Audio off',
  you: 'self',
  owner: 'owner',
  noActiveTitle: 'No active channel',
  noActiveBody:
    'Open channels join immediately, password channels ask for a key, request channels wait for owner approval.',
  devicesHead: 'Audio',
  micLabel: 'Microphone',
  outLabel: 'Output',
  defaultDevice: 'System default',
  micTest: 'Test microphone',
  micTestStop: 'Stop test',
  micDenied: 'Microphone access denied',
  ms: 'ms',
  openVoice: 'Open voice',
  errors: {
    wrong_password: 'Wrong password',
    channel_full: 'Channel is full',
    channel_not_found: 'Channel no longer exists',
    empty_name: 'Channel name is required',
    empty_password: 'Password is required',
    too_many_channels: 'Too many active channels',
    no_owner: 'Channel has no owner',
    request_rejected: 'Request declined',
    connect_failed: 'Could not connect to channel',
    network: 'Voice server unreachable',
  },
};

const ru: VoiceTexts = {
  title: 'Голос',
  connecting: 'Подключение…',
  connected: 'Подключено',
  offline: 'Голосовой сервер недоступен',
  retry: 'Повторить',
  createBtn: 'Создать канал',
  cancel: 'Отмена',
  createTitle: 'Новый канал',
  nameLabel: 'Название',
  namePlaceholder: 'Отряд Альфа',
  modeLabel: 'Доступ',
  modes: { open: 'Открытый', password: 'Пароль', request: 'По запросу' },
  passwordLabel: 'Пароль',
  passwordPlaceholder: 'Пароль канала',
  limitLabel: 'Мест',
  createSubmit: 'Создать и войти',
  channelsHead: 'Каналы',
  emptyChannel: 'Пусто',
  join: 'Войти',
  knock: 'Запросить доступ',
  enterPassword: 'Пароль',
  waitingApproval: 'Ожидание одобрения…',
  cancelRequest: 'Отменить запрос',
  requestsHead: 'Запросы на вход',
  wantsToJoin: (callsign, channel) => `${callsign} просится в «${channel}»`,
  approve: 'Пустить',
  reject: 'Отклонить',
  activeHead: 'В канале',
  leave: 'Выйти',
  deleteChannel: 'Удалить',
  mute: 'Микрофон',
  muted: 'Микрофон выкл.',
  deafen: 'Звук',
  deafened: 'Звук выкл.',
  you: 'вы',
  owner: 'владелец',
  noActiveTitle: 'Нет активного канала',
  noActiveBody:
    'В открытые каналы вход сразу, в каналы с паролем — по ключу, в каналы по запросу — после одобрения владельца.',
  devicesHead: 'Звук',
  micLabel: 'Микрофон',
  outLabel: 'Вывод',
  defaultDevice: 'Системное по умолчанию',
  micTest: 'Проверить микрофон',
  micTestStop: 'Остановить',
  micDenied: 'Нет доступа к микрофону',
  ms: 'мс',
  openVoice: 'Открыть голос',
  errors: {
    wrong_password: 'Неверный пароль',
    channel_full: 'Канал заполнен',
    channel_not_found: 'Канала больше нет',
    empty_name: 'Нужно название канала',
    empty_password: 'Нужен пароль',
    too_many_channels: 'Слишком много активных каналов',
    no_owner: 'У канала нет владельца',
    request_rejected: 'Запрос отклонён',
    connect_failed: 'Не удалось подключиться к каналу',
    network: 'Голосовой сервер не отвечает',
  },
};

const uk: VoiceTexts = {
  title: 'Голос',
  connecting: 'Підключення…',
  connected: 'Підключено',
  offline: 'Голосовий сервер недоступний',
  retry: 'Повторити',
  createBtn: 'Створити канал',
  cancel: 'Скасувати',
  createTitle: 'Новий канал',
  nameLabel: 'Назва',
  namePlaceholder: 'Загін Альфа',
  modeLabel: 'Доступ',
  modes: { open: 'Відкритий', password: 'Пароль', request: 'За запитом' },
  passwordLabel: 'Пароль',
  passwordPlaceholder: 'Пароль каналу',
  limitLabel: 'Місць',
  createSubmit: 'Створити й увійти',
  channelsHead: 'Канали',
  emptyChannel: 'Порожньо',
  join: 'Увійти',
  knock: 'Попросити доступ',
  enterPassword: 'Пароль',
  waitingApproval: 'Очікування схвалення…',
  cancelRequest: 'Скасувати запит',
  requestsHead: 'Запити на вхід',
  wantsToJoin: (callsign, channel) => `${callsign} просить увійти в «${channel}»`,
  approve: 'Пустити',
  reject: 'Відхилити',
  activeHead: 'У каналі',
  leave: 'Вийти',
  deleteChannel: 'Видалити',
  mute: 'Мікрофон',
  muted: 'Мікрофон вимк.',
  deafen: 'Звук',
  deafened: 'Звук вимк.',
  you: 'ви',
  owner: 'власник',
  noActiveTitle: 'Немає активного каналу',
  noActiveBody:
    'У відкриті канали вхід одразу, у канали з паролем — за ключем, у канали за запитом — після схвалення власника.',
  devicesHead: 'Звук',
  micLabel: 'Мікрофон',
  outLabel: 'Вивід',
  defaultDevice: 'Системний за замовчуванням',
  micTest: 'Перевірити мікрофон',
  micTestStop: 'Зупинити',
  micDenied: 'Немає доступу до мікрофона',
  ms: 'мс',
  openVoice: 'Відкрити голос',
  errors: {
    wrong_password: 'Неправильний пароль',
    channel_full: 'Канал заповнений',
    channel_not_found: 'Каналу більше немає',
    empty_name: 'Потрібна назва каналу',
    empty_password: 'Потрібен пароль',
    too_many_channels: 'Забагато активних каналів',
    no_owner: 'Канал не має власника',
    request_rejected: 'Запит відхилено',
    connect_failed: 'Не вдалося підключитися до каналу',
    network: 'Голосовий сервер не відповідає',
  },
};

const pl: VoiceTexts = {
  title: 'Głos',
  connecting: 'Łączenie…',
  connected: 'Połączono',
  offline: 'Serwer głosowy niedostępny',
  retry: 'Ponów',
  createBtn: 'Utwórz kanał',
  cancel: 'Anuluj',
  createTitle: 'Nowy kanał',
  nameLabel: 'Nazwa',
  namePlaceholder: 'Oddział Alfa',
  modeLabel: 'Dostęp',
  modes: { open: 'Otwarty', password: 'Hasło', request: 'Na prośbę' },
  passwordLabel: 'Hasło',
  passwordPlaceholder: 'Hasło kanału',
  limitLabel: 'Miejsca',
  createSubmit: 'Utwórz i dołącz',
  channelsHead: 'Kanały',
  emptyChannel: 'Pusty',
  join: 'Dołącz',
  knock: 'Poproś o dostęp',
  enterPassword: 'Hasło',
  waitingApproval: 'Czekanie na zgodę…',
  cancelRequest: 'Anuluj prośbę',
  requestsHead: 'Prośby o dołączenie',
  wantsToJoin: (callsign, channel) => `${callsign} prosi o dołączenie do „${channel}”`,
  approve: 'Wpuść',
  reject: 'Odrzuć',
  activeHead: 'Na kanale',
  leave: 'Wyjdź',
  deleteChannel: 'Usuń',
  mute: 'Mikrofon',
  muted: 'Mikrofon wył.',
  deafen: 'Dźwięk',
  deafened: 'Dźwięk wył.',
  you: 'ty',
  owner: 'właściciel',
  noActiveTitle: 'Brak aktywnego kanału',
  noActiveBody:
    'Do otwartych kanałów wchodzi się od razu, kanały z hasłem pytają o klucz, kanały na prośbę czekają na zgodę właściciela.',
  devicesHead: 'Dźwięk',
  micLabel: 'Mikrofon',
  outLabel: 'Wyjście',
  defaultDevice: 'Domyślne systemowe',
  micTest: 'Testuj mikrofon',
  micTestStop: 'Zatrzymaj test',
  micDenied: 'Brak dostępu do mikrofonu',
  ms: 'ms',
  openVoice: 'Otwórz głos',
  errors: {
    wrong_password: 'Błędne hasło',
    channel_full: 'Kanał jest pełny',
    channel_not_found: 'Kanał już nie istnieje',
    empty_name: 'Nazwa kanału jest wymagana',
    empty_password: 'Hasło jest wymagane',
    too_many_channels: 'Zbyt wiele aktywnych kanałów',
    no_owner: 'Kanał nie ma właściciela',
    request_rejected: 'Prośba odrzucona',
    connect_failed: 'Nie udało się połączyć z kanałem',
    network: 'Serwer głosowy nieosiągalny',
  },
};

const cs: VoiceTexts = {
  title: 'Hlas',
  connecting: 'Připojování…',
  connected: 'Připojeno',
  offline: 'Hlasový server nedostupný',
  retry: 'Zkusit znovu',
  createBtn: 'Vytvořit kanál',
  cancel: 'Zrušit',
  createTitle: 'Nový kanál',
  nameLabel: 'Název',
  namePlaceholder: 'Četa Alfa',
  modeLabel: 'Přístup',
  modes: { open: 'Otevřený', password: 'Heslo', request: 'Na žádost' },
  passwordLabel: 'Heslo',
  passwordPlaceholder: 'Heslo kanálu',
  limitLabel: 'Míst',
  createSubmit: 'Vytvořit a vstoupit',
  channelsHead: 'Kanály',
  emptyChannel: 'Prázdný',
  join: 'Vstoupit',
  knock: 'Požádat o přístup',
  enterPassword: 'Heslo',
  waitingApproval: 'Čeká se na schválení…',
  cancelRequest: 'Zrušit žádost',
  requestsHead: 'Žádosti o vstup',
  wantsToJoin: (callsign, channel) => `${callsign} žádá o vstup do „${channel}“`,
  approve: 'Povolit',
  reject: 'Odmítnout',
  activeHead: 'V kanálu',
  leave: 'Odejít',
  deleteChannel: 'Smazat',
  mute: 'Mikrofon',
  muted: 'Mikrofon vyp.',
  deafen: 'Zvuk',
  deafened: 'Zvuk vyp.',
  you: 'vy',
  owner: 'vlastník',
  noActiveTitle: 'Žádný aktivní kanál',
  noActiveBody:
    'Do otevřených kanálů se vstupuje hned, kanály s heslem chtějí klíč, kanály na žádost čekají na schválení vlastníka.',
  devicesHead: 'Zvuk',
  micLabel: 'Mikrofon',
  outLabel: 'Výstup',
  defaultDevice: 'Výchozí systémové',
  micTest: 'Vyzkoušet mikrofon',
  micTestStop: 'Zastavit test',
  micDenied: 'Přístup k mikrofonu odepřen',
  ms: 'ms',
  openVoice: 'Otevřít hlas',
  errors: {
    wrong_password: 'Špatné heslo',
    channel_full: 'Kanál je plný',
    channel_not_found: 'Kanál už neexistuje',
    empty_name: 'Název kanálu je povinný',
    empty_password: 'Heslo je povinné',
    too_many_channels: 'Příliš mnoho aktivních kanálů',
    no_owner: 'Kanál nemá vlastníka',
    request_rejected: 'Žádost zamítnuta',
    connect_failed: 'Nelze se připojit ke kanálu',
    network: 'Hlasový server je nedosažitelný',
  },
};

const de: VoiceTexts = {
  title: 'Sprachchat',
  connecting: 'Verbinde…',
  connected: 'Verbunden',
  offline: 'Sprachserver nicht verfügbar',
  retry: 'Erneut versuchen',
  createBtn: 'Kanal erstellen',
  cancel: 'Abbrechen',
  createTitle: 'Neuer Kanal',
  nameLabel: 'Name',
  namePlaceholder: 'Trupp Alpha',
  modeLabel: 'Zugang',
  modes: { open: 'Offen', password: 'Passwort', request: 'Auf Anfrage' },
  passwordLabel: 'Passwort',
  passwordPlaceholder: 'Kanalpasswort',
  limitLabel: 'Plätze',
  createSubmit: 'Erstellen & beitreten',
  channelsHead: 'Kanäle',
  emptyChannel: 'Leer',
  join: 'Beitreten',
  knock: 'Zugang anfragen',
  enterPassword: 'Passwort',
  waitingApproval: 'Warte auf Freigabe…',
  cancelRequest: 'Anfrage zurückziehen',
  requestsHead: 'Beitrittsanfragen',
  wantsToJoin: (callsign, channel) => `${callsign} möchte „${channel}“ beitreten`,
  approve: 'Zulassen',
  reject: 'Ablehnen',
  activeHead: 'Im Kanal',
  leave: 'Verlassen',
  deleteChannel: 'Löschen',
  mute: 'Mikro',
  muted: 'Mikro aus',
  deafen: 'Ton',
  deafened: 'Ton aus',
  you: 'du',
  owner: 'Besitzer',
  noActiveTitle: 'Kein aktiver Kanal',
  noActiveBody:
    'Offenen Kanälen trittst du sofort bei, Passwortkanäle fragen nach dem Schlüssel, Anfragekanäle warten auf die Freigabe des Besitzers.',
  devicesHead: 'Audio',
  micLabel: 'Mikrofon',
  outLabel: 'Ausgabe',
  defaultDevice: 'Systemstandard',
  micTest: 'Mikrofon testen',
  micTestStop: 'Test beenden',
  micDenied: 'Kein Zugriff auf das Mikrofon',
  ms: 'ms',
  openVoice: 'Sprachchat öffnen',
  errors: {
    wrong_password: 'Falsches Passwort',
    channel_full: 'Kanal ist voll',
    channel_not_found: 'Kanal existiert nicht mehr',
    empty_name: 'Kanalname erforderlich',
    empty_password: 'Passwort erforderlich',
    too_many_channels: 'Zu viele aktive Kanäle',
    no_owner: 'Kanal hat keinen Besitzer',
    request_rejected: 'Anfrage abgelehnt',
    connect_failed: 'Verbindung zum Kanal fehlgeschlagen',
    network: 'Sprachserver nicht erreichbar',
  },
};

export const VOICE_TEXTS: Readonly<Record<Language, VoiceTexts>> = { en, ru, uk, pl, cs, de };

// The banner's text of an error code; codes the page does not know read as "network".
export function voiceErrorText(t: VoiceTexts, code: string): string {
  if (code === 'mic_denied') return t.micDenied;
  return Object.prototype.hasOwnProperty.call(t.errors, code) ? t.errors[code as keyof ErrorTexts] : t.errors.network;
}
