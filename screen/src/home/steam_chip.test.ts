import { describe, expect, it } from 'vitest';
import { TEXTS } from '../texts';
import { chipState, type ChipAccount, type ChipSignIn } from './steam_chip';

const t = TEXTS.en;
const signedIn: ChipSignIn = { available: true, state: 'SIGNED_IN', problem: null };
const signedOut: ChipSignIn = { available: true, state: 'SIGNED_OUT', problem: null };
const account = (over: Partial<ChipAccount> = {}): ChipAccount => ({
  name: 'Ghost',
  avatar: 'data:image/png;base64,iVBORw0KGgo=',
  verified: true,
  ...over,
});

describe('chipState', () => {
  it('shows a confirmed account with its name in the tooltip', () => {
    expect(chipState(signedIn, account(), t)).toEqual({
      signedIn: true,
      canSignIn: false,
      name: 'Ghost',
      avatar: 'data:image/png;base64,iVBORw0KGgo=',
      tooltip: `${t.head.steamVerified} · Ghost`,
    });
  });

  it('marks an unconfirmed account without a name', () => {
    const chip = chipState(signedIn, account({ verified: false, name: null }), t);
    expect(chip.tooltip).toBe(t.settingsPage.steamUnconfirmed);
  });

  it.each([
    ['a web address', 'https://example.com/a.png'],
    ['a script address', 'javascript:alert(1)'],
    ['another inline type', 'data:text/html;base64,PGI+'],
  ])('shows the empty placeholder instead of %s', (_name, avatar) => {
    expect(chipState(signedIn, account({ avatar }), t).avatar).toBeNull();
  });

  it.each<[string, ChipSignIn | null, boolean, string | undefined]>([
    ['signed out', signedOut, true, undefined],
    ['after a refusal', { ...signedOut, problem: 'DENIED' }, true, t.settingsPage.steamProblem.DENIED],
    ['without a community site', { ...signedOut, available: false }, false, undefined],
    ['before the first snapshot', null, false, undefined],
  ])('offers the sign-in %s', (_name, signIn, canSignIn, tooltip) => {
    expect(chipState(signIn, null, t)).toMatchObject({ signedIn: false, canSignIn, tooltip });
  });
});
