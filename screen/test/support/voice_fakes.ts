// Stand-ins for the voice store's surroundings in tests: the service's sockets and REST answers,
// the media room, the audio graph, devices, storage and the launcher.

import type { Bridge } from '../../src/bridge/bridge';
import type { EventHandler } from '../../src/bridge/page_interface';
import type {
  AudioContextLike,
  AudioElementLike,
  GainNodeLike,
  MediaDevicesLike,
  RemoteParticipantLike,
  RoomEvent,
  RoomHandler,
  RoomLike,
  RoomOptions,
  SocketLike,
  TrackLike,
} from '../../src/voice/media';
import { voiceOrigin } from '../../src/voice/origin';
import type { StorageLike } from '../../src/voice/rules';
import type { VoiceDeps } from '../../src/voice/voice_shared.svelte';
import { VoiceStore } from '../../src/voice/voice_store.svelte';

export const TEST_ORIGIN = voiceOrigin('https://voice.test');

export class FakeSocket implements SocketLike {
  onopen: ((ev: unknown) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  sent: string[] = [];
  closed = false;
  constructor(readonly url: string) {}
  send(text: string): void {
    this.sent.push(text);
  }
  close(): void {
    this.closed = true;
  }
  open(): void {
    this.onopen?.({});
  }
  drop(): void {
    this.onclose?.({});
  }
  message(body: unknown): void {
    this.onmessage?.({ data: typeof body === 'string' ? body : JSON.stringify(body) });
  }
}

export class MemoryStorage implements StorageLike {
  map = new Map<string, string>();
  constructor(entries: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(entries)) this.map.set(k, v);
  }
  getItem(key: string): string | null {
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.map.set(key, value);
  }
  removeItem(key: string): void {
    this.map.delete(key);
  }
}

export const BROKEN_STORAGE: StorageLike = {
  getItem() {
    throw new Error('denied');
  },
  setItem() {
    throw new Error('denied');
  },
  removeItem() {
    throw new Error('denied');
  },
};

export interface FetchCall {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: Record<string, unknown> | null;
}

type Answer = { status: number; body: unknown } | 'unreachable' | Promise<{ status: number; body: unknown }>;

// Answers by "METHOD path"; unknown routes answer 404 without a body.
export class FakeService {
  calls: FetchCall[] = [];
  routes = new Map<string, () => Answer>();

  on(route: string, answer: Answer | (() => Answer)): void {
    this.routes.set(route, typeof answer === 'function' ? answer : () => answer);
  }

  fetch = async (url: string, init?: RequestInit): Promise<Response> => {
    const method = init?.method ?? 'GET';
    const path = url.startsWith(TEST_ORIGIN.https) ? url.slice(TEST_ORIGIN.https.length) : url;
    this.calls.push({
      url,
      method,
      headers: { ...((init?.headers as Record<string, string> | undefined) ?? {}) },
      body: typeof init?.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : null,
    });
    const answer = await (this.routes.get(`${method} ${path}`)?.() ?? { status: 404, body: '' });
    if (answer === 'unreachable') throw new TypeError('Failed to fetch');
    const text = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
    return new Response(text, { status: answer.status });
  };

  posts(): FetchCall[] {
    return this.calls.filter((c) => c.method === 'POST');
  }
}

export class FakeTrack implements TrackLike {
  attachedTo: AudioElementLike[] = [];
  constructor(
    readonly sid: string | undefined,
    readonly kind = 'audio',
    readonly mediaStream: MediaStream | undefined = {} as MediaStream,
  ) {}
  attach(element: AudioElementLike): void {
    this.attachedTo.push(element);
  }
  detach(element: AudioElementLike): void {
    this.attachedTo = this.attachedTo.filter((e) => e !== element);
  }
}

export function remote(identity: string, tracks: TrackLike[] = [], name = ''): RemoteParticipantLike {
  return { identity, name, isMicrophoneEnabled: true, audioTracks: () => tracks };
}

