// The media room of the joined channel: joining it through the media library or the launcher's
// native voice, its members, leaving, mute and deafen, and the link's statistics.

import type { RemoteParticipantLike, RoomLike, RoomOptions, TrackLike } from './media';
import { grantUrlProblem } from './origin';
import { linkStats } from './rules';
import type { ChannelMode, GrantChannel, VoiceChannel, VoiceMember } from './types';
import type { RemoteAudio } from './remote_audio.svelte';
import { messageOf, type VoiceShared } from './voice_shared.svelte';

export const STATS_MS = 3000;
export const NO_WEBRTC = 'RTCPeerConnection unavailable in this WebView';

export interface MediaRoomLinks {
  selectedInput(): string;
  selectedOutput(): string;
  refreshDevices(mayAsk: boolean): Promise<void>;
  stopMicTest(): void;
  // A join answers this client's own waiting request.
  joined(): void;
  releaseIfIdle(): void;
}

export class MediaRoom {
  connecting = $state(false);
  connected = $state(false);
  activeChannelId: string | null = $state(null);
  activeChannelName = $state('');
  activeChannelMode: ChannelMode = $state('open');
  members: VoiceMember[] = $state.raw([]);
  muted = $state(false);
  deafened = $state(false);
  pingMs: number | null = $state(null);
  transport: 'UDP' | 'TCP' | 'TURN' | null = $state(null);

  nativeConnGen = 0;
  #room: RoomLike | null = null;
  #speaking = new Set<string>();
  #statsTimer: ReturnType<typeof setInterval> | null = null;
  #nativeEvents: (() => void) | null = null;

  readonly #shared: VoiceShared;
  readonly #audio: RemoteAudio;
  readonly #links: MediaRoomLinks;

  constructor(shared: VoiceShared, audio: RemoteAudio, links: MediaRoomLinks) {
    this.#shared = shared;
    this.#audio = audio;
    this.#links = links;
  }

  // Joins the media room of a grant; failures show through errorCode.
  async connect(token: string, url: string, channel: GrantChannel): Promise<void> {
    const shared = this.#shared;
    await shared.detect();
    this.#links.stopMicTest();
    this.connecting = true;
    await this.leave(true);
    this.connecting = true;
    shared.clearError();
    const refused = grantUrlProblem(url, shared.deps.origin);
    if (refused) {
      this.#fail('connectLiveKit', refused);
      return;
    }
    if (shared.useNativeBackend) {
      await this.#connectNative(token, url, channel);
      return;
    }
    if (!shared.deps.hasWebRTC) {
      this.#cleanup();
      shared.errorCode = 'connect_failed';
      shared.errorDetail = NO_WEBRTC;
      this.#links.releaseIfIdle();
      return;
    }
    this.#audio.ensureContext();
    const input = this.#links.selectedInput();
    const output = this.#links.selectedOutput();
    const options: RoomOptions = {
      adaptiveStream: false,
      dynacast: false,
      audioCaptureDefaults: {
        echoCancellation: true,
        noiseSuppression: true,
        autoGainControl: true,
        ...(input ? { deviceId: input } : {}),
      },
      ...(output ? { audioOutput: { deviceId: output } } : {}),
    };
    let room: RoomLike;
    try {
      room = shared.deps.createRoom(options);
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
      else this.#dropLate(room);
      return;
    }
    if (this.#room !== room) {
      this.#dropLate(room);
      return;
    }
    this.#joined(channel);
    try {
      await room.setMicrophoneEnabled(!this.muted && !this.deafened);
    } catch {
      if (this.#room === room) {
        this.muted = true;
        shared.errorCode = 'mic_denied';
      }
    }
    if (this.#room !== room) {
      this.#dropLate(room);
      return;
    }
    for (const p of room.remoteParticipants()) for (const t of p.audioTracks()) this.#audio.attach(t, p.identity);
    this.#updateMembers();
    this.#startStats(room);
    void this.#links.refreshDevices(false);
  }

