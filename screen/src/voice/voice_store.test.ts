import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NO_WEBRTC, STATS_MS } from './media_room.svelte';
import { CONNECT_TIMEOUT_MS, RETRY_MS } from './voice_socket.svelte';
import {
  BROKEN_STORAGE,
  FakeAudioContext,
  FakeBridge,
  FakeRoom,
  FakeTrack,
  MemoryStorage,
  channel,
  grant,
  held,
  remote,
  voiceHarness,
  type Harness,
  type HarnessOptions,
} from '../../test/support/voice_fakes';
import { VOICE_KEYS } from './rules';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
});
afterEach(() => {
  vi.useRealTimers();
});

// Opens the screen and the socket the way the voice screen does.
async function opened(h: Harness): Promise<void> {
  h.store.setScreenOpen(true);
  await h.settle();
  h.socket().open();
}

// Joins "a" over a room that connects only after a join of "b" began, and lets it connect then.
async function lateRoom(h: Harness, before: (late: FakeRoom) => void = () => {}): Promise<void> {
  h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
  h.service.on('POST /api/channels/b/join', { status: 200, body: grant({ id: 'b' }) });
  const slow = held<void>();
  h.connects.push(slow.promise);
  const first = h.store.joinChannel('a');
  await vi.waitFor(() => expect(h.rooms).toHaveLength(1));
  before(h.rooms[0]!);
  await h.store.joinChannel('b');
  expect(h.store.activeChannelId).toBe('b');
  slow.resolve();
  await first;
  await h.settle();
}

async function joined(h: Harness, id = 'a'): Promise<void> {
  h.service.on(`POST /api/channels/${id}/join`, { status: 200, body: grant({ id }) });
  expect(await h.store.joinChannel(id)).toBe('joined');
  await h.settle();
  expect(h.store.connected).toBe(true);
}

describe('identity', () => {
  it('makes and keeps an id and a secret', () => {
    const storage = new MemoryStorage();
    const first = voiceHarness({ storage }).store;
    expect(first.clientId).toMatch(/^u-[0-9a-f]{12}$/);
    expect(storage.getItem(VOICE_KEYS.clientSecret)).toMatch(/^[0-9a-f]{48}$/);
    expect(voiceHarness({ storage }).store.clientId).toBe(first.clientId);
  });

  it('replaces a short secret and keeps the id', () => {
    const storage = new MemoryStorage({
      [VOICE_KEYS.clientId]: 'u-0123456789ab',
      [VOICE_KEYS.clientSecret]: 'a'.repeat(31),
    });
    const h = voiceHarness({ storage });
    expect(h.store.clientId).toBe('u-0123456789ab');
    expect(storage.getItem(VOICE_KEYS.clientSecret)).toMatch(/^[0-9a-f]{48}$/);
  });

  it('works without storage', () => {
    const h = voiceHarness({ storage: BROKEN_STORAGE });
    expect(h.store.clientId).toMatch(/^u-[0-9a-f]{12}$/);
    expect(h.store.volumes).toEqual({});
    expect(h.store.selectedInput).toBe('');
  });
});

