// What every part of the voice client shares: its surroundings, its identity, the last failure
// and the choice between the web's media path and the launcher's native one.

import type { Bridge } from '../bridge/bridge';
import type { CommandCall } from '../bridge/commands';
import type { Credentials, FetchLike } from './api';
import type { AudioContextLike, AudioElementLike, MediaDevicesLike, RoomLike, RoomOptions, SocketLike } from './media';
import type { VoiceOrigin } from './origin';
import { readIdentity, type StorageLike } from './rules';

export interface VoiceDeps {
  origin: VoiceOrigin;
  storage: StorageLike | null;
  random(bytes: Uint8Array): void;
  fetch: FetchLike;
  openSocket(url: string): SocketLike;
  // The launcher's interface; null outside the launcher.
  bridge: Bridge | null;
  hasWebRTC: boolean;
  // Whether media elements can change their output device.
  canSelectOutput: boolean;
  createRoom(options: RoomOptions): RoomLike;
  createAudioContext(): AudioContextLike | null;
  createAudioElement(): AudioElementLike;
  media: MediaDevicesLike | null;
  requestFrame(cb: () => void): number;
  cancelFrame(id: number): void;
  log(...parts: unknown[]): void;
}

export function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  return String(e);
}

// A failure as the log shows it: the launcher refuses with problem records, which read as JSON.
function logLine(e: unknown): string {
  if (typeof e !== 'object' || e === null || e instanceof Error) return messageOf(e);
  try {
    return JSON.stringify(e) ?? String(e);
  } catch {
    return String(e);
  }
}

export class VoiceShared {
  errorCode: string | null = $state(null);
  errorDetail = $state('');
  supportsOutputSelect = $state(false);
  useNativeBackend: boolean;

  readonly clientId: string;
  readonly #clientSecret: string;
  #detection: Promise<void> | null = null;
  #callsign: () => string = () => '';

  constructor(readonly deps: VoiceDeps) {
    const id = readIdentity(deps.storage, deps.random);
    this.clientId = id.clientId;
    this.#clientSecret = id.clientSecret;
    const shell = deps.bridge !== null;
    this.useNativeBackend = !deps.hasWebRTC && shell;
    this.supportsOutputSelect = this.useNativeBackend || deps.canSelectOutput;
  }

  credentials(): Credentials {
    return { clientId: this.clientId, clientSecret: this.#clientSecret };
  }

  clearError(): void {
    this.errorCode = null;
    this.errorDetail = '';
  }

  // ---- backend detection ----

  detect(): Promise<void> {
    this.#detection ??= this.#runDetection();
    return this.#detection;
  }

  async #runDetection(): Promise<void> {
    const bridge = this.deps.bridge;
    if (!bridge) {
      this.useNativeBackend = false;
      return;
    }
    try {
      const answer = await bridge.invoke<unknown>('voice_native_supported');
      // The answer decides either way: a false answer must not leave the native path chosen.
      this.useNativeBackend = answer === true;
      this.supportsOutputSelect = this.useNativeBackend || this.deps.canSelectOutput;
    } catch {
      // The first guess stands.
    }
  }

  invoke(...call: CommandCall): Promise<unknown> {
    const bridge = this.deps.bridge;
    if (!bridge) return Promise.reject(new Error('the launcher interface is not available'));
    return bridge.invoke(...call);
  }

  // A command whose failure the voice screen does not show: it is only logged.
  invokeQuiet(...call: CommandCall): Promise<void> {
    return this.invoke(...call).then(() => undefined, this.logged(call[0]));
  }

  // ---- the page's log ----

  logFailure(step: string, error: unknown): void {
    this.deps.log(`[KOVRA Voice] ${step} failed:`, logLine(error));
  }

  // The same, as a promise's rejection handler.
  logged(step: string): (error: unknown) => void {
    return (error) => this.logFailure(step, error);
  }

  // ---- the user's callsign ----

  setCallsignProvider(provider: () => string): void {
    this.#callsign = provider;
  }

  callsignNow(): string {
    try {
      return this.#callsign().trim();
    } catch {
      return '';
    }
  }
}