  #joined(channel: GrantChannel): void {
    this.activeChannelId = channel.id;
    this.activeChannelName = channel.name;
    this.activeChannelMode = channel.mode;
    this.connected = true;
    this.connecting = false;
    this.#links.joined();
  }

  // The joined channel's name and mode as a new channel list gives them.
  follow(channel: VoiceChannel): void {
    this.activeChannelName = channel.name;
    this.activeChannelMode = channel.mode;
  }

  // A room that another join replaced while it connected.
  #dropLate(room: RoomLike): void {
    void room.disconnect().catch(this.#shared.logged('disconnectLiveKit'));
  }

  #fail(step: 'connectLiveKit' | 'connectNative', detail: string): void {
    this.#shared.logFailure(step, detail);
    this.#cleanup();
    this.#shared.errorCode = 'connect_failed';
    this.#shared.errorDetail = detail;
    this.#links.releaseIfIdle();
  }

  #listen(room: RoomLike): { joined(): void } {
    const current = () => this.#room === room;
    // The media library reports a failed connect as a disconnection too; until the connect has
    // succeeded its rejection speaks for it, so the failure reaches the banner.
    let joined = false;
    room.on('TrackSubscribed', (track, participant) => {
      if (!current()) return;
      this.#audio.attach(track as TrackLike, (participant as RemoteParticipantLike).identity);
      this.#updateMembers();
    });
    room.on('TrackUnsubscribed', (track, participant) => {
      if (!current()) return;
      const t = track as TrackLike;
      if (t.kind === 'audio') this.#audio.detach(t.sid ?? `${(participant as RemoteParticipantLike).identity}-audio`);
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
      this.#audio.detachParticipant(identity);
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
      this.#links.releaseIfIdle();
    });
    return { joined: () => (joined = true) };
  }

  #updateMembers(): void {
    const room = this.#room;
    if (!room) return;
    const localId = room.localIdentity || this.#shared.clientId;
    const rows: VoiceMember[] = [
      {
        id: localId,
        callsign: room.localName || this.#shared.callsignNow(),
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
    const shared = this.#shared;
    const gen = ++this.nativeConnGen;
    this.#nativeEvents?.();
    this.#nativeEvents = null;
    try {
      const stop = await shared.deps.bridge!.listen<{ kind?: unknown; members?: unknown }>(
        'voice-native-event',
        (event) => {
          if (gen !== this.nativeConnGen) return;
          const payload = event.payload;
          if (payload?.kind === 'members') {
            this.members = Array.isArray(payload.members) ? (payload.members as VoiceMember[]) : [];
          } else if (payload?.kind === 'disconnected') {
            void shared.invokeQuiet('voice_native_disconnect');
            this.#cleanup();
            this.#links.releaseIfIdle();
          }
        },
      );
      if (gen !== this.nativeConnGen) {
        stop();
        return;
      }
      this.#nativeEvents = stop;
      await shared.invoke('voice_native_connect', {
        url,
        token,
        muted: this.muted,
        deafened: this.deafened,
        inputDevice: this.#links.selectedInput(),
        outputDevice: this.#links.selectedOutput(),
        volumes: { ...this.#audio.volumes },
      });
      if (gen !== this.nativeConnGen) {
        void shared.invokeQuiet('voice_native_disconnect');
        return;
      }
      this.#joined(channel);
      void this.#links.refreshDevices(false);
    } catch (e) {
      if (gen === this.nativeConnGen) this.#fail('connectNative', messageOf(e));
    }
  }

  #cleanup(): void {
    this.#stopStats();
    this.#nativeEvents?.();
    this.#nativeEvents = null;
    this.#audio.close();
    this.#speaking.clear();
    this.#room = null;
    this.connected = false;
    this.connecting = false;
    this.activeChannelId = null;
    this.activeChannelName = '';
    this.members = [];
  }

  async leave(keepSocket = false): Promise<void> {
    await this.#shared.detect();
    this.nativeConnGen += 1;
    const room = this.#room;
    this.#cleanup();
    if (this.#shared.useNativeBackend) void this.#shared.invokeQuiet('voice_native_disconnect');
    if (room) {
      try {
        await room.disconnect();
      } catch {
        // Gone either way.
      }
    }
    if (!keepSocket) this.#links.releaseIfIdle();
  }

  // The joined web room's active input or output device ('' for the default).
  async switchDevice(kind: 'audioinput' | 'audiooutput', id: string): Promise<void> {
    if (!this.#room || !this.connected) return;
    await this.#room.switchActiveDevice(kind, id || 'default').catch(this.#shared.logged('switchActiveDevice'));
  }

  // ---- mute and deafen ----

  async toggleMute(): Promise<void> {
    const shared = this.#shared;
    const native = shared.useNativeBackend && this.connected;
    if (this.deafened) {
      this.deafened = false;
      this.muted = false;
      this.#audio.applyGains();
      if (native) {
        await shared.invokeQuiet('voice_native_set_deafen', { deafened: false });
        await shared.invokeQuiet('voice_native_set_mute', { muted: false });
        return;
      }
    } else {
      this.muted = !this.muted;
      if (native) {
        void shared.invokeQuiet('voice_native_set_mute', { muted: this.muted });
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
        shared.errorCode = 'mic_denied';
      }
    }
    this.#updateMembers();
  }

  async toggleDeafen(): Promise<void> {
    this.deafened = !this.deafened;
    this.#audio.applyGains();
    if (this.#shared.useNativeBackend && this.connected) {
      void this.#shared.invokeQuiet('voice_native_set_deafen', { deafened: this.deafened });
      return;
    }
    const room = this.#room;
    if (!room || !this.connected) return;
    // Unlike a press of mute, a failed switch here leaves the mute state and the error as they were.
    const on = !this.deafened && !this.muted;
    await room.setMicrophoneEnabled(on).catch(this.#shared.logged('setMicrophoneEnabled'));
    this.#updateMembers();
  }

  // ---- link statistics ----

  #startStats(room: RoomLike): void {
    this.#stopStats();
    // A link that cannot be read fails every round: its first failure says it for the room.
    let failed = false;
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
        .catch((e) => {
          if (failed) return;
          failed = true;
          this.#shared.logFailure('stats', e);
        });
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
}
