// The voice client's inspection hook on the page's global object, for outside tools that drive
// the page (the window tests): its state, and a media join from a grant. The secret stays out.

import type { VoiceStore } from './voice_store.svelte';

export interface VoiceHook {
  state(): Record<string, unknown>;
  joinGrant(grant: unknown): Promise<boolean>;
}

export function installVoiceInspection(voice: VoiceStore, win: Window = window): void {
  const hook: VoiceHook = {
    state: () => ({
      clientId: voice.clientId,
      wsState: voice.wsState,
      useNativeBackend: voice.useNativeBackend,
      connecting: voice.connecting,
      connected: voice.connected,
      activeChannelId: voice.activeChannelId,
      errorCode: voice.errorCode,
      errorDetail: voice.errorDetail,
    }),
    joinGrant: (grant) => voice.joinGrant(grant),
  };
  (win as unknown as { __voice?: VoiceHook }).__voice = hook;
}
