// The snapshot records that the sentence builders read, as the launcher writes them: enum values in
// capitals, records with data tagged by `code` or `kind`, absent values as null.

export type Action =
  | 'LAUNCH'
  | 'START_STEAM'
  | 'RESTART_STEAM'
  | 'OPEN_WORKSHOP'
  | 'OPEN_CONFIG'
  | 'OPEN_LOG'
  | 'VALIDATE_GAME'
  | 'OPEN_DOWNLOADS'
  | 'DOWNLOAD_MODS'
  | 'CHECK_MOD_FILES'
  | 'REDOWNLOAD_MOD'
  | 'CHECK_CONNECTION'
  | 'FIX_AS_ADMIN'
  | 'SAVE_SETTINGS'
  | 'UPDATE_LAUNCHER'
  | 'CHECK_UPDATE'
  | 'OPEN_NEWS'
  | 'OPEN_COMMUNITY'
  | 'SIGN_IN'
  | 'SIGN_OUT';

export type DocumentError =
  | {
      code:
        | 'MISSING'
        | 'NOT_FETCHED'
        | 'TOO_LARGE'
        | 'UNSIGNED'
        | 'BAD_KEY'
        | 'BAD_SIGNATURE'
        | 'SIGNATURE_MISMATCH'
        | 'NOT_JSON'
        | 'WRONG_SERVER'
        | 'EXPIRED'
        | 'EMPTY'
        | 'TOO_MANY';
    }
  | { code: 'UNKNOWN_SCHEMA'; schema: number }
  | { code: 'BAD_FIELD'; detail: string }
  | { code: 'ROLLBACK'; accepted: number; got: number }
  | { code: 'BELOW_MINIMUM'; min: number; got: number }
  | { code: 'DUPLICATE'; id: string }
  | { code: 'UNREADABLE'; detail: string }
  | { code: 'STATE_UNAVAILABLE'; detail: string };

export type ConfigError =
  | { code: 'UNREADABLE' | 'INVALID'; file: string; detail: string }
  | { code: 'BAD_ID' | 'DUPLICATE_ID' | 'BAD_HOST' | 'BAD_PORT' | 'BAD_KEY'; id: string }
  | { code: 'BAD_TEXT'; field: string }
  | { code: 'CATALOG_REJECTED'; error: DocumentError }
  | { code: 'NO_SERVERS' };

export type ProfileNameError = 'EMPTY' | 'TOO_LONG' | 'BAD_CHARACTER';

export type ClosedReason = 'RESTART' | 'STARTING' | 'BY_ADMIN' | 'DOWN' | 'OTHER';

export type CrashCause = 'GRAPHICS_DRIVER' | 'OUT_OF_MEMORY';

// Problem codes that carry nothing but their code.
export type PlainProblemCode =
  | 'STEAM_NOT_FOUND'
  | 'DAYZ_NOT_FOUND'
  | 'STEAM_NOT_RUNNING'
  | 'STEAM_SIGNED_OUT'
  | 'DAYZ_UPDATE_QUEUED'
  | 'DAYZ_APPLYING'
  | 'DAYZ_UPDATE_PAUSED'
  | 'DAYZ_VALIDATING'
  | 'DAYZ_FILES_BROKEN'
  | 'DAYZ_STATE_UNKNOWN'
  | 'BATTLEYE_MISSING'
  | 'LAUNCHER_UPDATE_REQUIRED'
  | 'LAUNCHER_UPDATING'
  | 'SERVER_UNAVAILABLE'
  | 'SERVER_UNREACHABLE'
  | 'MOD_LIST_INCOMPLETE'
  | 'PASSPORT_STALE'
  | 'CHANGED'
  | 'RUNNING'
  | 'LAUNCHING'
  | 'READY'
  | 'LAUNCH_TIMED_OUT'
  | 'BATTLEYE_FAILED'
  | 'ALREADY_LAUNCHING'
  | 'ANTIVIRUS_BLOCKED'
  | 'BAD_WORKSHOP_ID'
  | 'NEWS_NOT_FOUND';

export type ModsCountCode =
  | 'MODS_MISSING'
  | 'MODS_DOWNLOADING'
  | 'MODS_UPDATE_PENDING'
  | 'MODS_UNKNOWN'
  | 'MODS_MISMATCH'
  | 'SERVER_UPDATING'
  | 'SERVER_REJECTED_UPDATE';