describe('REST', () => {
  it('sends credentials in every POST, leaves undefined keys out and encodes path ids', async () => {
    const storage = new MemoryStorage({
      [VOICE_KEYS.clientId]: 'u-0123456789ab',
      [VOICE_KEYS.clientSecret]: 's'.repeat(48),
    });
    const h = voiceHarness({ storage });
    h.store.setCallsignProvider(() => '  Wolf ');
    h.service.on('POST /api/channels/a%2Fb%3F/join', { status: 200, body: { status: 'pending', requestId: 'r 1' } });
    const cred = { clientId: 'u-0123456789ab', clientSecret: 's'.repeat(48) };
    await h.store.joinChannel('a/b?');
    await h.store.cancelMyRequest();
    await h.store.approveRequest('q#1');
    await h.store.rejectRequest('q 2');
    await h.store.deleteChannel('d/1');
    await h.store.createChannel('Alpha', 'open', 'ignored', 8);
    await h.store.createChannel('Beta', 'password', 'pw', 4);
    expect(h.service.posts().map((c) => [c.url.slice('https://voice.test'.length), c.body])).toEqual([
      ['/api/channels/a%2Fb%3F/join', { callsign: 'Wolf', ...cred }],
      ['/api/requests/r%201/cancel', cred],
      ['/api/requests/q%231/approve', cred],
      ['/api/requests/q%202/reject', cred],
      ['/api/channels/d%2F1/delete', cred],
      ['/api/channels', { name: 'Alpha', mode: 'open', maxParticipants: 8, callsign: 'Wolf', ...cred }],
      ['/api/channels', { name: 'Beta', mode: 'password', password: 'pw', maxParticipants: 4, callsign: 'Wolf', ...cred }],
    ]);
    expect(h.service.posts().every((c) => c.headers['Content-Type'] === 'application/json')).toBe(true);
  });

  it.each([
    ['service code', { status: 403, body: { error: 'wrong_password' } }, 'wrong_password'],
    ['error without code', { status: 500, body: 'oops' }, 'network'],
    ['empty error field', { status: 400, body: { error: '' } }, 'network'],
    ['unreachable', 'unreachable' as const, 'network'],
    ['2xx that is not JSON', { status: 200, body: 'not json' }, 'connect_failed'],
    ['2xx without grant', { status: 200, body: { token: 'x' } }, 'connect_failed'],
  ])('join failure: %s', async (_name, answer, code) => {
    const h = voiceHarness();
    h.service.on('POST /api/channels/a/join', answer);
    expect(await h.store.joinChannel('a', 'pw')).toBe('error');
    expect(h.store.errorCode).toBe(code);
    expect(h.service.posts()[0]?.body?.password).toBe('pw');
  });

  it('a REST list older than a socket list is dropped', async () => {
    const h = voiceHarness();
    const answer = held<{ status: number; body: unknown }>();
    h.service.on('GET /api/channels', () => answer.promise);
    await opened(h);
    const fetching = h.store.fetchChannels();
    h.socket().message({ type: 'channels', channels: [channel('new')] });
    answer.resolve({ status: 200, body: { channels: [channel('old')] } });
    await fetching;
    expect(h.store.channels.map((c) => c.id)).toEqual(['new']);
  });
});

describe('socket', () => {
  it('sends auth first and nothing else, and clears a standing error on open', async () => {
    const h = voiceHarness();
    h.store.errorCode = 'network';
    await opened(h);
    expect(h.socket().url).toBe('wss://voice.test/ws');
    h.socket().message({ type: 'snapshot', channels: [channel('a')], pendingForOwner: [], myPendingRequests: [] });
    expect(h.socket().sent.map((s) => JSON.parse(s))).toEqual([
      { type: 'auth', clientId: h.store.clientId, clientSecret: expect.stringMatching(/^[0-9a-f]{48}$/) },
    ]);
    expect(h.store.wsState).toBe('open');
    expect(h.store.errorCode).toBeNull();
    expect(h.store.channels.map((c) => c.id)).toEqual(['a']);
  });

  it('retries every 3000 ms, without limit, while wanted', async () => {
    let fail = true;
    const h = voiceHarness({ socketFails: () => fail });
    h.store.setScreenOpen(true);
    expect(h.store.wsState).toBe('offline');
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(RETRY_MS - 1);
      expect(h.sockets).toHaveLength(0);
      vi.advanceTimersByTime(1);
      expect(h.store.wsState).toBe('offline');
    }
    fail = false;
    vi.advanceTimersByTime(RETRY_MS);
    expect(h.store.wsState).toBe('connecting');
    // A socket that never opens is closed after 6000 ms and tried again 3000 ms after its close.
    vi.advanceTimersByTime(CONNECT_TIMEOUT_MS);
    expect(h.socket().closed).toBe(true);
    h.socket().drop();
    expect(h.store.wsState).toBe('offline');
    vi.advanceTimersByTime(RETRY_MS);
    expect(h.sockets).toHaveLength(2);
  });

  it('ignores events of a socket that is no longer current', async () => {
    const h = voiceHarness();
    await opened(h);
    const old = h.socket();
    old.drop();
    vi.advanceTimersByTime(RETRY_MS);
    const now = h.socket();
    expect(now).not.toBe(old);
    old.message({ type: 'channels', channels: [channel('stale')] });
    old.open();
    old.drop();
    expect(h.store.channels).toEqual([]);
    expect(h.store.wsState).toBe('connecting');
    expect(old.sent).toHaveLength(1);
  });

  it('closing the screen while in a channel keeps the socket; leaving closes it', async () => {
    const h = voiceHarness();
    await opened(h);
    await joined(h);
    h.store.setScreenOpen(false);
    expect(h.socket().closed).toBe(false);
    expect(h.store.wsState).toBe('open');
    await h.store.leaveChannel();
    expect(h.socket().closed).toBe(true);
    expect(h.store.wsState).toBe('idle');
    vi.advanceTimersByTime(RETRY_MS * 3);
    expect(h.sockets).toHaveLength(1);
  });

  it('waiting requests for the owner do not keep the socket', async () => {
    const h = voiceHarness();
    await opened(h);
    h.socket().message({ type: 'join_request', request: { id: 'q', requesterCallsign: 'A', channelName: 'C' } });
    h.store.setScreenOpen(false);
    expect(h.store.wsState).toBe('idle');
  });
});

