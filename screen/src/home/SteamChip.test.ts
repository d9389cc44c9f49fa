// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { homeHarness } from '../../test/support/home_harness';
import SteamChip from './SteamChip.svelte';

afterEach(() => cleanup());

describe('Steam chip', () => {
  it('shows the empty placeholder when the avatar fails to decode, and a later avatar again', async () => {
    const h = homeHarness();
    const account = { id: '7656', name: 'Ghost', avatar: 'data:image/png;base64,iVBORw0KGgo=', verified: true };
    const signIn = { available: true, state: 'SIGNED_IN', problem: null, attempt: 1, phase: 'ENDED' } as const;
    h.push({ sign_in: signIn, steam_account: account });
    const { container } = render(SteamChip, { props: { screen: h.screen, store: h.store } });
    await tick();
    const img = container.querySelector('img.avatar');
    expect(img).not.toBeNull();
    img!.dispatchEvent(new Event('error'));
    await tick();
    expect(container.querySelector('img.avatar')).toBeNull();
    expect(container.querySelector('.avatar.empty')).not.toBeNull();
    h.push({ sign_in: signIn, steam_account: { ...account, avatar: 'data:image/png;base64,AAAA' } });
    await tick();
    expect(container.querySelector('img.avatar')?.getAttribute('src')).toBe('data:image/png;base64,AAAA');
  });
});
