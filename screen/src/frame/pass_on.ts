// Values in a sentence that a player may be asked to pass on or open elsewhere (the address to
// sign in by hand, the file that holds the log): each stands apart so that one press selects it
// whole and the copy keys copy it, and it may wrap anywhere, having no break of its own.

import { logPlace } from '../texts';

export interface PassOnValue {
  value: string;
  // The element's id, where something outside looks for that value.
  id?: string;
}

export interface SentencePart {
  text: string;
  value: PassOnValue | null;
}

// The one value of a sentence that carries an address (none when there is none).
export function addressValue(address: string | null, id?: string): PassOnValue[] {
  return address === null || address === '' ? [] : [id === undefined ? { value: address } : { value: address, id }];
}

// The sentence cut around the values it holds, earliest first (the longer one where two start at
// the same place); a value that is not in the sentence is left out.
export function sentenceParts(text: string, values: readonly PassOnValue[]): SentencePart[] {
  const parts: SentencePart[] = [];
  let from = 0;
  for (;;) {
    let next: { at: number; value: PassOnValue } | null = null;
    for (const value of values) {
      if (value.value === '') continue;
      const at = text.indexOf(value.value, from);
      if (at < 0) continue;
      if (!next || at < next.at || (at === next.at && value.value.length > next.value.value.length))
        next = { at, value };
    }
    if (!next) break;
    if (next.at > from) parts.push({ text: text.slice(from, next.at), value: null });
    parts.push({ text: next.value.value, value: next.value });
    from = next.at + next.value.value.length;
  }
  if (from < text.length || parts.length === 0) parts.push({ text: text.slice(from), value: null });
  return parts;
}

// The values every failure sentence may hold besides the caller's own: the file the launcher's log
// went to while its usual one could not be written.
export function withLogFile(values: readonly PassOnValue[]): PassOnValue[] {
  const file = logPlace.elsewhere;
  return file === null || file === '' ? [...values] : [...values, { value: file }];
}

export function selectWhole(element: Element): void {
  const selection = element.ownerDocument.getSelection();
  if (!selection) return;
  const range = element.ownerDocument.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
}

// Reached from the keyboard, a value is selected whole, so that the copy keys copy it.
export function focusSelects(event: FocusEvent): void {
  if (event.currentTarget instanceof Element) selectWhole(event.currentTarget);
}

// A left press is the page's alone: WebKitGTK, once the button is up, would put the caret where a
// first press landed (only a second one keeps the whole value), Chromium selects it at once.
export function pressSelects(event: MouseEvent): void {
  const element = event.currentTarget;
  if (event.button !== 0 || !(element instanceof HTMLElement)) return;
  event.preventDefault();
  element.focus();
  selectWhole(element);
}