describe('service messages', () => {
  async function waiting(): Promise<Harness> {
    const h = voiceHarness();
    await opened(h);
    h.service.on('POST /api/channels/r/join', { status: 200, body: { status: 'pending', requestId: 'mine' } });
    expect(await h.store.joinChannel('r')).toBe('pending');
    expect(h.store.myPending).toEqual({ requestId: 'mine', channelId: 'r' });
    return h;
  }

  it.each([
    ['request_approved', { type: 'request_approved', requestId: 'other', ...grant({ id: 'r' }) }],
    ['request_rejected', { type: 'request_rejected', requestId: 'other' }],
  ])('%s for another request changes nothing', async (_n, msg) => {
    const h = await waiting();
    h.socket().message(msg);
    await h.settle();
    expect(h.store.myPending).not.toBeNull();
    expect(h.store.errorCode).toBeNull();
    expect(h.rooms).toHaveLength(0);
  });

  it('approval of the own request joins the room', async () => {
    const h = await waiting();
    h.socket().message({ type: 'request_approved', requestId: 'mine', ...grant({ id: 'r', name: 'Rally' }) });
    await h.settle();
    expect(h.room().connectCalls).toEqual([['wss://voice.test/rtc', 'tok']]);
    expect(h.store.connected).toBe(true);
    expect(h.store.activeChannelName).toBe('Rally');
    expect(h.store.myPending).toBeNull();
  });

  it('rejection of the own request shows and releases the socket once the screen is closed', async () => {
    const h = await waiting();
    h.store.setScreenOpen(false);
    expect(h.store.wsState).toBe('open');
    h.socket().message({ type: 'request_rejected', requestId: 'mine' });
    expect(h.store.errorCode).toBe('request_rejected');
    expect(h.store.wsState).toBe('idle');
  });

  it('a service snapshot without the own request clears it and releases the idle socket', async () => {
    const h = await waiting();
    h.store.setScreenOpen(false);
    h.socket().message({ type: 'snapshot', channels: [], pendingForOwner: [], myPendingRequests: [{ id: 'mine' }] });
    expect(h.store.myPending).not.toBeNull();
    h.socket().message({ type: 'snapshot', channels: 'x', pendingForOwner: null, myPendingRequests: [{ id: 'x' }] });
    expect(h.store.myPending).toBeNull();
    expect(h.store.wsState).toBe('idle');
  });

  it('keeps the owner requests without duplicates and removes resolved ones', async () => {
    const h = voiceHarness();
    await opened(h);
    const request = { id: 'q', requesterCallsign: 'A', channelName: 'C' };
    h.socket().message({ type: 'join_request', request });
    h.socket().message({ type: 'join_request', request });
    h.socket().message('not json');
    h.socket().message({ type: 'unknown' });
    expect(h.store.pendingForOwner).toEqual([request]);
    expect(h.store.navDot).toBe(true);
    h.socket().message({ type: 'request_resolved', requestId: 'q' });
    expect(h.store.pendingForOwner).toEqual([]);
  });

  it('a channel list renames the joined channel', async () => {
    const h = voiceHarness();
    await opened(h);
    await joined(h, 'a');
    h.socket().message({ type: 'channels', channels: [channel('a', { name: 'Renamed', mode: 'request' })] });
    expect(h.store.activeChannelName).toBe('Renamed');
    expect(h.store.activeChannelMode).toBe('request');
  });
});

