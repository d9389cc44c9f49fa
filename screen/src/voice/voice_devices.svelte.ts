// The microphone and output device lists and choices, from the web's media devices or the
// launcher's native voice, stored between page lives.

import { matchNativeDevice, readDevices, readKey, VOICE_KEYS, webDevices, writeKey } from './rules';
import type { Device } from './types';
import type { VoiceShared } from './voice_shared.svelte';

export interface DeviceLinks {
  inRoom(): boolean;
  // The joined web room's active device ('' for the default).
  switchDevice(kind: 'audioinput' | 'audiooutput', id: string): Promise<void>;
  // The remote audio plays to this output ('' for the default).
  route(sink: string): void;
  micTesting(): boolean;
  startMicTest(): Promise<void>;
}

export class VoiceDevices {
  inputs: Device[] = $state.raw([]);
  outputs: Device[] = $state.raw([]);
  selectedInput = $state('');
  selectedOutput = $state('');

  #permissionAsked = false;

  readonly #shared: VoiceShared;
  readonly #links: DeviceLinks;

  constructor(shared: VoiceShared, links: DeviceLinks) {
    this.#shared = shared;
    this.#links = links;
    this.selectedInput = readKey(shared.deps.storage, VOICE_KEYS.inputId) ?? '';
    this.selectedOutput = readKey(shared.deps.storage, VOICE_KEYS.outputId) ?? '';
  }

  async refreshDevices(mayAsk: boolean): Promise<void> {
    await this.#shared.detect();
    if (this.#shared.useNativeBackend) {
      try {
        const answer = (await this.#shared.invoke('voice_native_list_devices')) as Record<string, unknown> | null;
        this.inputs = readDevices(answer?.inputs);
        this.outputs = readDevices(answer?.outputs);
        const input = matchNativeDevice(this.selectedInput, this.inputs);
        if (input !== null) this.#choose('input', input);
        const output = matchNativeDevice(this.selectedOutput, this.outputs);
        if (output !== null) this.#choose('output', output);
      } catch {
        // Lists stay as they were.
      }
      return;
    }
    const media = this.#shared.deps.media;
    if (!media) return;
    try {
      let all = await media.enumerateDevices();
      const unnamed = !all.some((d) => d.kind === 'audioinput' && d.label !== '');
      if (unnamed && mayAsk && !this.#permissionAsked && media.getUserMedia) {
        this.#permissionAsked = true;
        try {
          const stream = await media.getUserMedia({ audio: true });
          for (const t of stream.getTracks()) t.stop();
          all = await media.enumerateDevices();
        } catch {
          // Still unnamed; the lists number them.
        }
      }
      this.inputs = webDevices(all, 'audioinput', 'Mic');
      this.outputs = webDevices(all, 'audiooutput', 'Output');
    } catch {
      // Lists stay as they were.
    }
  }

  #choose(which: 'input' | 'output', id: string): void {
    if (which === 'input') this.selectedInput = id;
    else this.selectedOutput = id;
    writeKey(this.#shared.deps.storage, which === 'input' ? VOICE_KEYS.inputId : VOICE_KEYS.outputId, id || null);
  }

  async setInputDevice(id: string): Promise<void> {
    this.#choose('input', id);
    await this.#shared.detect();
    if (this.#shared.useNativeBackend && this.#links.inRoom()) {
      void this.#shared.invokeQuiet('voice_native_set_input_device', { deviceName: id });
    } else {
      await this.#links.switchDevice('audioinput', id);
    }
    if (this.#links.micTesting()) await this.#links.startMicTest();
  }

  async setOutputDevice(id: string): Promise<void> {
    this.#choose('output', id);
    await this.#shared.detect();
    if (this.#shared.useNativeBackend && this.#links.inRoom()) {
      void this.#shared.invokeQuiet('voice_native_set_output_device', { deviceName: id });
      return;
    }
    await this.#links.switchDevice('audiooutput', id);
    this.#links.route(id || '');
  }
}
