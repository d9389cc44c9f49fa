// The voice service's REST interface. Every call resolves: to the answer's JSON, or to the error
// code that the service gave ("network" when it gave none or could not be reached).

export type ApiResult = { ok: true; data: Record<string, unknown> } | { ok: false; code: string };

export type FetchLike = (url: string, init?: RequestInit) => Promise<Response>;

export interface Credentials {
  clientId: string;
  clientSecret: string;
}

export class VoiceApi {
  constructor(
    private readonly base: string,
    private readonly fetcher: FetchLike,
    private readonly credentials: () => Credentials,
  ) {}

  listChannels(): Promise<ApiResult> {
    return this.call('/api/channels');
  }

  createChannel(body: {
    name: string;
    mode: string;
    password?: string;
    maxParticipants: number;
    callsign: string;
  }): Promise<ApiResult> {
    return this.call('/api/channels', body);
  }

  joinChannel(id: string, body: { callsign: string; password?: string }): Promise<ApiResult> {
    return this.call(`/api/channels/${encodeURIComponent(id)}/join`, body);
  }

  deleteChannel(id: string): Promise<ApiResult> {
    return this.call(`/api/channels/${encodeURIComponent(id)}/delete`, {});
  }

  cancelRequest(id: string): Promise<ApiResult> {
    return this.call(`/api/requests/${encodeURIComponent(id)}/cancel`, {});
  }

  approveRequest(id: string): Promise<ApiResult> {
    return this.call(`/api/requests/${encodeURIComponent(id)}/approve`, {});
  }

  rejectRequest(id: string): Promise<ApiResult> {
    return this.call(`/api/requests/${encodeURIComponent(id)}/reject`, {});
  }

  private async call(path: string, body?: Record<string, unknown>): Promise<ApiResult> {
    let response: Response;
    try {
      if (body === undefined) {
        response = await this.fetcher(this.base + path, { method: 'GET' });
      } else {
        const { clientId, clientSecret } = this.credentials();
        // JSON.stringify leaves out keys whose value is undefined.
        response = await this.fetcher(this.base + path, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ ...body, clientId, clientSecret }),
        });
      }
    } catch {
      return { ok: false, code: 'network' };
    }
    let data: Record<string, unknown> = {};
    try {
      const parsed: unknown = JSON.parse(await response.text());
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) data = parsed as Record<string, unknown>;
    } catch {
      // An answer that is not JSON reads as an empty object.
    }
    if (response.status >= 200 && response.status < 300) return { ok: true, data };
    const code = typeof data.error === 'string' && data.error !== '' ? data.error : 'network';
    return { ok: false, code };
  }
}
