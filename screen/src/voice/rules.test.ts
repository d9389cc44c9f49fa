import { describe, expect, it } from 'vitest';
import { grantUrlProblem, voiceOrigin } from './origin';
import { gainOf, levelOf, linkStats, matchNativeDevice, readVolumes, webDevices, withVolume } from './rules';

describe('stored volumes', () => {
  it.each([
    ['absent', null, {}],
    ['not JSON', '{', {}],
    ['a list', '[50]', {}],
    ['null', 'null', {}],
    ['clamped and rounded', '{"a":250,"b":-3,"c":49.6}', { a: 200, b: 0, c: 50 }],
    ['non-numbers dropped', '{"a":"80","b":null,"c":true,"d":70}', { d: 70 }],
    ['prototype names are plain keys', '{"__proto__":40,"constructor":30}', { ['__proto__']: 40, constructor: 30 }],
  ])('%s', (_n, text, want) => {
    const read = readVolumes(text);
    expect(Object.getPrototypeOf(read)).toBeNull();
    expect({ ...read }).toEqual(want);
    expect(Object.keys(read).sort()).toEqual(Object.keys(want).sort());
  });

  it('a volume for a prototype name does not reach other objects', () => {
    const v = withVolume(readVolumes(null), '__proto__', 150);
    expect(v['__proto__']).toBe(150);
    expect(({} as Record<string, unknown>).constructor).toBe(Object);
    expect(gainOf(v, 'toString', false)).toBe(1);
  });
});

describe('gain', () => {
  it.each([
    [{}, 'x', false, 1],
    [{ x: 0 }, 'x', false, 0],
    [{ x: 150 }, 'x', false, 1.5],
    [{ x: 200 }, 'x', false, 2],
    [{ x: 150 }, 'x', true, 0],
  ])('%j %s deafened=%s → %s', (volumes, id, deafened, want) => {
    expect(gainOf(readVolumes(JSON.stringify(volumes)), id, deafened)).toBe(want);
  });
});

describe('microphone level', () => {
  it.each([
    ['silence', new Array(128).fill(128), 0],
    ['full swing', Array.from({ length: 128 }, (_, i) => (i % 2 ? 255 : 0)), 100],
    ['small square wave', Array.from({ length: 128 }, (_, i) => (i % 2 ? 144 : 112)), 40],
    ['tiny', Array.from({ length: 128 }, (_, i) => (i % 2 ? 130 : 126)), 5],
  ])('%s', (_n, samples, want) => {
    expect(levelOf(Uint8Array.from(samples))).toBe(want);
  });
});

describe('native device matching', () => {
  const devices = [
    { deviceId: 'hw:1', label: 'USB Mic' },
    { deviceId: 'hw:2', label: 'Headset (plughw)' },
  ];
  it.each([
    ['default kept', '', null],
    ['id kept', 'hw:1', null],
    ['by label', 'USB Mic', 'hw:1'],
    ['by label with plughw', 'Headset', 'hw:2'],
    ['unknown kept', 'Gone', null],
  ])('%s', (_n, saved, want) => {
    expect(matchNativeDevice(saved, devices)).toBe(want);
  });
});

describe('web device lists', () => {
  it('drops entries without id and numbers unnamed ones', () => {
    const all = [
      { kind: 'audioinput', deviceId: '', label: 'x' },
      { kind: 'audioinput', deviceId: 'a', label: '' },
      { kind: 'audioinput', deviceId: 'b', label: 'Desk' },
      { kind: 'audiooutput', deviceId: 'c', label: '' },
      { kind: 'videoinput', deviceId: 'v', label: 'Cam' },
    ];
    expect(webDevices(all, 'audioinput', 'Mic')).toEqual([
      { deviceId: 'a', label: 'Mic 1' },
      { deviceId: 'b', label: 'Desk' },
    ]);
    expect(webDevices(all, 'audiooutput', 'Output')).toEqual([{ deviceId: 'c', label: 'Output 1' }]);
  });
});

describe('link statistics', () => {
  const local = (id: string, candidateType: string, protocol: string) => ({
    id,
    type: 'local-candidate',
    candidateType,
    protocol,
  });
  const pair = (id: string, over: Record<string, unknown>) => ({ id, type: 'candidate-pair', ...over });
  it.each([
    [
      'selected pair over udp',
      [
        { id: 't', type: 'transport', selectedCandidatePairId: 'p2' },
        pair('p1', { nominated: true, state: 'succeeded', currentRoundTripTime: 0.5, localCandidateId: 'l1' }),
        pair('p2', { currentRoundTripTime: 0.0424, localCandidateId: 'l2' }),
        local('l1', 'relay', 'udp'),
        local('l2', 'host', 'udp'),
      ],
      { pingMs: 42, transport: 'UDP' },
    ],
    [
      'nominated pair through a relay',
      [
        pair('p0', { nominated: true, state: 'in-progress', localCandidateId: 'l0' }),
        pair('p1', { nominated: true, state: 'succeeded', currentRoundTripTime: 0.1, localCandidateId: 'l1' }),
        local('l0', 'host', 'udp'),
        local('l1', 'relay', 'udp'),
      ],
      { pingMs: 100, transport: 'TURN' },
    ],
    [
      'tcp without round trip',
      [pair('p1', { nominated: true, state: 'succeeded', localCandidateId: 'l1' }), local('l1', 'srflx', 'tcp')],
      { pingMs: null, transport: 'TCP' },
    ],
    ['no pair', [pair('p1', { nominated: false, state: 'succeeded' })], null],
  ])('%s', (_n, stats, want) => {
    expect(linkStats(stats)).toEqual(want);
  });
});

describe('grant address', () => {
  const origin = voiceOrigin('https://voice.test');
  it.each([
    ['wss://voice.test', true],
    ['wss://voice.test/rtc?x=1', true],
    ['wss://voice.test:443/rtc', true],
    ['wss://VOICE.test/rtc', true],
    ['wss://voice.test.evil.test/rtc', false],
    ['wss://evil.test/?voice.test', false],
    ['ws://voice.test', false],
    ['wss://voice.test:444', false],
    ['wss://u@voice.test', false],
    ['javascript:alert(1)', false],
    ['', false],
  ])('%s allowed=%s', (url, ok) => {
    expect(grantUrlProblem(url, origin) === null).toBe(ok);
  });
});