interface Held<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function held<T>(): Held<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export class FakeRoom implements RoomLike {
  handlers = new Map<RoomEvent, RoomHandler>();
  connectCalls: [string, string][] = [];
  connectResult: Promise<void> = Promise.resolve();
  disconnects = 0;
  micCalls: boolean[] = [];
  micFails = false;
  microphoneEnabled = false;
  localIdentity = 'u-local';
  localName = 'Local';
  remotes: RemoteParticipantLike[] = [];
  switches: [string, string][] = [];
  report: Record<string, unknown>[] | null = null;
  // Set to the text of the failure the call is to reject with.
  disconnectFails: string | null = null;
  switchFails: string | null = null;
  statsFails: string | null = null;
  constructor(readonly options: RoomOptions) {}
  on(event: RoomEvent, handler: RoomHandler): void {
    this.handlers.set(event, handler);
  }
  emit(event: RoomEvent, ...args: unknown[]): void {
    this.handlers.get(event)?.(...args);
  }
  connect(url: string, token: string): Promise<void> {
    this.connectCalls.push([url, token]);
    return this.connectResult;
  }
  async disconnect(): Promise<void> {
    this.disconnects += 1;
    if (this.disconnectFails) throw new Error(this.disconnectFails);
  }
  async setMicrophoneEnabled(on: boolean): Promise<unknown> {
    this.micCalls.push(on);
    if (this.micFails) throw new Error('NotAllowedError');
    this.microphoneEnabled = on;
    return undefined;
  }
  remoteParticipants(): RemoteParticipantLike[] {
    return this.remotes;
  }
  async switchActiveDevice(kind: 'audioinput' | 'audiooutput', deviceId: string): Promise<unknown> {
    this.switches.push([kind, deviceId]);
    if (this.switchFails) throw new Error(this.switchFails);
    return true;
  }
  async stats() {
    if (this.statsFails) throw new Error(this.statsFails);
    const report = this.report;
    return report ? { forEach: (cb: (v: Record<string, unknown>) => void) => report.forEach(cb) } : null;
  }
}

export class FakeElement implements AudioElementLike {
  muted = false;
  volume = 1;
  srcObject: unknown = null;
  removed = false;
  sinks: string[] = [];
  sinkFails: string | null = null;
  async setSinkId(id: string): Promise<void> {
    this.sinks.push(id);
    if (this.sinkFails) throw new Error(this.sinkFails);
  }
  remove(): void {
    this.removed = true;
  }
}

export class FakeGain implements GainNodeLike {
  gain = { value: 1 };
  connected: unknown[] = [];
  disconnected = false;
  connect(target: unknown): unknown {
    this.connected.push(target);
    return target;
  }
  disconnect(): void {
    this.disconnected = true;
  }
}

export class FakeAudioContext implements AudioContextLike {
  destination = { kind: 'destination' };
  closed = false;
  gains: FakeGain[] = [];
  samples: number[] = new Array(128).fill(128);
  resumeResult: Promise<void> = Promise.resolve();
  closeFails: string | null = null;
  constructor(public state: string = 'running') {}
  resume(): Promise<void> {
    return this.resumeResult.then(() => {
      this.state = 'running';
    });
  }
  async close(): Promise<void> {
    this.closed = true;
    this.state = 'closed';
    if (this.closeFails) throw new Error(this.closeFails);
  }
  createMediaStreamSource() {
    return new FakeGain();
  }
  createGain(): FakeGain {
    const g = new FakeGain();
    this.gains.push(g);
    return g;
  }
  createAnalyser() {
    const node = new FakeGain() as FakeGain & { fftSize: number; getByteTimeDomainData(out: Uint8Array): void };
    node.fftSize = 0;
    node.getByteTimeDomainData = (out) => out.set(this.samples.slice(0, out.length));
    return node;
  }
}

export class FakeMedia implements MediaDevicesLike {
  devices: { kind: string; deviceId: string; label: string }[] = [];
  labelsAfterGrant: { kind: string; deviceId: string; label: string }[] | null = null;
  captures: MediaStreamConstraints[] = [];
  stopped = 0;
  captureResult: (() => Promise<void>) | null = null;
  async enumerateDevices() {
    return this.devices;
  }
  getUserMedia = async (constraints: MediaStreamConstraints) => {
    this.captures.push(constraints);
    if (this.captureResult) await this.captureResult();
    if (this.labelsAfterGrant) this.devices = this.labelsAfterGrant;
    const track = { stop: () => (this.stopped += 1) };
    return { getTracks: () => [track] };
  };
}

