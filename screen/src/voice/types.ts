// The voice service's records as the page reads them, and the rows the store builds.

export type ChannelMode = 'open' | 'password' | 'request';
export type WsState = 'idle' | 'connecting' | 'open' | 'offline';

export interface Participant {
  id: string;
  callsign: string;
}

export interface VoiceChannel {
  id: string;
  name: string;
  mode: ChannelMode;
  ownerId: string;
  maxParticipants: number;
  system: boolean;
  participants: Participant[];
}

export interface JoinRequest {
  id: string;
  requesterCallsign: string;
  channelName: string;
}

export interface VoiceMember {
  id: string;
  callsign: string;
  isLocal: boolean;
  speaking: boolean;
  muted: boolean;
}

export interface Device {
  deviceId: string;
  label: string;
}

export interface MyPending {
  requestId: string;
  channelId: string;
}

// The channel named by a media grant.
export interface GrantChannel {
  id: string;
  name: string;
  mode: ChannelMode;
}

export type JoinResult = 'joined' | 'pending' | 'error';

export const ERROR_CODES = [
  'wrong_password',
  'channel_full',
  'channel_not_found',
  'empty_name',
  'empty_password',
  'too_many_channels',
  'no_owner',
  'request_rejected',
  'connect_failed',
  'network',
  'mic_denied',
] as const;
export type ErrorCode = (typeof ERROR_CODES)[number];

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function mode(value: unknown): ChannelMode {
  return value === 'password' || value === 'request' ? value : 'open';
}

// Service records read defensively: a missing field reads as empty, never as a crash in a view.
export function readChannel(raw: unknown): VoiceChannel | null {
  if (!raw || typeof raw !== 'object') return null;
  const c = raw as Record<string, unknown>;
  if (typeof c.id !== 'string') return null;
  const participants = Array.isArray(c.participants)
    ? c.participants
        .filter((p): p is Record<string, unknown> => !!p && typeof p === 'object')
        .map((p) => ({ id: text(p.id), callsign: text(p.callsign) }))
    : [];
  return {
    id: c.id,
    name: text(c.name),
    mode: mode(c.mode),
    ownerId: text(c.ownerId),
    maxParticipants: typeof c.maxParticipants === 'number' ? c.maxParticipants : 0,
    system: c.system === true,
    participants,
  };
}

export function readChannels(raw: unknown): VoiceChannel[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(readChannel).filter((c): c is VoiceChannel => c !== null);
}

export function readRequest(raw: unknown): JoinRequest | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'string') return null;
  return { id: r.id, requesterCallsign: text(r.requesterCallsign), channelName: text(r.channelName) };
}

export function readRequests(raw: unknown): JoinRequest[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(readRequest).filter((r): r is JoinRequest => r !== null);
}

export function readGrantChannel(raw: unknown): GrantChannel | null {
  if (!raw || typeof raw !== 'object') return null;
  const c = raw as Record<string, unknown>;
  if (typeof c.id !== 'string') return null;
  return { id: c.id, name: text(c.name), mode: mode(c.mode) };
}
