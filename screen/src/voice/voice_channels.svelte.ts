// The channel list, the join requests both ways and the channel operations on the voice service,
// with the service's live messages about them.

import { VoiceApi, type ApiResult } from './api';
import {
  readChannels,
  readGrantChannel,
  readRequest,
  readRequests,
  type ChannelMode,
  type GrantChannel,
  type JoinRequest,
  type JoinResult,
  type MyPending,
  type VoiceChannel,
} from './types';
import type { VoiceShared } from './voice_shared.svelte';

// What the channels need of the media room and the socket.
export interface ChannelLinks {
  joinedChannelId(): string | null;
  inRoom(): boolean;
  enteringRoom(): boolean;
  // Joins the media room of a grant; failures show through errorCode.
  connectMedia(token: string, url: string, channel: GrantChannel): Promise<void>;
  leaveChannel(): Promise<void>;
  // The joined channel's name and mode as a new list gives them.
  renamed(channel: VoiceChannel): void;
  releaseIfIdle(): void;
}

export class VoiceChannels {
  channels: VoiceChannel[] = $state.raw([]);
  pendingForOwner: JoinRequest[] = $state.raw([]);
  myPending: MyPending | null = $state.raw(null);

  wsChannelsSeq = 0;

  readonly #shared: VoiceShared;
  readonly #links: ChannelLinks;
  readonly #api: VoiceApi;

  constructor(shared: VoiceShared, links: ChannelLinks) {
    this.#shared = shared;
    this.#links = links;
    this.#api = new VoiceApi(shared.deps.origin.https, shared.deps.fetch, () => shared.credentials());
  }

  onMessage(msg: Record<string, unknown>): void {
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
            this.#links.releaseIfIdle();
          }
        }
        break;
      }
      case 'channels': {
        this.wsChannelsSeq += 1;
        this.channels = readChannels(msg.channels);
        const active = this.#links.joinedChannelId();
        const found = active === null ? undefined : this.channels.find((c) => c.id === active);
        if (found && this.#links.inRoom()) this.#links.renamed(found);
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
          void this.#links.connectMedia(msg.token, msg.livekitUrl, channel);
        break;
      }
      case 'request_rejected':
        if (!this.myPending || msg.requestId !== this.myPending.requestId) break;
        this.myPending = null;
        this.#shared.errorCode = 'request_rejected';
        this.#links.releaseIfIdle();
        break;
    }
  }

  async fetchChannels(): Promise<void> {
    const seq = this.wsChannelsSeq;
    const r = await this.#api.listChannels();
    if (!r.ok || !Array.isArray(r.data.channels) || seq !== this.wsChannelsSeq) return;
    this.channels = readChannels(r.data.channels);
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
    this.#shared.clearError();
    const r = await this.#api.createChannel({
      name,
      mode,
      password: mode === 'password' ? password : undefined,
      maxParticipants,
      callsign: this.#shared.callsignNow(),
    });
    if (!r.ok) {
      this.#shared.errorCode = r.code;
      return false;
    }
    this.myPending = null;
    const grant = this.#grantOf(r);
    if (!grant) {
      this.#shared.errorCode = 'connect_failed';
      return false;
    }
    await this.#links.connectMedia(grant.token, grant.url, grant.channel);
    return true;
  }

  async joinChannel(id: string, password?: string): Promise<JoinResult> {
    this.#shared.clearError();
    if (this.#links.inRoom() && this.#links.joinedChannelId() === id) return 'joined';
    const r = await this.#api.joinChannel(id, { callsign: this.#shared.callsignNow(), password });
    if (!r.ok) {
      this.#shared.errorCode = r.code;
      return 'error';
    }
    if (r.data.status === 'pending' && typeof r.data.requestId === 'string') {
      this.myPending = { requestId: r.data.requestId, channelId: id };
      return 'pending';
    }
    const grant = this.#grantOf(r);
    if (!grant) {
      this.#shared.errorCode = 'connect_failed';
      return 'error';
    }
    this.myPending = null;
    await this.#links.connectMedia(grant.token, grant.url, grant.channel);
    return 'joined';
  }

  async cancelMyRequest(): Promise<void> {
    const mine = this.myPending;
    if (!mine) return;
    this.myPending = null;
    await this.#api.cancelRequest(mine.requestId);
    this.#links.releaseIfIdle();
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
    this.#shared.clearError();
    const r = await this.#api.deleteChannel(id);
    if (!r.ok) {
      this.#shared.errorCode = r.code;
      return;
    }
    const active = this.#links.joinedChannelId() === id;
    if (active && (this.#links.inRoom() || this.#links.enteringRoom())) await this.#links.leaveChannel();
  }

  // Joins the media room of a grant the way a service answer would. The grant is read as the
  // service's is; an incomplete one changes nothing.
  async joinGrant(raw: unknown): Promise<boolean> {
    const g = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
    const grant = this.#grantOf({ ok: true, data: g });
    if (!grant) return false;
    this.myPending = null;
    await this.#links.connectMedia(grant.token, grant.url, grant.channel);
    return true;
  }
}
