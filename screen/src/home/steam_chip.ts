// What the Steam chip shows: the signed-in account, or the sign-in button with its hint.

import type { Texts } from '../texts';

export interface ChipAccount {
  name: string | null;
  avatar: string | null;
  verified: boolean;
}

export interface ChipSignIn {
  available: boolean;
  state: 'SIGNED_IN' | 'SIGNED_OUT';
  problem: 'DENIED' | 'FAILED' | null;
}

export interface ChipState {
  signedIn: boolean;
  canSignIn: boolean;
  name: string | null;
  avatar: string | null;
  tooltip: string | undefined;
}

// Only inline pictures: the page's policy loads no image from the web, and the launcher sends the
// avatar as a data address anyway.
export function safeAvatar(avatar: string | null): string | null {
  return avatar !== null && avatar.startsWith('data:image/') ? avatar : null;
}

export function chipState(signIn: ChipSignIn | null, account: ChipAccount | null, t: Texts): ChipState {
  if (signIn?.available && signIn.state === 'SIGNED_IN') {
    const head = account?.verified ? t.head.steamVerified : t.settingsPage.steamUnconfirmed;
    const name = account?.name ?? null;
    return {
      signedIn: true,
      canSignIn: false,
      name,
      avatar: safeAvatar(account?.avatar ?? null),
      tooltip: name ? `${head} · ${name}` : head,
    };
  }
  return {
    signedIn: false,
    canSignIn: signIn?.available === true && signIn.state === 'SIGNED_OUT',
    name: null,
    avatar: null,
    tooltip: signIn?.problem ? t.settingsPage.steamProblem[signIn.problem] : undefined,
  };
}
