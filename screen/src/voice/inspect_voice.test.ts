import { describe, expect, it } from 'vitest';
import { installVoiceInspection, type VoiceHook } from './inspect_voice';
import { FakeBridge, grant, voiceHarness } from '../../test/support/voice_fakes';
import { NO_WEBRTC } from './media_room.svelte';

describe('voice inspection hook', () => {
  it('joins from a grant and reports the failure without the secret', async () => {
    const bridge = new FakeBridge();
    bridge.answer('voice_native_supported', false);
    const h = voiceHarness({ bridge, hasWebRTC: false });
    const win = {} as Window & { __voice?: VoiceHook };
    installVoiceInspection(h.store, win);
    expect(await win.__voice!.joinGrant({ token: 't' })).toBe(false);
    expect(await win.__voice!.joinGrant(grant({ id: 'a' }))).toBe(true);
    const state = win.__voice!.state();
    expect(state).toMatchObject({ useNativeBackend: false, errorCode: 'connect_failed', errorDetail: NO_WEBRTC });
    expect(JSON.stringify(state)).not.toMatch(/[0-9a-f]{48}/);
  });
});