describe('joining', () => {
  it('joining the joined channel answers joined and sends nothing', async () => {
    const h = voiceHarness();
    await joined(h, 'a');
    const before = h.service.calls.length;
    expect(await h.store.joinChannel('a')).toBe('joined');
    expect(h.service.calls).toHaveLength(before);
    expect(h.rooms).toHaveLength(1);
  });

  it('creates the room with the chosen devices and its capture defaults', async () => {
    const storage = new MemoryStorage({ [VOICE_KEYS.inputId]: 'mic-2', [VOICE_KEYS.outputId]: 'out-3' });
    const h = voiceHarness({ storage });
    await joined(h);
    expect(h.room().options).toEqual({
      adaptiveStream: false,
      dynacast: false,
      audioCaptureDefaults: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId: 'mic-2' },
      audioOutput: { deviceId: 'out-3' },
    });
    expect(h.room().micCalls).toEqual([true]);
  });

  it.each([
    ['another host', 'wss://evil.test/rtc'],
    ['plain ws', 'ws://voice.test/rtc'],
    ['another port', 'wss://voice.test:8443/rtc'],
    ['credentials', 'wss://a:b@voice.test/rtc'],
    ['https', 'https://voice.test/rtc'],
    ['not an address', 'voice.test'],
  ])('a grant address on %s is refused', async (_n, url) => {
    const h = voiceHarness();
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }, url) });
    expect(await h.store.joinChannel('a')).toBe('joined');
    expect(h.rooms).toHaveLength(0);
    expect(h.store.errorCode).toBe('connect_failed');
    expect(h.store.errorDetail).not.toBe('');
    expect(h.store.connected || h.store.connecting).toBe(false);
  });

  it('a failed connect shows its message, logs it without the secret and releases the socket', async () => {
    const storage = new MemoryStorage({ [VOICE_KEYS.clientSecret]: 'f'.repeat(48) });
    const h = voiceHarness({ storage });
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    h.connects.push(Promise.reject(new Error('could not establish signal connection')));
    expect(await h.store.joinChannel('a')).toBe('joined');
    expect(h.store.errorCode).toBe('connect_failed');
    expect(h.store.errorDetail).toBe('could not establish signal connection');
    expect(h.logs).toEqual([['[KOVRA Voice] connectLiveKit failed:', 'could not establish signal connection']]);
    expect(JSON.stringify(h.logs)).not.toContain('f'.repeat(48));
    expect(h.store.connected || h.store.connecting).toBe(false);
  });

  it('a connect that the room also reports as a disconnection still shows its failure', async () => {
    const h = voiceHarness();
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    const connect = held<void>();
    h.connects.push(connect.promise);
    const joining = h.store.joinChannel('a');
    await vi.waitFor(() => expect(h.rooms).toHaveLength(1));
    h.room().emit('Disconnected');
    connect.reject(new Error('invalid token'));
    await joining;
    expect(h.store.errorCode).toBe('connect_failed');
    expect(h.store.errorDetail).toBe('invalid token');
  });

  it('a join without WebRTC and without the native back end fails with its detail', async () => {
    const bridge = new FakeBridge();
    bridge.answer('voice_native_supported', false);
    const h = voiceHarness({ bridge, hasWebRTC: false });
    expect(h.store.useNativeBackend).toBe(true);
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    expect(await h.store.joinChannel('a')).toBe('joined');
    expect(h.store.useNativeBackend).toBe(false);
    expect(h.store.errorCode).toBe('connect_failed');
    expect(h.store.errorDetail).toBe(NO_WEBRTC);
    expect(bridge.commands()).not.toContain('voice_native_connect');
    expect(h.rooms).toHaveLength(0);
  });

  it('a room that connects after another join began is disconnected quietly', async () => {
    const h = voiceHarness();
    await lateRoom(h);
    expect(h.rooms[0]?.disconnects).toBeGreaterThan(0);
    expect(h.rooms[0]?.micCalls).toEqual([]);
    expect(h.store.activeChannelId).toBe('b');
    expect(h.store.connected).toBe(true);
    expect(h.store.errorCode).toBeNull();
  });
});

