// The voice service's live socket: opened while some part of the page wants it, retried while it
// is wanted, and its messages handed on as objects.

import type { SocketLike } from './media';
import type { WsState } from './types';
import type { VoiceShared } from './voice_shared.svelte';

export const RETRY_MS = 3000;
export const CONNECT_TIMEOUT_MS = 6000;

export interface SocketLinks {
  // Whether something still needs the socket (an open screen, a room, a waiting request).
  busy(): boolean;
  onMessage(msg: Record<string, unknown>): void;
}

export class VoiceSocket {
  wsState: WsState = $state('idle');

  #ws: SocketLike | null = null;
  #retryTimer: ReturnType<typeof setTimeout> | null = null;
  #connectTimer: ReturnType<typeof setTimeout> | null = null;
  #wsWanted = false;

  readonly #shared: VoiceShared;
  readonly #links: SocketLinks;

  constructor(shared: VoiceShared, links: SocketLinks) {
    this.#shared = shared;
    this.#links = links;
  }

  // Wanted from now on, and opened unless it is open or opening.
  want(): void {
    this.#wsWanted = true;
    if (!this.#ws) this.#connectWs();
  }

  #clearTimers(): void {
    if (this.#retryTimer !== null) clearTimeout(this.#retryTimer);
    if (this.#connectTimer !== null) clearTimeout(this.#connectTimer);
    this.#retryTimer = null;
    this.#connectTimer = null;
  }

  #scheduleRetry(): void {
    this.#retryTimer = setTimeout(() => {
      this.#retryTimer = null;
      this.#connectWs();
    }, RETRY_MS);
  }

  #connectWs(): void {
    if (!this.#wsWanted) return;
    this.#clearTimers();
    this.wsState = 'connecting';
    const deps = this.#shared.deps;
    let ws: SocketLike;
    try {
      ws = deps.openSocket(`${deps.origin.wss}/ws`);
    } catch {
      this.wsState = 'offline';
      this.#scheduleRetry();
      return;
    }
    this.#ws = ws;
    this.#connectTimer = setTimeout(() => {
      this.#connectTimer = null;
      if (this.#ws === ws && this.wsState === 'connecting') ws.close();
    }, CONNECT_TIMEOUT_MS);
    ws.onopen = () => {
      if (this.#ws !== ws) return;
      if (this.#connectTimer !== null) clearTimeout(this.#connectTimer);
      this.#connectTimer = null;
      try {
        ws.send(JSON.stringify({ type: 'auth', ...this.#shared.credentials() }));
      } catch {
        // The close that follows a broken socket retries.
      }
      this.wsState = 'open';
      this.#shared.clearError();
    };
    ws.onclose = () => {
      if (this.#ws !== ws) return;
      if (this.#connectTimer !== null) clearTimeout(this.#connectTimer);
      this.#connectTimer = null;
      this.#ws = null;
      if (!this.#wsWanted) {
        this.wsState = 'idle';
        return;
      }
      this.wsState = 'offline';
      this.#scheduleRetry();
    };
    ws.onerror = () => {};
    ws.onmessage = (ev) => {
      if (this.#ws !== ws) return;
      this.#onMessage(ev.data);
    };
  }

  releaseIfIdle(): void {
    if (this.#links.busy()) return;
    this.#wsWanted = false;
    this.#clearTimers();
    const ws = this.#ws;
    this.#ws = null;
    try {
      ws?.close();
    } catch {
      // Forgotten already; its events are ignored.
    }
    this.wsState = 'idle';
  }

  #onMessage(data: unknown): void {
    if (typeof data !== 'string') return;
    let msg: Record<string, unknown>;
    try {
      const parsed: unknown = JSON.parse(data);
      if (!parsed || typeof parsed !== 'object') return;
      msg = parsed as Record<string, unknown>;
    } catch {
      return;
    }
    this.#links.onMessage(msg);
  }
}
