// The page's one voice client, wired to the browser, the media library and the launcher.

import { shellBridge, shellInterface } from '../bridge/bridge';
import { createLiveKitRoom } from './livekit_room';
import { BUILT_ORIGIN } from './origin';
import type { AudioContextLike, AudioElementLike, SocketLike } from './media';
import type { StorageLike } from './rules';
import { VoiceStore } from './voice_store.svelte';

function pageStorage(): StorageLike | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function audioElement(): AudioElementLike {
  const el = document.createElement('audio');
  el.autoplay = true;
  el.hidden = true;
  document.body.appendChild(el);
  return el as unknown as AudioElementLike;
}

function audioContext(): AudioContextLike | null {
  return typeof AudioContext === 'undefined' ? null : (new AudioContext() as unknown as AudioContextLike);
}

export function createPageVoice(): VoiceStore {
  const media = typeof navigator !== 'undefined' ? (navigator.mediaDevices ?? null) : null;
  return new VoiceStore({
    origin: BUILT_ORIGIN,
    storage: pageStorage(),
    random: (bytes) => crypto.getRandomValues(bytes),
    fetch: (url, init) => fetch(url, init),
    openSocket: (url) => new WebSocket(url) as unknown as SocketLike,
    bridge: shellInterface() ? shellBridge : null,
    hasWebRTC: typeof RTCPeerConnection !== 'undefined',
    canSelectOutput: typeof HTMLMediaElement !== 'undefined' && 'setSinkId' in HTMLMediaElement.prototype,
    createRoom: createLiveKitRoom,
    createAudioContext: audioContext,
    createAudioElement: audioElement,
    media: media
      ? {
          enumerateDevices: () => media.enumerateDevices(),
          getUserMedia: media.getUserMedia ? (c) => media.getUserMedia(c) : undefined,
        }
      : null,
    requestFrame: (cb) => requestAnimationFrame(cb),
    cancelFrame: (id) => cancelAnimationFrame(id),
    log: (...parts) => console.error(...parts),
  });
}