describe('native back end', () => {
  function nativeHarness() {
    const bridge = new FakeBridge();
    bridge.answer('voice_native_supported', true);
    const h = voiceHarness({ bridge, hasWebRTC: false });
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a', name: 'Alpha' }) });
    return { h, bridge };
  }

  it('joins through the shell and follows its member events', async () => {
    const { h, bridge } = nativeHarness();
    h.store.setParticipantVolume('p', 150);
    await h.store.joinChannel('a');
    const connect = bridge.calls.find((c) => c.cmd === 'voice_native_connect');
    expect(connect?.args).toEqual({
      url: 'wss://voice.test/rtc',
      token: 'tok',
      muted: false,
      deafened: false,
      inputDevice: '',
      outputDevice: '',
      volumes: { p: 150 },
    });
    expect(h.store.connected).toBe(true);
    expect(h.store.supportsOutputSelect).toBe(true);
    const member = { id: 'p', callsign: 'P', isLocal: false, speaking: true, muted: false };
    bridge.emit('voice-native-event', { kind: 'members', members: [member] });
    expect(h.store.members).toEqual([member]);
    bridge.emit('voice-native-event', { kind: 'disconnected' });
    expect(h.store.connected).toBe(false);
    expect(bridge.commands().filter((c) => c === 'voice_native_disconnect').length).toBeGreaterThan(0);
  });

  it('a join abandoned by leaving is undone when the shell answers late', async () => {
    const { h, bridge } = nativeHarness();
    const answer = held<unknown>();
    bridge.answer('voice_native_connect', () => answer.promise);
    const joining = h.store.joinChannel('a');
    await vi.waitFor(() => expect(bridge.commands()).toContain('voice_native_connect'));
    await h.store.leaveChannel();
    const before = bridge.commands().filter((c) => c === 'voice_native_disconnect').length;
    answer.resolve(null);
    await joining;
    await h.settle();
    expect(bridge.commands().filter((c) => c === 'voice_native_disconnect').length).toBe(before + 1);
    expect(h.store.connected).toBe(false);
    // Events of the abandoned join change nothing.
    bridge.emit('voice-native-event', { kind: 'members', members: [{ id: 'x' }] });
    expect(h.store.members).toEqual([]);
  });

  it('a refused native join is a connect failure with the message', async () => {
    const { h, bridge } = nativeHarness();
    bridge.answer('voice_native_connect', () => Promise.reject('native voice backend is Linux-only'));
    await h.store.joinChannel('a');
    expect(h.store.errorCode).toBe('connect_failed');
    expect(h.store.errorDetail).toBe('native voice backend is Linux-only');
    expect(h.logs[0]?.[0]).toBe('[KOVRA Voice] connectNative failed:');
  });

  it('a microphone test stopped while the shell starts it is stopped again', async () => {
    const { h, bridge } = nativeHarness();
    const answer = held<unknown>();
    bridge.answer('voice_native_mic_test_start', () => answer.promise);
    const starting = h.store.startMicTest();
    await vi.waitFor(() => expect(bridge.commands()).toContain('voice_native_mic_test_start'));
    bridge.emit('voice-native-mic-level', 55);
    expect(h.store.micLevel).toBe(55);
    h.store.stopMicTest();
    bridge.emit('voice-native-mic-level', 70);
    expect(h.store.micLevel).toBe(0);
    answer.resolve(null);
    await starting;
    expect(bridge.commands().filter((c) => c === 'voice_native_mic_test_stop')).toHaveLength(2);
    expect(h.store.micTesting).toBe(false);
  });

  it('a refused microphone test is mic_denied; a good one clears it', async () => {
    const { h, bridge } = nativeHarness();
    bridge.answer('voice_native_mic_test_start', () => Promise.reject('no device'));
    await h.store.startMicTest();
    expect(h.store.errorCode).toBe('mic_denied');
    expect(h.store.micTesting).toBe(false);
    bridge.answer('voice_native_mic_test_start', null);
    await h.store.startMicTest();
    expect(h.store.errorCode).toBeNull();
    expect(h.store.micTesting).toBe(true);
  });

  it('matches a remembered device by label and stores the id', async () => {
    const bridge = new FakeBridge();
    bridge.answer('voice_native_supported', true);
    bridge.answer('voice_native_list_devices', {
      inputs: [{ deviceId: 'hw:3', label: 'Desk (plughw)' }],
      outputs: null,
    });
    const storage = new MemoryStorage({ [VOICE_KEYS.inputId]: 'Desk' });
    const h = voiceHarness({ bridge, hasWebRTC: false, storage });
    await h.store.refreshDevices(true);
    expect(h.store.selectedInput).toBe('hw:3');
    expect(storage.getItem(VOICE_KEYS.inputId)).toBe('hw:3');
    expect(h.store.outputs).toEqual([]);
  });
});