export class FakeBridge implements Bridge {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  handlers = new Map<string, EventHandler<unknown>>();
  answers = new Map<string, (args: Record<string, unknown>) => Promise<unknown>>();
  invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const answer = this.answers.get(cmd);
    return (answer ? answer(args) : Promise.resolve(null)) as Promise<T>;
  }
  async listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
    this.handlers.set(event, handler as EventHandler<unknown>);
    return () => this.handlers.delete(event);
  }
  answer(cmd: string, value: unknown | ((args: Record<string, unknown>) => Promise<unknown>)): void {
    this.answers.set(cmd, typeof value === 'function' ? (value as never) : () => Promise.resolve(value));
  }
  emit(event: string, payload: unknown): void {
    this.handlers.get(event)?.({ event, id: 0, payload } as never);
  }
  commands(): string[] {
    return this.calls.map((c) => c.cmd);
  }
}

export interface Harness {
  store: VoiceStore;
  service: FakeService;
  sockets: FakeSocket[];
  rooms: FakeRoom[];
  contexts: FakeAudioContext[];
  elements: FakeElement[];
  media: FakeMedia;
  storage: StorageLike;
  logs: unknown[][];
  frames: (() => void)[];
  // Results for the connects of the next rooms, in order (a room connects at once without one).
  connects: Promise<void>[];
  // The socket made last.
  socket(): FakeSocket;
  room(): FakeRoom;
  // Lets every pending promise settle.
  settle(): Promise<void>;
}

export interface HarnessOptions {
  storage?: StorageLike;
  bridge?: FakeBridge | null;
  hasWebRTC?: boolean;
  contextState?: string;
  noContext?: boolean;
  socketFails?: () => boolean;
  deps?: Partial<VoiceDeps>;
}

export function voiceHarness(o: HarnessOptions = {}): Harness {
  const service = new FakeService();
  service.on('GET /api/channels', { status: 200, body: { channels: [] } });
  const sockets: FakeSocket[] = [];
  const rooms: FakeRoom[] = [];
  const contexts: FakeAudioContext[] = [];
  const elements: FakeElement[] = [];
  const logs: unknown[][] = [];
  const frames: (() => void)[] = [];
  const connects: Promise<void>[] = [];
  const media = new FakeMedia();
  const storage = o.storage ?? new MemoryStorage();
  let seed = 1;
  const store = new VoiceStore({
    origin: TEST_ORIGIN,
    storage,
    random: (bytes) => {
      for (let i = 0; i < bytes.length; i++) bytes[i] = (seed++ * 37) & 0xff;
    },
    fetch: service.fetch,
    openSocket: (url) => {
      if (o.socketFails?.()) throw new Error('blocked');
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    bridge: o.bridge ?? null,
    hasWebRTC: o.hasWebRTC ?? true,
    canSelectOutput: true,
    createRoom: (options) => {
      const r = new FakeRoom(options);
      const result = connects.shift();
      if (result) r.connectResult = result;
      rooms.push(r);
      return r;
    },
    createAudioContext: () => {
      if (o.noContext) return null;
      const c = new FakeAudioContext(o.contextState ?? 'running');
      contexts.push(c);
      return c;
    },
    createAudioElement: () => {
      const e = new FakeElement();
      elements.push(e);
      return e;
    },
    media,
    requestFrame: (cb) => frames.push(cb),
    cancelFrame: () => {},
    log: (...parts) => logs.push(parts),
    ...o.deps,
  });
  return {
    store,
    service,
    sockets,
    rooms,
    contexts,
    elements,
    media,
    storage,
    logs,
    frames,
    connects,
    socket: () => {
      const s = sockets.at(-1);
      if (!s) throw new Error('no socket');
      return s;
    },
    room: () => {
      const r = rooms.at(-1);
      if (!r) throw new Error('no room');
      return r;
    },
    settle: async () => {
      for (let i = 0; i < 20; i++) await Promise.resolve();
      await new Promise((r) => setImmediate(r));
      for (let i = 0; i < 20; i++) await Promise.resolve();
    },
  };
}

export function grant(channel: { id: string; name?: string; mode?: string }, url = 'wss://voice.test/rtc') {
  return { token: 'tok', livekitUrl: url, channel: { name: channel.id, mode: 'open', ...channel } };
}

export function channel(id: string, over: Record<string, unknown> = {}) {
  return {
    id,
    name: `Channel ${id}`,
    mode: 'open',
    ownerId: 'u-other',
    maxParticipants: 8,
    system: false,
    participants: [],
    ...over,
  };
}
