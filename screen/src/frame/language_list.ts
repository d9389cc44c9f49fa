// The title bar's language list: its options in their shown order and what its keys do.

import type { Language } from '../texts';

export const LIST_LANGUAGES: readonly Language[] = ['en', 'ru', 'pl', 'cs', 'de', 'uk'];

export type ListKeyResult =
  // The key is consumed; `active` is the option now highlighted.
  | { kind: 'move'; active: number }
  | { kind: 'choose'; active: number }
  // Escape: close and give the focus back to the button.
  | { kind: 'close'; refocus: true }
  // Tab: close and let the focus stay where the browser would not move it.
  | { kind: 'close'; refocus: false }
  // Not the list's key: let it pass.
  | { kind: 'pass' };

export function listKey(key: string, active: number, count = LIST_LANGUAGES.length): ListKeyResult {
  const last = count - 1;
  switch (key) {
    case 'ArrowDown':
      return { kind: 'move', active: Math.min(last, active + 1) };
    case 'ArrowUp':
      return { kind: 'move', active: Math.max(0, active - 1) };
    case 'Home':
      return { kind: 'move', active: 0 };
    case 'End':
      return { kind: 'move', active: last };
    case 'Enter':
    case ' ':
      return { kind: 'choose', active };
    case 'Escape':
      return { kind: 'close', refocus: true };
    case 'Tab':
      return { kind: 'close', refocus: false };
    default:
      return { kind: 'pass' };
  }
}

export function activeOf(lang: Language): number {
  return Math.max(0, LIST_LANGUAGES.indexOf(lang));
}

// Choosing shows the language at once; when the launcher refuses it the page goes back to the
// language the launcher holds.
export async function chooseLanguage(
  chosen: Language,
  show: (lang: Language) => void,
  send: (lang: Language) => Promise<boolean>,
  held: () => Language,
): Promise<void> {
  show(chosen);
  const ok = await send(chosen);
  if (!ok) show(held());
}
