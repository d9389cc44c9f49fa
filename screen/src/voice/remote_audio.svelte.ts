// The other participants' audio: a hidden element per remote track, routed through a gain node of
// the page's audio context while that runs (so volumes above 100 % work), and the stored volumes.

import type { AudioContextLike, AudioElementLike, AudioNodeLike, GainNodeLike, TrackLike } from './media';
import { gainOf, readKey, readVolumes, VOICE_KEYS, withVolume, writeKey, type Volumes } from './rules';
import type { VoiceShared } from './voice_shared.svelte';

export interface RemoteAudioLinks {
  deafened(): boolean;
  selectedOutput(): string;
  inRoom(): boolean;
}

interface RemoteNode {
  identity: string;
  track: TrackLike;
  element: AudioElementLike;
  source?: AudioNodeLike;
  gain?: GainNodeLike;
}

export class RemoteAudio {
  volumes: Volumes = $state.raw({});

  #ctx: AudioContextLike | null = null;
  #nodes = new Map<string, RemoteNode>();

  readonly #shared: VoiceShared;
  readonly #links: RemoteAudioLinks;

  constructor(shared: VoiceShared, links: RemoteAudioLinks) {
    this.#shared = shared;
    this.#links = links;
    this.volumes = readVolumes(readKey(shared.deps.storage, VOICE_KEYS.volumes));
  }

  ensureContext(): void {
    if (!this.#ctx) {
      try {
        this.#ctx = this.#shared.deps.createAudioContext();
      } catch {
        this.#ctx = null;
      }
    }
    const ctx = this.#ctx;
    if (!ctx) return;
    if (ctx.state === 'suspended') {
      ctx
        .resume()
        .then(() => {
          if (this.#ctx === ctx) this.applyGains();
        })
        // The elements keep playing by themselves.
        .catch(this.#shared.logged('resumeAudio'));
    }
    const output = this.#links.selectedOutput();
    if (output && ctx.setSinkId) ctx.setSinkId(output).catch(this.#shared.logged('setSinkId'));
  }

  attach(track: TrackLike, identity: string): void {
    if (track.kind !== 'audio') return;
    const key = track.sid ?? `${identity}-audio`;
    this.detach(key);
    const element = this.#shared.deps.createAudioElement();
    track.attach(element);
    const node: RemoteNode = { identity, track, element };
    const ctx = this.#ctx;
    if (ctx && track.mediaStream) {
      try {
        const source = ctx.createMediaStreamSource(track.mediaStream);
        const gain = ctx.createGain();
        gain.gain.value = this.#gain(identity);
        source.connect(gain);
        gain.connect(ctx.destination);
        node.source = source;
        node.gain = gain;
      } catch {
        // The element plays by itself then.
      }
    }
    this.#nodes.set(key, node);
    this.#applyGain(node);
    if (this.#shared.supportsOutputSelect && element.setSinkId)
      element.setSinkId(this.#links.selectedOutput()).catch(this.#shared.logged('setSinkId'));
  }

  detach(key: string): void {
    const node = this.#nodes.get(key);
    if (!node) return;
    this.#nodes.delete(key);
    try {
      node.source?.disconnect();
      node.gain?.disconnect();
    } catch {
      // Already apart.
    }
    try {
      node.track.detach(node.element);
    } catch {
      // The track may have ended.
    }
    node.element.srcObject = null;
    node.element.remove();
  }

  detachParticipant(identity: string): void {
    for (const [key, node] of [...this.#nodes]) if (node.identity === identity) this.detach(key);
  }

  // Every node detached and the audio context closed.
  close(): void {
    for (const key of [...this.#nodes.keys()]) this.detach(key);
    const ctx = this.#ctx;
    this.#ctx = null;
    ctx?.close().catch(this.#shared.logged('closeAudio'));
  }

  // The context and every element play to this output device ('' for the default).
  route(sink: string): void {
    const failed = this.#shared.logged('setSinkId');
    this.#ctx?.setSinkId?.(sink).catch(failed);
    for (const node of this.#nodes.values()) node.element.setSinkId?.(sink).catch(failed);
  }

  #gain(identity: string): number {
    return gainOf(this.volumes, identity, this.#links.deafened());
  }

  // Through the graph while the context runs (so volumes above 100 % work), else on the element.
  #applyGain(node: RemoteNode): void {
    const g = this.#gain(node.identity);
    if (node.gain && this.#ctx?.state === 'running') {
      node.element.muted = true;
      node.gain.gain.value = g;
    } else {
      node.element.volume = Math.min(1, g);
      node.element.muted = g === 0;
    }
  }

  applyGains(): void {
    for (const node of this.#nodes.values()) this.#applyGain(node);
  }

  setParticipantVolume(identity: string, value: number): void {
    if (!Number.isFinite(value)) return;
    this.volumes = withVolume(this.volumes, identity, value);
    writeKey(this.#shared.deps.storage, VOICE_KEYS.volumes, JSON.stringify(this.volumes));
    this.applyGains();
    if (this.#shared.useNativeBackend && this.#links.inRoom())
      void this.#shared.invokeQuiet('voice_native_set_volume', { identity, pct: this.volumes[identity] });
  }
}
