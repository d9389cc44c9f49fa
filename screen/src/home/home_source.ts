// The home view's inputs as the launcher store holds them at one moment.

import type { LauncherStore } from '../store';
import type { Copied, HomeInputs } from './home_view';

export function homeInputsOf(store: LauncherStore, now: number, copied: Copied): HomeInputs {
  return {
    lang: store.lang,
    snapshot: store.snapshot,
    ready: store.ready,
    serverName: store.server?.name ?? '',
    modsReady: store.modsReady,
    modsBy: store.modsBy,
    modsJob: store.modsJob,
    error: store.error,
    byHand: store.errorAddress,
    modsPercent: store.modsPercent,
    restartOffer: store.restartOffer,
    restartIn: store.restartIn(now),
    copied,
    now,
  };
}
