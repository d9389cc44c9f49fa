// The page's voice client: channels and requests on the voice service (REST and a live socket),
// the media room, the microphone and speaker choices, volumes and the microphone test.

import type { Bridge } from '../bridge/bridge';
import { VoiceApi, type ApiResult, type FetchLike } from './api';
import type {
  AnalyserLike,
  AudioContextLike,
  AudioElementLike,
  AudioNodeLike,
  GainNodeLike,
  MediaDevicesLike,
  RemoteParticipantLike,
  RoomLike,
  RoomOptions,
  SocketLike,
  TrackLike,
} from './media';
import { grantUrlProblem, type VoiceOrigin } from './origin';
import {
  gainOf,
  levelOf,
  linkStats,
  matchNativeDevice,
  readDevices,
  readIdentity,
  readKey,
  readVolumes,
  VOICE_KEYS,
  webDevices,
  withVolume,
  writeKey,
  type StorageLike,
  type Volumes,
} from './rules';
import {
  readChannels,
  readGrantChannel,
  readRequest,
  readRequests,
  type ChannelMode,
  type Device,
  type GrantChannel,
  type JoinRequest,
  type JoinResult,
  type MyPending,
  type VoiceChannel,
  type VoiceMember,
  type WsState,
} from './types';

export const RETRY_MS = 3000;
export const CONNECT_TIMEOUT_MS = 6000;
export const STATS_MS = 3000;
export const NO_WEBRTC = 'RTCPeerConnection unavailable in this WebView';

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

interface RemoteNode {
  identity: string;
  track: TrackLike;
  element: AudioElementLike;
  source?: AudioNodeLike;
  gain?: GainNodeLike;
}

function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  return String(e);
}

export class VoiceStore {
  // ---- observable ----
  wsState: WsState = $state('idle');
  channels: VoiceChannel[] = $state.raw([]);
  pendingForOwner: JoinRequest[] = $state.raw([]);
  myPending: MyPending | null = $state.raw(null);
  connecting = $state(false);
  connected = $state(false);
  activeChannelId: string | null = $state(null);
  activeChannelName = $state('');
  activeChannelMode: ChannelMode = $state('open');
  members: VoiceMember[] = $state.raw([]);
  muted = $state(false);
  deafened = $state(false);
  volumes: Volumes = $state.raw({});
  pingMs: number | null = $state(null);
  transport: 'UDP' | 'TCP' | 'TURN' | null = $state(null);
  errorCode: string | null = $state(null);
  errorDetail = $state('');
  inputs: Device[] = $state.raw([]);
  outputs: Device[] = $state.raw([]);
  selectedInput = $state('');
  selectedOutput = $state('');
  micTesting = $state(false);
  micLevel = $state(0);
  supportsOutputSelect = $state(false);

  readonly clientId: string;
  readonly #clientSecret: string;

  // ---- plain ----
  useNativeBackend: boolean;
  #detection: Promise<void> | null = null;
  screenMounts = 0;
  wsChannelsSeq = 0;
  #ws: SocketLike | null = null;
  #retryTimer: ReturnType<typeof setTimeout> | null = null;
  #connectTimer: ReturnType<typeof setTimeout> | null = null;
  #wsWanted = false;
  #room: RoomLike | null = null;
  #ctx: AudioContextLike | null = null;
  #nodes = new Map<string, RemoteNode>();
  #speaking = new Set<string>();
  #statsTimer: ReturnType<typeof setInterval> | null = null;
  #callsign: () => string = () => '';
  #testStream: { getTracks(): { stop(): void }[] } | null = null;
  #testCtx: AudioContextLike | null = null;
  #testFrame: number | null = null;
  micTestGen = 0;
  nativeConnGen = 0;
  #permissionAsked = false;
  #nativeEvents: (() => void) | null = null;
  #nativeLevel: (() => void) | null = null;

  readonly #deps: VoiceDeps;
  readonly #api: VoiceApi;

