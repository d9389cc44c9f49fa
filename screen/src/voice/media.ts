// What the voice store needs of the socket, the media room, the audio graph and the devices. The
// page wires the browser's and the media library's objects in (page_voice.ts); tests hand in fakes.

export interface SocketLike {
  onopen: ((ev: unknown) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  send(text: string): void;
  close(): void;
}

export interface TrackLike {
  sid?: string;
  kind: string;
  mediaStream?: MediaStream;
  attach(element: AudioElementLike): void;
  detach(element: AudioElementLike): void;
}

export interface RemoteParticipantLike {
  identity: string;
  name?: string;
  isMicrophoneEnabled: boolean;
  audioTracks(): TrackLike[];
}

export const ROOM_EVENTS = [
  'TrackSubscribed',
  'TrackUnsubscribed',
  'ParticipantConnected',
  'ParticipantDisconnected',
  'TrackMuted',
  'TrackUnmuted',
  'LocalTrackPublished',
  'LocalTrackUnpublished',
  'ActiveSpeakersChanged',
  'Disconnected',
] as const;
export type RoomEvent = (typeof ROOM_EVENTS)[number];

// Handlers receive the arguments the media library gives: (track, participant) for the track
// events, (participant) for the participant events, (speakers) for the speakers.
export type RoomHandler = (...args: unknown[]) => void;

export interface RoomOptions {
  adaptiveStream: false;
  dynacast: false;
  audioCaptureDefaults: {
    echoCancellation: true;
    noiseSuppression: true;
    autoGainControl: true;
    deviceId?: string;
  };
  audioOutput?: { deviceId: string };
}

export interface RoomLike {
  on(event: RoomEvent, handler: RoomHandler): void;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
  readonly localIdentity: string;
  readonly localName: string;
  readonly microphoneEnabled: boolean;
  setMicrophoneEnabled(on: boolean): Promise<unknown>;
  remoteParticipants(): RemoteParticipantLike[];
  switchActiveDevice(kind: 'audioinput' | 'audiooutput', deviceId: string): Promise<unknown>;
  // The peer connection's statistics (the publisher's, else the subscriber's), null without one.
  stats(): Promise<{ forEach(cb: (value: Record<string, unknown>) => void): void } | null>;
}

export interface AudioElementLike {
  muted: boolean;
  volume: number;
  srcObject: unknown;
  setSinkId?(id: string): Promise<void>;
  remove(): void;
}

export interface AudioNodeLike {
  connect(target: unknown): unknown;
  disconnect(): void;
}

export interface GainNodeLike extends AudioNodeLike {
  gain: { value: number };
}

export interface AnalyserLike extends AudioNodeLike {
  fftSize: number;
  getByteTimeDomainData(out: Uint8Array): void;
}

export interface AudioContextLike {
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  close(): Promise<void>;
  setSinkId?(id: string): Promise<void>;
  createMediaStreamSource(stream: MediaStream): AudioNodeLike;
  createGain(): GainNodeLike;
  createAnalyser(): AnalyserLike;
}

export interface MediaDevicesLike {
  enumerateDevices(): Promise<{ kind: string; deviceId: string; label: string }[]>;
  getUserMedia?(constraints: MediaStreamConstraints): Promise<{ getTracks(): { stop(): void }[] }>;
}
