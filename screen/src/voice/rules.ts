// The voice client's small rules: identity, stored volumes, gains, the microphone level, the
// link statistics and the matching of a remembered device.

import type { Device, VoiceChannel } from './types';

export const VOICE_KEYS = {
  clientId: 'kovra.voice.clientId',
  clientSecret: 'kovra.voice.clientSecret',
  volumes: 'kovra.voice.volumes',
  inputId: 'kovra.voice.inputId',
  outputId: 'kovra.voice.outputId',
} as const;

// Local storage as the store uses it: any call may throw, and then counts as nothing stored.
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function readKey(storage: StorageLike | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(storage: StorageLike | null, key: string, value: string | null): void {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // Not remembered; the choice still holds for this page life.
  }
}

function hex(random: (bytes: Uint8Array) => void, count: number): string {
  const bytes = new Uint8Array(count);
  random(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export function readIdentity(
  storage: StorageLike | null,
  random: (bytes: Uint8Array) => void,
): { clientId: string; clientSecret: string } {
  let clientId = readKey(storage, VOICE_KEYS.clientId);
  if (!clientId) {
    clientId = `u-${hex(random, 6)}`;
    writeKey(storage, VOICE_KEYS.clientId, clientId);
  }
  let clientSecret = readKey(storage, VOICE_KEYS.clientSecret);
  if (!clientSecret || clientSecret.length < 32) {
    clientSecret = hex(random, 24);
    writeKey(storage, VOICE_KEYS.clientSecret, clientSecret);
  }
  return { clientId, clientSecret };
}

export type Volumes = Readonly<Record<string, number>>;

export function clampPercent(value: number): number {
  return Math.min(200, Math.max(0, Math.round(value)));
}

// Identities are keys from the room and from storage: the map has no prototype, so no identity
// can reach an inherited property, and only finite numbers count.
export function readVolumes(text: string | null): Volumes {
  const out: Record<string, number> = Object.create(null);
  if (text === null) return out;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return out;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return out;
  for (const [key, value] of Object.entries(parsed)) {
    if (typeof value === 'number' && Number.isFinite(value)) out[key] = clampPercent(value);
  }
  return out;
}

export function withVolume(volumes: Volumes, identity: string, pct: number): Volumes {
  const out: Record<string, number> = Object.create(null);
  for (const [key, value] of Object.entries(volumes)) out[key] = value;
  out[identity] = clampPercent(pct);
  return out;
}

export function volumeOf(volumes: Volumes, identity: string): number {
  return Object.prototype.hasOwnProperty.call(volumes, identity) ? (volumes[identity] ?? 100) : 100;
}

export function gainOf(volumes: Volumes, identity: string, deafened: boolean): number {
  if (deafened) return 0;
  return Math.min(2, Math.max(0, volumeOf(volumes, identity) / 100));
}

// Bytes centred on 128 to a level of 0 to 100.
export function levelOf(samples: ArrayLike<number>): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < samples.length; i++) {
    const v = ((samples[i] ?? 128) - 128) / 128;
    sum += v * v;
  }
  return Math.min(100, Math.round(320 * Math.sqrt(sum / samples.length)));
}

export interface LinkStats {
  pingMs: number | null;
  transport: 'UDP' | 'TCP' | 'TURN' | null;
}

type Stat = Record<string, unknown>;

// The selected candidate pair of a statistics report, its round trip and its kind of path.
export function linkStats(report: { forEach(cb: (value: Stat) => void): void }): LinkStats | null {
  const byId = new Map<string, Stat>();
  const all: Stat[] = [];
  report.forEach((s) => {
    all.push(s);
    if (typeof s.id === 'string') byId.set(s.id, s);
  });
  let pair: Stat | undefined;
  for (const s of all) {
    if (s.type === 'transport' && typeof s.selectedCandidatePairId === 'string') {
      pair = byId.get(s.selectedCandidatePairId);
      if (pair) break;
    }
  }
  pair ??= all.find((s) => s.type === 'candidate-pair' && s.nominated === true && s.state === 'succeeded');
  if (!pair) return null;
  const rtt = pair.currentRoundTripTime;
  const pingMs = typeof rtt === 'number' && Number.isFinite(rtt) ? Math.round(rtt * 1000) : null;
  const local = typeof pair.localCandidateId === 'string' ? byId.get(pair.localCandidateId) : undefined;
  let transport: LinkStats['transport'] = null;
  if (local) {
    if (local.candidateType === 'relay') transport = 'TURN';
    else if (local.protocol === 'tcp') transport = 'TCP';
    else transport = 'UDP';
  }
  return { pingMs, transport };
}

// A remembered device against the native back end's list: its id, else a device whose label is
// the remembered text or that text with " (plughw)". Null when the choice stays as it is.
export function matchNativeDevice(saved: string, devices: readonly Device[]): string | null {
  if (saved === '' || devices.some((d) => d.deviceId === saved)) return null;
  const found = devices.find((d) => d.label === saved || d.label === `${saved} (plughw)`);
  return found ? found.deviceId : null;
}

export function readDevices(raw: unknown): Device[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .filter((d): d is Record<string, unknown> => !!d && typeof d === 'object')
    .map((d) => ({
      deviceId: typeof d.deviceId === 'string' ? d.deviceId : '',
      label: typeof d.label === 'string' ? d.label : '',
    }));
}

// Web device lists: entries without an id are dropped, entries without a label numbered.
export function webDevices(
  all: readonly { kind: string; deviceId: string; label: string }[],
  kind: 'audioinput' | 'audiooutput',
  prefix: string,
): Device[] {
  return all
    .filter((d) => d.kind === kind && d.deviceId !== '')
    .map((d, i) => ({ deviceId: d.deviceId, label: d.label || `${prefix} ${i + 1}` }));
}

// Whether this client may delete a channel: its own, unless the service keeps it.
export function deletable(c: VoiceChannel, clientId: string): boolean {
  return !c.system && c.ownerId === clientId;
}