  constructor(deps: VoiceDeps) {
    this.#deps = deps;
    const id = readIdentity(deps.storage, deps.random);
    this.clientId = id.clientId;
    this.#clientSecret = id.clientSecret;
    this.volumes = readVolumes(readKey(deps.storage, VOICE_KEYS.volumes));
    this.selectedInput = readKey(deps.storage, VOICE_KEYS.inputId) ?? '';
    this.selectedOutput = readKey(deps.storage, VOICE_KEYS.outputId) ?? '';
    const shell = deps.bridge !== null;
    this.useNativeBackend = !deps.hasWebRTC && shell;
    this.supportsOutputSelect = this.useNativeBackend || deps.canSelectOutput;
    this.#api = new VoiceApi(deps.origin.https, deps.fetch, () => ({
      clientId: this.clientId,
      clientSecret: this.#clientSecret,
    }));
  }

  // ---- backend detection ----

  #detect(): Promise<void> {
    this.#detection ??= this.#runDetection();
    return this.#detection;
  }

  async #runDetection(): Promise<void> {
    const bridge = this.#deps.bridge;
    if (!bridge) {
      this.useNativeBackend = false;
      return;
    }
    try {
      const answer = await bridge.invoke<unknown>('voice_native_supported');
      // The answer decides either way: a false answer must not leave the native path chosen.
      this.useNativeBackend = answer === true;
      this.supportsOutputSelect = this.useNativeBackend || this.#deps.canSelectOutput;
    } catch {
      // The first guess stands.
    }
  }

  #invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const bridge = this.#deps.bridge;
    if (!bridge) return Promise.reject(new Error('the launcher interface is not available'));
    return bridge.invoke(cmd, args);
  }

  #invokeQuiet(cmd: string, args: Record<string, unknown> = {}): void {
    this.#invoke(cmd, args).catch(() => {});
  }

  // ---- service connection ----

  setCallsignProvider(provider: () => string): void {
    this.#callsign = provider;
  }

  #callsignNow(): string {
    try {
      return this.#callsign().trim();
    } catch {
      return '';
    }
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
    this.#wsWanted = true;
    void this.fetchChannels();
    void this.refreshDevices(false);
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
    let ws: SocketLike;
    try {
      ws = this.#deps.openSocket(`${this.#deps.origin.wss}/ws`);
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
        ws.send(JSON.stringify({ type: 'auth', clientId: this.clientId, clientSecret: this.#clientSecret }));
      } catch {
        // The close that follows a broken socket retries.
      }
      this.wsState = 'open';
      this.errorCode = null;
      this.errorDetail = '';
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
    if (this.screenMounts > 0 || this.connected || this.connecting || this.myPending) return;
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
    switch (msg.type) {
      case 'snapshot': {
        this.wsChannelsSeq += 1;
        this.channels = readChannels(msg.channels);
        this.pendingForOwner = readRequests(msg.pendingForOwner);
        const mine = this.myPending;
        if (mine) {
          const list = Array.isArray(msg.myPendingRequests) ? msg.myPendingRequests : [];
          const still = list.some(
            (r: unknown) => !!r && typeof r === 'object' && (r as { id?: unknown }).id === mine.requestId,
          );
          if (!still) {
            this.myPending = null;
            this.releaseIfIdle();
          }
        }
        break;
      }
      case 'channels': {
        this.wsChannelsSeq += 1;
        this.channels = readChannels(msg.channels);
        const active = this.activeChannelId;
        const found = active === null ? undefined : this.channels.find((c) => c.id === active);
        if (found && this.connected) {
          this.activeChannelName = found.name;
          this.activeChannelMode = found.mode;
        }
        break;
      }
      case 'join_request': {
        const request = readRequest(msg.request);
        if (request && !this.pendingForOwner.some((r) => r.id === request.id))
          this.pendingForOwner = [...this.pendingForOwner, request];
        break;
      }
      case 'request_resolved':
        this.pendingForOwner = this.pendingForOwner.filter((r) => r.id !== msg.requestId);
        break;
      case 'request_approved': {
        if (!this.myPending || msg.requestId !== this.myPending.requestId) break;
        this.myPending = null;
        const channel = readGrantChannel(msg.channel);
        if (typeof msg.token === 'string' && typeof msg.livekitUrl === 'string' && channel)
          void this.#connectMedia(msg.token, msg.livekitUrl, channel);
        break;
      }
      case 'request_rejected':
        if (!this.myPending || msg.requestId !== this.myPending.requestId) break;
        this.myPending = null;
        this.errorCode = 'request_rejected';
        this.releaseIfIdle();
        break;
    }
  }

  // ---- channel operations ----

  async fetchChannels(): Promise<void> {
    const seq = this.wsChannelsSeq;
    const r = await this.#api.listChannels();
    if (!r.ok || !Array.isArray(r.data.channels) || seq !== this.wsChannelsSeq) return;
    this.channels = readChannels(r.data.channels);
  }

  #clearError(): void {
    this.errorCode = null;
    this.errorDetail = '';
  }

  // The media grant of an answer, when the answer carries a whole one.
  #grantOf(r: ApiResult): { token: string; url: string; channel: GrantChannel } | null {
    if (!r.ok) return null;
    const { token, livekitUrl } = r.data;
    const channel = readGrantChannel(r.data.channel);
    if (typeof token !== 'string' || !token || typeof livekitUrl !== 'string' || !livekitUrl || !channel)
      return null;
    return { token, url: livekitUrl, channel };
  }

  async createChannel(name: string, mode: ChannelMode, password: string, maxParticipants: number): Promise<boolean> {
    this.#clearError();
    const r = await this.#api.createChannel({
      name,
      mode,
      password: mode === 'password' ? password : undefined,
      maxParticipants,
      callsign: this.#callsignNow(),
    });
    if (!r.ok) {
      this.errorCode = r.code;
      return false;
    }
    this.myPending = null;
    const grant = this.#grantOf(r);
    if (!grant) {
      this.errorCode = 'connect_failed';
      return false;
    }
    await this.#connectMedia(grant.token, grant.url, grant.channel);
    return true;
  }

  async joinChannel(id: string, password?: string): Promise<JoinResult> {
    this.#clearError();
    if (this.connected && this.activeChannelId === id) return 'joined';
    const r = await this.#api.joinChannel(id, { callsign: this.#callsignNow(), password });
    if (!r.ok) {
      this.errorCode = r.code;
      return 'error';
    }
    if (r.data.status === 'pending' && typeof r.data.requestId === 'string') {
      this.myPending = { requestId: r.data.requestId, channelId: id };
      return 'pending';
    }
    const grant = this.#grantOf(r);
    if (!grant) {
      this.errorCode = 'connect_failed';
      return 'error';
    }
    this.myPending = null;
    await this.#connectMedia(grant.token, grant.url, grant.channel);
    return 'joined';
  }

  async cancelMyRequest(): Promise<void> {
    const mine = this.myPending;
    if (!mine) return;
    this.myPending = null;
    await this.#api.cancelRequest(mine.requestId);
    this.releaseIfIdle();
  }

  async approveRequest(id: string): Promise<void> {
    this.pendingForOwner = this.pendingForOwner.filter((r) => r.id !== id);
    await this.#api.approveRequest(id);
  }

  async rejectRequest(id: string): Promise<void> {
    this.pendingForOwner = this.pendingForOwner.filter((r) => r.id !== id);
    await this.#api.rejectRequest(id);
  }

  async deleteChannel(id: string): Promise<void> {
    this.#clearError();
    const r = await this.#api.deleteChannel(id);
    if (!r.ok) {
      this.errorCode = r.code;
      return;
    }
    if (this.activeChannelId === id && (this.connected || this.connecting)) await this.leaveChannel();
  }

  // ---- media room ----

  // Joins the media room of a grant; failures show through errorCode.
  async #connectMedia(token: string, url: string, channel: GrantChannel): Promise<void> {
    await this.#detect();
    this.stopMicTest();
    this.connecting = true;
    await this.leaveChannel(true);
    this.connecting = true;
    this.#clearError();
    const refused = grantUrlProblem(url, this.#deps.origin);
    if (refused) {
      this.#fail('connectLiveKit', refused);
      return;
    }
    if (this.useNativeBackend) {
      await this.#connectNative(token, url, channel);
      return;
    }
    if (!this.#deps.hasWebRTC) {
      this.#cleanup();
      this.errorCode = 'connect_failed';
      this.errorDetail = NO_WEBRTC;
      this.releaseIfIdle();
      return;
    }
    this.#ensureContext();
    const options: RoomOptions = {
      adaptiveStream: false,
      dynacast: false,
      audioCaptureDefaults: {
        echoCancellation: true,
        noiseSuppression: true,
        autoGainControl: true,
        ...(this.selectedInput ? { deviceId: this.selectedInput } : {}),
      },
      ...(this.selectedOutput ? { audioOutput: { deviceId: this.selectedOutput } } : {}),
    };
    let room: RoomLike;
    try {
      room = this.#deps.createRoom(options);
    } catch (e) {
      this.#fail('connectLiveKit', messageOf(e));
      return;
    }
    this.#room = room;
    const events = this.#listen(room);
    try {
      await room.connect(url, token);
      events.joined();
    } catch (e) {
      if (this.#room === room) this.#fail('connectLiveKit', messageOf(e));
      else void room.disconnect().catch(() => {});
      return;
    }
    if (this.#room !== room) {
      void room.disconnect().catch(() => {});
      return;
    }
    this.#joined(channel);
    try {
      await room.setMicrophoneEnabled(!this.muted && !this.deafened);
    } catch {
      if (this.#room === room) {
        this.muted = true;
        this.errorCode = 'mic_denied';
      }
    }
    if (this.#room !== room) {
      void room.disconnect().catch(() => {});
      return;
    }
    for (const p of room.remoteParticipants()) for (const t of p.audioTracks()) this.#attach(t, p.identity);
    this.#updateMembers();
    this.#startStats(room);
    void this.refreshDevices(false);
  }

  #joined(channel: GrantChannel): void {
    this.activeChannelId = channel.id;
    this.activeChannelName = channel.name;
    this.activeChannelMode = channel.mode;
    this.connected = true;
    this.connecting = false;
    this.myPending = null;
  }

  #fail(step: 'connectLiveKit' | 'connectNative', detail: string): void {
    this.#deps.log(`[KOVRA Voice] ${step} failed:`, detail);
    this.#cleanup();
    this.errorCode = 'connect_failed';
    this.errorDetail = detail;
    this.releaseIfIdle();
  }

  #listen(room: RoomLike): { joined(): void } {
    const current = () => this.#room === room;
    // The media library reports a failed connect as a disconnection too; until the connect has
    // succeeded its rejection speaks for it, so the failure reaches the banner.
    let joined = false;
    room.on('TrackSubscribed', (track, participant) => {
      if (!current()) return;
      this.#attach(track as TrackLike, (participant as RemoteParticipantLike).identity);
      this.#updateMembers();
    });
    room.on('TrackUnsubscribed', (track, participant) => {
      if (!current()) return;
      const t = track as TrackLike;
      if (t.kind === 'audio') this.#detach(t.sid ?? `${(participant as RemoteParticipantLike).identity}-audio`);
      this.#updateMembers();
    });
    for (const event of [
      'ParticipantConnected',
      'TrackMuted',
      'TrackUnmuted',
      'LocalTrackPublished',
      'LocalTrackUnpublished',
    ] as const) {
      room.on(event, () => {
        if (current()) this.#updateMembers();
      });
    }
    room.on('ParticipantDisconnected', (participant) => {
      if (!current()) return;
      const identity = (participant as RemoteParticipantLike).identity;
      for (const [key, node] of [...this.#nodes]) if (node.identity === identity) this.#detach(key);
      this.#speaking.delete(identity);
      this.#updateMembers();
    });
    room.on('ActiveSpeakersChanged', (speakers) => {
      if (!current()) return;
      const list = Array.isArray(speakers) ? speakers : [];
      this.#speaking = new Set(list.map((s: { identity?: unknown }) => String(s?.identity ?? '')));
      this.#updateMembers();
    });
    room.on('Disconnected', () => {
      if (!current() || !joined) return;
      this.#cleanup();
      this.releaseIfIdle();
    });
    return { joined: () => (joined = true) };
  }

  #updateMembers(): void {
    const room = this.#room;
    if (!room) return;
    const localId = room.localIdentity || this.clientId;
    const rows: VoiceMember[] = [
      {
        id: localId,
        callsign: room.localName || this.#callsignNow(),
        isLocal: true,
        speaking: this.#speaking.has(localId),
        muted: this.muted || this.deafened || !room.microphoneEnabled,
      },
    ];
    for (const p of room.remoteParticipants()) {
      rows.push({
        id: p.identity,
        callsign: p.name || p.identity,
        isLocal: false,
        speaking: this.#speaking.has(p.identity),
        muted: !p.isMicrophoneEnabled,
      });
    }
    this.members = rows;
  }

  async #connectNative(token: string, url: string, channel: GrantChannel): Promise<void> {
    const gen = ++this.nativeConnGen;
    this.#nativeEvents?.();
    this.#nativeEvents = null;
    try {
      const stop = await this.#deps.bridge!.listen<{ kind?: unknown; members?: unknown }>(
        'voice-native-event',
        (event) => {
          if (gen !== this.nativeConnGen) return;
          const payload = event.payload;
          if (payload?.kind === 'members') {
            this.members = Array.isArray(payload.members) ? (payload.members as VoiceMember[]) : [];
          } else if (payload?.kind === 'disconnected') {
            this.#invokeQuiet('voice_native_disconnect');
            this.#cleanup();
            this.releaseIfIdle();
          }
        },
      );
      if (gen !== this.nativeConnGen) {
        stop();
        return;
      }
      this.#nativeEvents = stop;
      await this.#invoke('voice_native_connect', {
        url,
        token,
        muted: this.muted,
        deafened: this.deafened,
        inputDevice: this.selectedInput,
        outputDevice: this.selectedOutput,
        volumes: { ...this.volumes },
      });
      if (gen !== this.nativeConnGen) {
        this.#invokeQuiet('voice_native_disconnect');
        return;
      }
      this.#joined(channel);
      void this.refreshDevices(false);
    } catch (e) {
      if (gen === this.nativeConnGen) this.#fail('connectNative', messageOf(e));
    }
  }

  #cleanup(): void {
    this.#stopStats();
    this.#nativeEvents?.();
    this.#nativeEvents = null;
    for (const key of [...this.#nodes.keys()]) this.#detach(key);
    const ctx = this.#ctx;
    this.#ctx = null;
    ctx?.close().catch(() => {});
    this.#speaking.clear();
    this.#room = null;
    this.connected = false;
    this.connecting = false;
    this.activeChannelId = null;
    this.activeChannelName = '';
    this.members = [];
  }

  async leaveChannel(keepSocket = false): Promise<void> {
    await this.#detect();
    this.nativeConnGen += 1;
    const room = this.#room;
    this.#cleanup();
    if (this.useNativeBackend) this.#invokeQuiet('voice_native_disconnect');
    if (room) {
      try {
        await room.disconnect();
      } catch {
        // Gone either way.
      }
    }
    if (!keepSocket) this.releaseIfIdle();
  }

  // ---- remote audio ----

  #ensureContext(): void {
    if (!this.#ctx) {
      try {
        this.#ctx = this.#deps.createAudioContext();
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
          if (this.#ctx === ctx) this.#applyGains();
        })
        .catch(() => {});
    }
    if (this.selectedOutput && ctx.setSinkId) ctx.setSinkId(this.selectedOutput).catch(() => {});
  }

  #attach(track: TrackLike, identity: string): void {
    if (track.kind !== 'audio') return;
    const key = track.sid ?? `${identity}-audio`;
    this.#detach(key);
    const element = this.#deps.createAudioElement();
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
    if (this.supportsOutputSelect && element.setSinkId)
      element.setSinkId(this.selectedOutput).catch(() => {});
  }

  #detach(key: string): void {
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

  #gain(identity: string): number {
    return gainOf(this.volumes, identity, this.deafened);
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

  #applyGains(): void {
    for (const node of this.#nodes.values()) this.#applyGain(node);
  }

  setParticipantVolume(identity: string, value: number): void {
    if (!Number.isFinite(value)) return;
    this.volumes = withVolume(this.volumes, identity, value);
    writeKey(this.#deps.storage, VOICE_KEYS.volumes, JSON.stringify(this.volumes));
    this.#applyGains();
    if (this.useNativeBackend && this.connected)
      this.#invokeQuiet('voice_native_set_volume', { identity, pct: this.volumes[identity] });
  }

  // ---- mute and deafen ----

  async toggleMute(): Promise<void> {
    const native = this.useNativeBackend && this.connected;
    if (this.deafened) {
      this.deafened = false;
      this.muted = false;
      this.#applyGains();
      if (native) {
        await this.#invoke('voice_native_set_deafen', { deafened: false }).catch(() => {});
        await this.#invoke('voice_native_set_mute', { muted: false }).catch(() => {});
        return;
      }
    } else {
      this.muted = !this.muted;
      if (native) {
        this.#invokeQuiet('voice_native_set_mute', { muted: this.muted });
        return;
      }
    }
    const room = this.#room;
    if (!room || !this.connected) return;
    try {
      await room.setMicrophoneEnabled(!this.muted);
    } catch {
      if (this.#room === room) {
        this.muted = true;
        this.errorCode = 'mic_denied';
      }
    }
    this.#updateMembers();
  }

  async toggleDeafen(): Promise<void> {
    this.deafened = !this.deafened;
    this.#applyGains();
    if (this.useNativeBackend && this.connected) {
      this.#invokeQuiet('voice_native_set_deafen', { deafened: this.deafened });
      return;
    }
    const room = this.#room;
    if (!room || !this.connected) return;
    await room.setMicrophoneEnabled(!this.deafened && !this.muted).catch(() => {});
    this.#updateMembers();
  }

  // ---- link statistics ----

  #startStats(room: RoomLike): void {
    this.#stopStats();
    const read = () => {
      room
        .stats()
        .then((report) => {
          if (this.#room !== room || !report) return;
          const link = linkStats(report);
          if (!link) return;
          if (link.pingMs !== null) this.pingMs = link.pingMs;
          if (link.transport !== null) this.transport = link.transport;
        })
        .catch(() => {});
    };
    read();
    this.#statsTimer = setInterval(read, STATS_MS);
  }

  #stopStats(): void {
    if (this.#statsTimer !== null) clearInterval(this.#statsTimer);
    this.#statsTimer = null;
    this.pingMs = null;
    this.transport = null;
  }

  // ---- devices ----

  async refreshDevices(mayAsk: boolean): Promise<void> {
    await this.#detect();
    if (this.useNativeBackend) {
      try {
        const answer = (await this.#invoke('voice_native_list_devices')) as Record<string, unknown> | null;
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
    const media = this.#deps.media;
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
    writeKey(this.#deps.storage, which === 'input' ? VOICE_KEYS.inputId : VOICE_KEYS.outputId, id || null);
  }

  async setInputDevice(id: string): Promise<void> {
    this.#choose('input', id);
    await this.#detect();
    if (this.useNativeBackend && this.connected) {
      this.#invokeQuiet('voice_native_set_input_device', { deviceName: id });
    } else if (this.#room && this.connected) {
      await this.#room.switchActiveDevice('audioinput', id || 'default').catch(() => {});
    }
    if (this.micTesting) await this.startMicTest();
  }

  async setOutputDevice(id: string): Promise<void> {
    this.#choose('output', id);
    await this.#detect();
    if (this.useNativeBackend && this.connected) {
      this.#invokeQuiet('voice_native_set_output_device', { deviceName: id });
      return;
    }
    if (this.#room && this.connected)
      await this.#room.switchActiveDevice('audiooutput', id || 'default').catch(() => {});
    const sink = id || '';
    this.#ctx?.setSinkId?.(sink).catch(() => {});
    for (const node of this.#nodes.values()) node.element.setSinkId?.(sink).catch(() => {});
  }

  // ---- microphone test ----

  async startMicTest(): Promise<void> {
    await this.#detect();
    this.stopMicTest();
    const gen = ++this.micTestGen;
    if (this.useNativeBackend) {
      await this.#startNativeTest(gen);
      return;
    }
    const media = this.#deps.media;
    if (!media?.getUserMedia) {
      this.errorCode = 'mic_denied';
      this.stopMicTest();
      return;
    }
    const base = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };
    let stream: { getTracks(): { stop(): void }[] };
    try {
      try {
        stream = await media.getUserMedia({
          audio: this.selectedInput ? { ...base, deviceId: { exact: this.selectedInput } } : base,
        });
      } catch (e) {
        if (!this.selectedInput) throw e;
        stream = await media.getUserMedia({ audio: true });
      }
    } catch {
      if (gen === this.micTestGen) {
        this.errorCode = 'mic_denied';
        this.stopMicTest();
      }
      return;
    }
    if (gen !== this.micTestGen) {
      for (const t of stream.getTracks()) t.stop();
      return;
    }
    try {
      const ctx = this.#deps.createAudioContext();
      if (!ctx) throw new Error('no audio context');
      this.#testStream = stream;
      this.#testCtx = ctx;
      const analyser: AnalyserLike = ctx.createAnalyser();
      analyser.fftSize = 256;
      ctx.createMediaStreamSource(stream as MediaStream).connect(analyser);
      this.micTesting = true;
      void this.refreshDevices(false);
      const samples = new Uint8Array(128);
      const frame = () => {
        if (!this.micTesting || gen !== this.micTestGen) return;
        analyser.getByteTimeDomainData(samples);
        this.micLevel = levelOf(samples);
        this.#testFrame = this.#deps.requestFrame(frame);
      };
      this.#testFrame = this.#deps.requestFrame(frame);
    } catch {
      if (!this.#testStream) for (const t of stream.getTracks()) t.stop();
      this.errorCode = 'mic_denied';
      this.stopMicTest();
    }
  }

  async #startNativeTest(gen: number): Promise<void> {
    try {
      const stop = await this.#deps.bridge!.listen<unknown>('voice-native-mic-level', (event) => {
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
      await this.#invoke('voice_native_mic_test_start', { deviceName: this.selectedInput });
      if (gen !== this.micTestGen) {
        if (!this.micTesting) this.#invokeQuiet('voice_native_mic_test_stop');
        return;
      }
      if (this.errorCode === 'mic_denied') this.errorCode = null;
    } catch {
      if (gen !== this.micTestGen) return;
      this.errorCode = 'mic_denied';
      this.stopMicTest();
    }
  }

  stopMicTest(): void {
    this.micTestGen += 1;
    const wasTesting = this.micTesting;
    this.micTesting = false;
    this.micLevel = 0;
    this.#nativeLevel?.();
    this.#nativeLevel = null;
    if (this.useNativeBackend && wasTesting) this.#invokeQuiet('voice_native_mic_test_stop');
    if (this.#testFrame !== null) this.#deps.cancelFrame(this.#testFrame);
    this.#testFrame = null;
    const stream = this.#testStream;
    this.#testStream = null;
    for (const t of stream?.getTracks() ?? []) t.stop();
    const ctx = this.#testCtx;
    this.#testCtx = null;
    ctx?.close().catch(() => {});
  }

  // Joins the media room of a grant the way a service answer would (the window tests drive the
  // store through this). The grant is read as the service's is; an incomplete one changes nothing.
  async joinGrant(raw: unknown): Promise<boolean> {
    const g = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
    const grant = this.#grantOf({ ok: true, data: g });
    if (!grant) return false;
    this.myPending = null;
    await this.#connectMedia(grant.token, grant.url, grant.channel);
    return true;
  }

  // Whether the nav marks the voice entry.
  get navDot(): boolean {
    return this.connected || this.pendingForOwner.length > 0;
  }
}
