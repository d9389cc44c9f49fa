// The page's voice client: channels and requests on the voice service (REST and a live socket),
// the media room, the remote audio, the microphone and speaker choices and the microphone test,
// each a part of its own over the same surroundings; the store joins them and is what the
// screens draw and call.

import type { ChannelMode, JoinResult } from './types';
import { MediaRoom } from './media_room.svelte';
import { MicTest } from './mic_test.svelte';
import { RemoteAudio } from './remote_audio.svelte';
import { VoiceChannels } from './voice_channels.svelte';
import { VoiceDevices } from './voice_devices.svelte';
import { VoiceShared, type VoiceDeps } from './voice_shared.svelte';
import { VoiceSocket } from './voice_socket.svelte';

export class VoiceStore {
  readonly clientId: string;
  screenMounts = 0;

  readonly #shared: VoiceShared;
  readonly #socket: VoiceSocket;
  readonly #channels: VoiceChannels;
  readonly #room: MediaRoom;
  readonly #audio: RemoteAudio;
  readonly #devices: VoiceDevices;
  readonly #mic: MicTest;

  constructor(deps: VoiceDeps) {
    const shared = new VoiceShared(deps);
    this.#shared = shared;
    this.clientId = shared.clientId;
    const releaseIfIdle = () => this.releaseIfIdle();
    this.#audio = new RemoteAudio(shared, {
      deafened: () => this.#room.deafened,
      selectedOutput: () => this.#devices.selectedOutput,
      inRoom: () => this.#room.connected,
    });
    this.#devices = new VoiceDevices(shared, {
      inRoom: () => this.#room.connected,
      switchDevice: (kind, id) => this.#room.switchDevice(kind, id),
      route: (sink) => this.#audio.route(sink),
      micTesting: () => this.#mic.micTesting,
      startMicTest: () => this.#mic.start(),
    });
    this.#mic = new MicTest(shared, {
      selectedInput: () => this.#devices.selectedInput,
      refreshDevices: (mayAsk) => this.#devices.refreshDevices(mayAsk),
    });
    this.#room = new MediaRoom(shared, this.#audio, {
      selectedInput: () => this.#devices.selectedInput,
      selectedOutput: () => this.#devices.selectedOutput,
      refreshDevices: (mayAsk) => this.#devices.refreshDevices(mayAsk),
      stopMicTest: () => this.#mic.stop(),
      joined: () => (this.#channels.myPending = null),
      releaseIfIdle,
    });
    this.#channels = new VoiceChannels(shared, {
      joinedChannelId: () => this.#room.activeChannelId,
      inRoom: () => this.#room.connected,
      enteringRoom: () => this.#room.connecting,
      connectMedia: (token, url, channel) => this.#room.connect(token, url, channel),
      leaveChannel: () => this.#room.leave(),
      renamed: (channel) => this.#room.follow(channel),
      releaseIfIdle,
    });
    this.#socket = new VoiceSocket(shared, {
      busy: () => this.screenMounts > 0 || this.connected || this.connecting || this.myPending !== null,
      onMessage: (msg) => this.#channels.onMessage(msg),
    });
  }

  // ---- observable ----

  get wsState() {
    return this.#socket.wsState;
  }
  get channels() {
    return this.#channels.channels;
  }
  get pendingForOwner() {
    return this.#channels.pendingForOwner;
  }
  get myPending() {
    return this.#channels.myPending;
  }
  get connecting() {
    return this.#room.connecting;
  }
  get connected() {
    return this.#room.connected;
  }
  get activeChannelId() {
    return this.#room.activeChannelId;
  }
  get activeChannelName() {
    return this.#room.activeChannelName;
  }
  get activeChannelMode() {
    return this.#room.activeChannelMode;
  }
  get members() {
    return this.#room.members;
  }
  get muted() {
    return this.#room.muted;
  }
  get deafened() {
    return this.#room.deafened;
  }
  get volumes() {
    return this.#audio.volumes;
  }
  get pingMs() {
    return this.#room.pingMs;
  }
  get transport() {
    return this.#room.transport;
  }
  // The screen clears it before a new attempt.
  get errorCode() {
    return this.#shared.errorCode;
  }
  set errorCode(code: string | null) {
    this.#shared.errorCode = code;
  }
  get errorDetail() {
    return this.#shared.errorDetail;
  }
  get inputs() {
    return this.#devices.inputs;
  }
  get outputs() {
    return this.#devices.outputs;
  }
  get selectedInput() {
    return this.#devices.selectedInput;
  }
  get selectedOutput() {
    return this.#devices.selectedOutput;
  }
  get micTesting() {
    return this.#mic.micTesting;
  }
  get micLevel() {
    return this.#mic.micLevel;
  }
  get supportsOutputSelect() {
    return this.#shared.supportsOutputSelect;
  }
  get useNativeBackend() {
    return this.#shared.useNativeBackend;
  }

  // Whether the nav marks the voice entry.
  get navDot(): boolean {
    return this.connected || this.pendingForOwner.length > 0;
  }

  // ---- service connection ----

  setCallsignProvider(provider: () => string): void {
    this.#shared.setCallsignProvider(provider);
  }

  setScreenOpen(open: boolean): void {
    if (open) {
      this.screenMounts += 1;
      this.ensureConnected();
      return;
    }
    this.screenMounts = Math.max(0, this.screenMounts - 1);
    if (this.screenMounts === 0) {
      this.stopMicTest();
      this.releaseIfIdle();
    }
  }

  ensureConnected(): void {
    void this.fetchChannels();
    void this.refreshDevices(false);
    this.#socket.want();
  }

  releaseIfIdle(): void {
    this.#socket.releaseIfIdle();
  }

  // ---- channels ----

  fetchChannels(): Promise<void> {
    return this.#channels.fetchChannels();
  }
  createChannel(name: string, mode: ChannelMode, password: string, maxParticipants: number): Promise<boolean> {
    return this.#channels.createChannel(name, mode, password, maxParticipants);
  }
  joinChannel(id: string, password?: string): Promise<JoinResult> {
    return this.#channels.joinChannel(id, password);
  }
  cancelMyRequest(): Promise<void> {
    return this.#channels.cancelMyRequest();
  }
  approveRequest(id: string): Promise<void> {
    return this.#channels.approveRequest(id);
  }
  rejectRequest(id: string): Promise<void> {
    return this.#channels.rejectRequest(id);
  }
  deleteChannel(id: string): Promise<void> {
    return this.#channels.deleteChannel(id);
  }

  // Joins the media room of a grant the way a service answer would (the window tests drive the
  // store through this); an incomplete grant changes nothing.
  joinGrant(raw: unknown): Promise<boolean> {
    return this.#channels.joinGrant(raw);
  }

  // ---- media room ----

  leaveChannel(keepSocket = false): Promise<void> {
    return this.#room.leave(keepSocket);
  }
  toggleMute(): Promise<void> {
    return this.#room.toggleMute();
  }
  toggleDeafen(): Promise<void> {
    return this.#room.toggleDeafen();
  }
  setParticipantVolume(identity: string, value: number): void {
    this.#audio.setParticipantVolume(identity, value);
  }

  // ---- devices and the microphone test ----

  refreshDevices(mayAsk: boolean): Promise<void> {
    return this.#devices.refreshDevices(mayAsk);
  }
  setInputDevice(id: string): Promise<void> {
    return this.#devices.setInputDevice(id);
  }
  setOutputDevice(id: string): Promise<void> {
    return this.#devices.setOutputDevice(id);
  }
  startMicTest(): Promise<void> {
    return this.#mic.start();
  }
  stopMicTest(): void {
    this.#mic.stop();
  }
}
