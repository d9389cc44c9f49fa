// The home view's three status cells (DayZ, Mods, Server), each a tone and a text from the
// selected server's readiness.

import { TEXTS, type Language } from '../texts';
import type { HomeReadiness, Row, Tone } from './home_record';

function row(tone: Tone, text: string): Row {
  return { tone, text };
}

export function dayzCell(lang: Language, boot: boolean, R: HomeReadiness): Row {
  const d = TEXTS[lang].dayz;
  if (boot) return row('busy', d.checking);
  const fine = (): Row => {
    if (R.steam_login_unchecked) return row('ok', d.loginUnchecked);
    if (R.version_unchecked) return row('ok', d.readyUnchecked);
    return row('ok', d.ready);
  };
  switch (R.state) {
    case 'BOOTING':
      return row('busy', d.checking);
    case 'CONFIG_ERROR':
    case 'LAUNCHER_UPDATE_REQUIRED':
      return R.server_id === '' ? row('wait', d.none) : fine();
    case 'STEAM_NOT_FOUND':
      return row('bad', d.steamNotFound);
    case 'STEAM_NOT_RUNNING':
      return row('wait', d.steamNotRunning);
    case 'STEAM_LOGIN_REQUIRED':
      return row('wait', d.steamLogin);
    case 'BATTLEYE_MISSING':
      return row('bad', d.battleye);
    case 'DAYZ_NOT_FOUND':
      return row('bad', d.notInstalled);
    case 'DAYZ_UPDATE_REQUIRED':
      switch (R.notice.code) {
        case 'DAYZ_UPDATE_QUEUED':
          return row('wait', d.queued);
        case 'DAYZ_UPDATE_PAUSED':
          return row('wait', d.paused);
        case 'DAYZ_VALIDATING':
          return row('busy', d.validating);
        case 'DAYZ_FILES_BROKEN':
          return row('bad', d.broken);
        case 'DAYZ_STATE_UNKNOWN':
          return row('bad', d.stateUnknown);
        default:
          return row('busy', d.updating);
      }
    case 'GAME_VERSION_MISMATCH':
      return row('busy', d.versionMismatch);
    case 'SYSTEM_SETUP_REQUIRED':
      return row('bad', d.setup);
    default:
      return fine();
  }
}

export function modsCell(lang: Language, boot: boolean, R: HomeReadiness, ready: number): Row {
  const t = TEXTS[lang];
  if (boot || R.state === 'BOOTING') return row('busy', t.dayz.checking);
  const m = R.mods.length;
  if (R.server === null && m === 0) return row('wait', t.modsRow.noData);
  if (R.mods_incomplete) return row('bad', t.modsRow.incomplete);
  if (ready < m) {
    const downloading = R.mods.some((mod) => mod.state === 'DOWNLOADING');
    return row(downloading ? 'busy' : 'wait', t.modsRow.some(ready, m));
  }
  if (m === 0) return row('ok', t.modsRow.none);
  return row('ok', t.modsRow.all(m));
}

export function serverCell(lang: Language, boot: boolean, noServer: boolean, R: HomeReadiness): Row {
  const t = TEXTS[lang];
  const s = t.serverRow;
  if (boot) return row('busy', s.checking);
  if (noServer) return row('wait', t.dayz.none);
  if (R.notice.code === 'SERVER_CLOSED') {
    const soon = R.notice.reason === 'RESTART' || R.notice.reason === 'STARTING';
    return soon ? row('busy', s.restarting) : row('bad', s.closed);
  }
  if (R.server !== null && R.state === 'SERVER_UPDATING') return row('busy', s.updating);
  if (R.server !== null) return row('ok', s.online);
  if (R.state === 'SERVER_UNAVAILABLE') return row('bad', s.offline);
  return row('busy', s.checking);
}
