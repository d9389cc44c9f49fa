import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NO_WEBRTC, RETRY_MS, CONNECT_TIMEOUT_MS, STATS_MS } from './voice_store.svelte';
import {
  BROKEN_STORAGE,
  FakeBridge,
  FakeTrack,
  MemoryStorage,
  channel,
  grant,
  held,
  remote,
  voiceHarness,
  type Harness,
} from './voice_fakes';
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
    h.service.on('POST /api/channels/a/join', { status: 200, body: grant({ id: 'a' }) });
    h.service.on('POST /api/channels/b/join', { status: 200, body: grant({ id: 'b' }) });
    const slow = held<void>();
    h.connects.push(slow.promise);
    const first = h.store.joinChannel('a');
    await vi.waitFor(() => expect(h.rooms).toHaveLength(1));
    await h.store.joinChannel('b');
    expect(h.store.activeChannelId).toBe('b');
    slow.resolve();
    await first;
    await h.settle();
    expect(h.rooms[0]?.disconnects).toBeGreaterThan(0);
    expect(h.rooms[0]?.micCalls).toEqual([]);
    expect(h.store.activeChannelId).toBe('b');
    expect(h.store.connected).toBe(true);
    expect(h.store.errorCode).toBeNull();
  });
});