describe('remote audio', () => {
  async function withRemote(contextState: string) {
    const h = voiceHarness({ contextState });
    const track = new FakeTrack('T1');
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    const connect = held<void>();
    h.connects.push(connect.promise);
    const joining = h.store.joinChannel('a');
    await vi.waitFor(() => expect(h.rooms).toHaveLength(1));
    h.room().remotes = [remote('p', [track], 'Pat')];
    connect.resolve();
    await joining;
    await h.settle();
    const el = h.elements[0]!;
    const gain = h.contexts[0]!.gains[0]!;
    return { h, el, gain, track };
  }

  it.each([
    // context, volume, deafened → element muted, element volume, gain node
    ['running', 150, false, true, 1, 1.5],
    ['running', 0, false, true, 1, 0],
    ['running', 100, true, true, 1, 0],
    ['closed', 150, false, false, 1, 1.5],
    ['closed', 50, false, false, 0.5, 0.5],
    ['closed', 0, false, true, 0, 0],
    ['closed', 120, true, true, 0, 0],
  ])('context %s, volume %s, deafened %s', async (state, pct, deafen, muted, volume, gainValue) => {
    const { h, el, gain } = await withRemote(state);
    h.store.setParticipantVolume('p', pct);
    if (deafen) await h.store.toggleDeafen();
    expect(el.muted).toBe(muted);
    if (state !== 'running') expect(el.volume).toBe(volume);
    if (state === 'running') expect(gain.gain.value).toBe(gainValue);
  });

  it('deafening keeps stored volumes and undeafening restores them', async () => {
    const { h, gain } = await withRemote('running');
    h.store.setParticipantVolume('p', 180);
    await h.store.toggleDeafen();
    expect(gain.gain.value).toBe(0);
    expect(JSON.parse(h.storage.getItem(VOICE_KEYS.volumes)!)).toEqual({ p: 180 });
    expect(h.room().micCalls.at(-1)).toBe(false);
    await h.store.toggleDeafen();
    expect(gain.gain.value).toBe(1.8);
    expect(h.room().micCalls.at(-1)).toBe(true);
  });

  it('one press of mute while deafened brings back both', async () => {
    const { h } = await withRemote('running');
    await h.store.toggleDeafen();
    await h.store.toggleMute();
    expect(h.store.deafened).toBe(false);
    expect(h.store.muted).toBe(false);
    expect(h.room().micCalls.at(-1)).toBe(true);
    expect(h.store.members[0]?.muted).toBe(false);
  });

  it('a refused microphone mutes and shows mic_denied while the room stays', async () => {
    const { h } = await withRemote('running');
    await h.store.toggleMute();
    h.room().micFails = true;
    await h.store.toggleMute();
    expect(h.store.muted).toBe(true);
    expect(h.store.errorCode).toBe('mic_denied');
    expect(h.store.connected).toBe(true);
  });

  it('a suspended context is resumed and then routes through the graph', async () => {
    const { h, el, gain } = await withRemote('suspended');
    expect(h.contexts[0]!.state).toBe('running');
    h.store.setParticipantVolume('p', 160);
    expect(el.muted).toBe(true);
    expect(gain.gain.value).toBe(1.6);
  });

  it('builds members from the room and detaches on leave', async () => {
    const { h, el, track } = await withRemote('running');
    h.room().emit('ActiveSpeakersChanged', [{ identity: 'p' }]);
    expect(h.store.members).toEqual([
      { id: 'u-local', callsign: 'Local', isLocal: true, speaking: false, muted: false },
      { id: 'p', callsign: 'Pat', isLocal: false, speaking: true, muted: false },
    ]);
    h.room().emit('ParticipantDisconnected', remote('p'));
    expect(el.removed).toBe(true);
    expect(track.attachedTo).toEqual([]);
    await h.store.leaveChannel();
    expect(h.contexts[0]!.closed).toBe(true);
    expect(h.store.members).toEqual([]);
    expect(h.store.activeChannelMode).toBe('open');
  });

  it('reads the link at once and every 3000 ms until the room is left', async () => {
    const { h } = await withRemote('running');
    const report = [
      { id: 'p', type: 'candidate-pair', nominated: true, state: 'succeeded', currentRoundTripTime: 0.03, localCandidateId: 'l' },
      { id: 'l', type: 'local-candidate', candidateType: 'host', protocol: 'udp' },
    ];
    h.room().report = report;
    await vi.advanceTimersByTimeAsync(STATS_MS);
    expect(h.store.pingMs).toBe(30);
    expect(h.store.transport).toBe('UDP');
    report[0]!.currentRoundTripTime = 0.06;
    await vi.advanceTimersByTimeAsync(STATS_MS);
    expect(h.store.pingMs).toBe(60);
    await h.store.leaveChannel();
    expect(h.store.pingMs).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('the room going away cleans up and releases the socket', async () => {
    const { h } = await withRemote('running');
    h.room().emit('Disconnected');
    expect(h.store.connected).toBe(false);
    expect(h.store.wsState).toBe('idle');
  });
});

describe('devices and the microphone test', () => {
  it('choosing the system default removes the stored key', async () => {
    const storage = new MemoryStorage();
    const h = voiceHarness({ storage });
    await h.store.setInputDevice('mic-1');
    await h.store.setOutputDevice('out-1');
    expect(storage.getItem(VOICE_KEYS.inputId)).toBe('mic-1');
    await h.store.setInputDevice('');
    await h.store.setOutputDevice('');
    expect(storage.map.has(VOICE_KEYS.inputId)).toBe(false);
    expect(storage.map.has(VOICE_KEYS.outputId)).toBe(false);
  });

  it('switches the joined room to the chosen devices', async () => {
    const h = voiceHarness();
    await joined(h);
    await h.store.setInputDevice('');
    await h.store.setOutputDevice('o2');
    expect(h.room().switches).toEqual([
      ['audioinput', 'default'],
      ['audiooutput', 'o2'],
    ]);
  });

  it('asks the permission once per page life, only when allowed', async () => {
    const h = voiceHarness();
    h.media.devices = [{ kind: 'audioinput', deviceId: 'm', label: '' }];
    h.media.labelsAfterGrant = [{ kind: 'audioinput', deviceId: 'm', label: 'Desk' }];
    await h.store.refreshDevices(false);
    expect(h.media.captures).toHaveLength(0);
    expect(h.store.inputs).toEqual([{ deviceId: 'm', label: 'Mic 1' }]);
    await h.store.refreshDevices(true);
    expect(h.store.inputs).toEqual([{ deviceId: 'm', label: 'Desk' }]);
    expect(h.media.stopped).toBe(1);
    h.media.devices = [{ kind: 'audioinput', deviceId: 'm', label: '' }];
    await h.store.refreshDevices(true);
    expect(h.media.captures).toHaveLength(1);
  });

  it('measures the level on every frame while testing', async () => {
    const h = voiceHarness();
    await h.store.startMicTest();
    expect(h.store.micTesting).toBe(true);
    expect(h.media.captures[0]).toEqual({
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
    const ctx = h.contexts.at(-1)!;
    ctx.samples = Array.from({ length: 128 }, (_, i) => (i % 2 ? 144 : 112));
    h.frames.shift()!();
    expect(h.store.micLevel).toBe(40);
    h.store.stopMicTest();
    expect(h.store.micLevel).toBe(0);
    expect(ctx.closed).toBe(true);
    expect(h.media.stopped).toBe(1);
  });

  it('falls back to plain audio when the chosen input fails, and stops a stale capture', async () => {
    const h = voiceHarness({ storage: new MemoryStorage({ [VOICE_KEYS.inputId]: 'gone' }) });
    let first = true;
    h.media.captureResult = async () => {
      if (first) {
        first = false;
        throw new Error('OverconstrainedError');
      }
    };
    await h.store.startMicTest();
    expect(h.media.captures.map((c) => c.audio)).toEqual([
      { echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId: { exact: 'gone' } },
      true,
    ]);
    expect(h.store.micTesting).toBe(true);

    const slow = held<void>();
    h.media.captureResult = () => slow.promise;
    const starting = h.store.startMicTest();
    await vi.waitFor(() => expect(h.media.captures).toHaveLength(3));
    h.store.stopMicTest();
    const stoppedBefore = h.media.stopped;
    slow.resolve();
    await starting;
    expect(h.media.stopped).toBe(stoppedBefore + 1);
    expect(h.store.micTesting).toBe(false);
  });

  it('a refused capture is mic_denied', async () => {
    const h = voiceHarness();
    h.media.captureResult = () => Promise.reject(new Error('NotAllowedError'));
    await h.store.startMicTest();
    expect(h.store.errorCode).toBe('mic_denied');
    expect(h.store.micTesting).toBe(false);
  });

  it('closing the last screen stops the test', async () => {
    const h = voiceHarness();
    h.store.setScreenOpen(true);
    await h.store.startMicTest();
    h.store.setScreenOpen(false);
    h.store.setScreenOpen(false);
    expect(h.store.screenMounts).toBe(0);
    expect(h.store.micTesting).toBe(false);
  });
});

describe('failures the voice screen does not show', () => {
  // A web room joined with one remote participant, its element and the page's audio context.
  async function inRoom(o: HarnessOptions = {}) {
    const h = voiceHarness(o);
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    const connect = held<void>();
    h.connects.push(connect.promise);
    const joining = h.store.joinChannel('a');
    await vi.waitFor(() => expect(h.rooms).toHaveLength(1));
    h.room().remotes = [remote('p', [new FakeTrack('T1')], 'Pat')];
    connect.resolve();
    await joining;
    await h.settle();
    expect(h.store.connected).toBe(true);
    return h;
  }

  it.each<[string, (h: Harness) => Promise<void>, string]>([
    [
      'a device switch of the joined room',
      async (h) => {
        h.room().switchFails = 'device busy';
        await h.store.setInputDevice('m2');
      },
      'switchActiveDevice',
    ],
    [
      'the microphone switched back on after deafening',
      async (h) => {
        await h.store.toggleDeafen();
        h.room().micFails = true;
        await h.store.toggleDeafen();
      },
      'setMicrophoneEnabled',
    ],
    [
      'an element routed to the chosen output',
      async (h) => {
        h.elements[0]!.sinkFails = 'no such device';
        await h.store.setOutputDevice('o2');
      },
      'setSinkId',
    ],
    [
      'the audio context closed on leaving',
      async (h) => {
        h.contexts[0]!.closeFails = 'already closed';
        await h.store.leaveChannel();
      },
      'closeAudio',
    ],
  ])('%s is logged, and changes no state', async (_name, act, step) => {
    const h = await inRoom();
    await act(h);
    await h.settle();
    expect(h.logs.map(([line]) => line)).toEqual([`[KOVRA Voice] ${step} failed:`]);
    expect(h.store.errorCode).toBeNull();
    expect(h.store.muted).toBe(false);
  });

  it('a link that cannot be read is logged once for its room', async () => {
    const h = await inRoom();
    h.room().statsFails = 'no peer connection';
    await vi.advanceTimersByTimeAsync(STATS_MS * 3);
    expect(h.logs).toEqual([['[KOVRA Voice] stats failed:', 'no peer connection']]);
    expect(h.store.pingMs).toBeNull();
  });

  it('a context that does not resume is logged, and its elements play by themselves', async () => {
    const ctx = new FakeAudioContext('suspended');
    ctx.resumeResult = Promise.reject(new Error('not allowed to start'));
    const h = await inRoom({ deps: { createAudioContext: () => ctx } });
    expect(h.logs).toEqual([['[KOVRA Voice] resumeAudio failed:', 'not allowed to start']]);
    expect(ctx.state).toBe('suspended');
    h.store.setParticipantVolume('p', 50);
    expect(h.elements[0]!.muted).toBe(false);
    expect(h.elements[0]!.volume).toBe(0.5);
  });

  it('a context that cannot take the chosen output is logged', async () => {
    const ctx = Object.assign(new FakeAudioContext('running'), {
      setSinkId: async () => {
        throw new Error('no such device');
      },
    });
    const h = voiceHarness({
      storage: new MemoryStorage({ [VOICE_KEYS.outputId]: 'o2' }),
      deps: { createAudioContext: () => ctx },
    });
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    await h.store.joinChannel('a');
    await h.settle();
    expect(h.logs).toEqual([['[KOVRA Voice] setSinkId failed:', 'no such device']]);
  });

  it('a late room that cannot be disconnected is logged', async () => {
    const h = voiceHarness();
    await lateRoom(h, (late) => (late.disconnectFails = 'socket closed'));
    expect(h.logs).toEqual([['[KOVRA Voice] disconnectLiveKit failed:', 'socket closed']]);
    expect(h.store.activeChannelId).toBe('b');
    expect(h.store.errorCode).toBeNull();
  });

  it('a microphone test whose audio context does not close is logged', async () => {
    const h = voiceHarness();
    await h.store.startMicTest();
    h.contexts.at(-1)!.closeFails = 'already closed';
    h.store.stopMicTest();
    await h.settle();
    expect(h.logs).toEqual([['[KOVRA Voice] closeMicTest failed:', 'already closed']]);
  });

  it('native commands the launcher refuses are logged by name', async () => {
    const bridge = new FakeBridge();
    bridge.answer('voice_native_supported', true);
    const h = voiceHarness({ bridge, hasWebRTC: false });
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    await h.store.joinChannel('a');
    for (const cmd of ['voice_native_set_mute', 'voice_native_set_deafen'])
      bridge.answer(cmd, () => Promise.reject({ code: 'ACTION_FAILED', detail: 'no device' }));
    await h.store.toggleDeafen();
    await h.store.toggleMute();
    await h.settle();
    const refused = '{"code":"ACTION_FAILED","detail":"no device"}';
    expect(h.logs).toEqual([
      ['[KOVRA Voice] voice_native_set_deafen failed:', refused],
      ['[KOVRA Voice] voice_native_set_deafen failed:', refused],
      ['[KOVRA Voice] voice_native_set_mute failed:', refused],
    ]);
    expect(h.store.errorCode).toBeNull();
    expect(h.store.connected).toBe(true);
  });
});
