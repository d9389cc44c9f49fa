// The microphone test: the chosen input's level, measured on every frame from the web's capture or
// reported by the launcher's native voice.

import type { AnalyserLike, AudioContextLike } from './media';
import { levelOf } from './rules';
import type { VoiceShared } from './voice_shared.svelte';

export interface MicTestLinks {
  selectedInput(): string;
  refreshDevices(mayAsk: boolean): Promise<void>;
}

export class MicTest {
  micTesting = $state(false);
  micLevel = $state(0);

  micTestGen = 0;
  #testStream: { getTracks(): { stop(): void }[] } | null = null;
  #testCtx: AudioContextLike | null = null;
  #testFrame: number | null = null;
  #nativeLevel: (() => void) | null = null;

  readonly #shared: VoiceShared;
  readonly #links: MicTestLinks;

  constructor(shared: VoiceShared, links: MicTestLinks) {
    this.#shared = shared;
    this.#links = links;
  }

  async start(): Promise<void> {
    const shared = this.#shared;
    await shared.detect();
    this.stop();
    const gen = ++this.micTestGen;
    if (shared.useNativeBackend) {
      await this.#startNative(gen);
      return;
    }
    const media = shared.deps.media;
    if (!media?.getUserMedia) {
      shared.errorCode = 'mic_denied';
      this.stop();
      return;
    }
    const base = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };
    const input = this.#links.selectedInput();
    let stream: { getTracks(): { stop(): void }[] };
    try {
      try {
        stream = await media.getUserMedia({
          audio: input ? { ...base, deviceId: { exact: input } } : base,
        });
      } catch (e) {
        if (!this.#links.selectedInput()) throw e;
        stream = await media.getUserMedia({ audio: true });
      }
    } catch {
      if (gen === this.micTestGen) {
        shared.errorCode = 'mic_denied';
        this.stop();
      }
      return;
    }
    if (gen !== this.micTestGen) {
      for (const t of stream.getTracks()) t.stop();
      return;
    }
    try {
      const ctx = shared.deps.createAudioContext();
      if (!ctx) throw new Error('no audio context');
      this.#testStream = stream;
      this.#testCtx = ctx;
      const analyser: AnalyserLike = ctx.createAnalyser();
      analyser.fftSize = 256;
      ctx.createMediaStreamSource(stream as MediaStream).connect(analyser);
      this.micTesting = true;
      void this.#links.refreshDevices(false);
      const samples = new Uint8Array(128);
      const frame = () => {
        if (!this.micTesting || gen !== this.micTestGen) return;
        analyser.getByteTimeDomainData(samples);
        this.micLevel = levelOf(samples);
        this.#testFrame = shared.deps.requestFrame(frame);
      };
      this.#testFrame = shared.deps.requestFrame(frame);
    } catch {
      if (!this.#testStream) for (const t of stream.getTracks()) t.stop();
      shared.errorCode = 'mic_denied';
      this.stop();
    }
  }

  async #startNative(gen: number): Promise<void> {
    const shared = this.#shared;
    try {
      const stop = await shared.deps.bridge!.listen<unknown>('voice-native-mic-level', (event) => {
        if (gen === this.micTestGen && this.micTesting && typeof event.payload === 'number')
          this.micLevel = event.payload;
      });
      if (gen !== this.micTestGen) {
        stop();
        return;
      }
      this.#nativeLevel = stop;
    } catch {
      // The test runs without a level.
    }
    this.micTesting = true;
    try {
      await shared.invoke('voice_native_mic_test_start', { deviceName: this.#links.selectedInput() });
      if (gen !== this.micTestGen) {
        if (!this.micTesting) void shared.invokeQuiet('voice_native_mic_test_stop');
        return;
      }
      if (shared.errorCode === 'mic_denied') shared.errorCode = null;
    } catch {
      if (gen !== this.micTestGen) return;
      shared.errorCode = 'mic_denied';
      this.stop();
    }
  }

  stop(): void {
    this.micTestGen += 1;
    const wasTesting = this.micTesting;
    this.micTesting = false;
    this.micLevel = 0;
    this.#nativeLevel?.();
    this.#nativeLevel = null;
    if (this.#shared.useNativeBackend && wasTesting) void this.#shared.invokeQuiet('voice_native_mic_test_stop');
    if (this.#testFrame !== null) this.#shared.deps.cancelFrame(this.#testFrame);
    this.#testFrame = null;
    const stream = this.#testStream;
    this.#testStream = null;
    for (const t of stream?.getTracks() ?? []) t.stop();
    const ctx = this.#testCtx;
    this.#testCtx = null;
    ctx?.close().catch(this.#shared.logged('closeMicTest'));
  }
}