export type Problem =
  | { code: PlainProblemCode }
  | { code: 'CONFIG'; error: ConfigError }
  | { code: 'SERVER_NOT_FOUND'; id: string }
  | { code: 'DAYZ_DOWNLOADING'; size: number }
  | { code: 'MAP_COUNT_LOW'; have: number; need: number }
  | { code: 'PASSPORT_REJECTED'; error: DocumentError }
  | { code: 'LAUNCHER_BELOW_MINIMUM'; min: string }
  | { code: 'SERVER_CLOSED'; reason: ClosedReason; open_at?: number | null }
  | { code: 'GAME_VERSION_MISMATCH' | 'SERVER_GAME_UPDATING'; client: string; server: string }
  | { code: ModsCountCode; count: number }
  | { code: 'GAME_EXITED_EARLY'; after_secs: number }
  | { code: 'GAME_CRASHED'; cause?: CrashCause | null }
  | { code: 'ACTION_FAILED'; action: Action; detail: string }
  | { code: 'BAD_PROFILE_NAME'; error: ProfileNameError };

export type Fix =
  | 'BATTLEYE_SERVICE'
  | 'FIREWALL'
  | 'CLOCK'
  | 'PAGE_FILE'
  | 'DNS_CACHE'
  | 'FOREIGN_DLLS'
  | 'STOP_GAME'
  | 'DISK_CLEANUP'
  | 'PROTECTION_HISTORY'
  | 'RANSOMWARE_PROTECTION';

export type BattlEyeServiceState = 'MISSING' | 'DISABLED' | 'BROKEN' | 'STOPPED' | 'RUNNING';

export type LossPlace = 'HOME' | 'PROVIDER' | 'BEYOND' | 'SERVER';

export type PlainFindingKind =
  | 'NO_INTERNET'
  | 'DNS_FAILS'
  | 'CDN_UNREACHABLE'
  | 'STEAM_UNREACHABLE'
  | 'SERVER_SILENT'
  | 'SERVER_CLOSED'
  | 'SERVER_NO_ANSWER'
  | 'PAGE_FILE_OFF'
  | 'DOCUMENTS_IN_CLOUD'
  | 'GAME_STUCK'
  | 'PROXY_ON';

export type NamesFindingKind =
  | 'VPN_ROUTE'
  | 'VPN_UP'
  | 'VPN_ON'
  | 'FOREIGN_DLLS'
  | 'FIREWALL_BLOCKS'
  | 'DEFENDER_THREAT'
  | 'FOLDER_ACCESS_BLOCKED'
  | 'HOSTS_OVERRIDE';

export type Finding =
  | { kind: PlainFindingKind }
  | { kind: 'LOSSY'; lost: number; sent: number }
  | { kind: 'HIGH_PING'; ms: number }
  | { kind: 'JUMPY'; spread_ms: number }
  | { kind: NamesFindingKind; names: string[] }
  | { kind: 'CLOCK_OFF'; seconds: number }
  | { kind: 'BATTLEYE_SERVICE'; state: BattlEyeServiceState }
  | { kind: 'DISK_LOW'; free: number }
  | { kind: 'MEMORY_LOW'; bytes: number }
  | { kind: 'MOD_DAMAGED'; id: string; name: string }
  | { kind: 'LOSS_FROM'; hop: number; place: LossPlace };

export type ModFault =
  | { kind: 'NO_FOLDER' | 'NO_ADDONS' | 'UNREADABLE' }
  | { kind: 'UNSIGNED'; count: number }
  | { kind: 'DAMAGED'; names: string[] }
  | { kind: 'SMALLER'; missing: number };

export type ModsJobPhase =
  | 'SUBSCRIBING'
  | 'QUEUED'
  | 'DOWNLOADING'
  | 'INSTALLING'
  | 'DONE'
  | 'FAILED';

export interface ModsJobItem {
  id: string;
  phase: ModsJobPhase;
  downloaded: number;
  total: number;
}

export type ModsJobProblem =
  | { kind: 'UNSUPPORTED' | 'STEAM_UNAVAILABLE' | 'SIGNED_OUT' | 'STALLED' | 'HELPER_FAILED' }
  | { kind: 'ITEM_FAILED'; id: string; result: number };

export interface ModsJob {
  supported: boolean;
  running: boolean;
  items: ModsJobItem[];
  problem: ModsJobProblem | null;
  steam_starting: boolean;
}

// Who brings the server's mods into order (the store's verdict).
export type ModsBy = 'UNSIGNED' | 'ASK' | 'LAUNCHER' | 'MISMATCH';

export type Sky = 'CLEAR' | 'CLOUDY' | 'OVERCAST' | 'FOG' | 'RAIN' | 'SNOW';

export interface Weather {
  temperature: number;
  sky: Sky;
  wind: number;
  observed_at: number;
}

export interface Played {
  seconds: number;
  last_seen: number | null;
}
