// The copy keys with nothing selected do nothing. WebKitGTK copies an empty selection as an empty
// text, which empties the clipboard the player had filled elsewhere; Chromium leaves it alone.

function isCopyKey(event: KeyboardEvent): boolean {
  if (event.altKey || event.shiftKey) return false;
  const withModifier = event.ctrlKey || event.metaKey;
  return withModifier && (event.code === 'KeyC' || event.key.toLowerCase() === 'c' || event.key === 'Insert');
}

// Whether anything is selected that the copy would take: a text field's own selection, or the
// document's.
export function selectsNothing(doc: Document): boolean {
  const active = doc.activeElement;
  if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) {
    try {
      if (active.selectionStart !== null && active.selectionStart !== active.selectionEnd) return false;
    } catch {
      // Inputs without a text selection (checkboxes, numbers) throw here: nothing of theirs to copy.
    }
  }
  const selection = doc.getSelection();
  return !selection || selection.isCollapsed || selection.toString() === '';
}

// Called for every key pressed in the page: stops a copy of nothing (true then).
export function guardEmptyCopy(event: KeyboardEvent, doc: Document): boolean {
  if (!isCopyKey(event) || !selectsNothing(doc)) return false;
  event.preventDefault();
  return true;
}
