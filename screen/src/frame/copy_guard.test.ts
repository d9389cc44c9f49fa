// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { guardEmptyCopy } from './copy_guard';

function press(init: KeyboardEventInit): { stopped: boolean; event: KeyboardEvent } {
  const event = new KeyboardEvent('keydown', { cancelable: true, ...init });
  const stopped = guardEmptyCopy(event, document);
  expect(event.defaultPrevented).toBe(stopped);
  return { stopped, event };
}

afterEach(() => {
  document.getSelection()?.removeAllRanges();
  document.body.replaceChildren();
});

describe('the copy keys with nothing selected', () => {
  it.each<[string, KeyboardEventInit, boolean]>([
    ['Ctrl+C', { ctrlKey: true, key: 'c', code: 'KeyC' }, true],
    ['Ctrl+C on a Cyrillic layout', { ctrlKey: true, key: 'с', code: 'KeyC' }, true],
    ['Cmd+C', { metaKey: true, key: 'c', code: 'KeyC' }, true],
    ['Ctrl+Insert', { ctrlKey: true, key: 'Insert', code: 'Insert' }, true],
    ['C alone', { key: 'c', code: 'KeyC' }, false],
    ['Ctrl+Shift+C', { ctrlKey: true, shiftKey: true, key: 'C', code: 'KeyC' }, false],
    ['Ctrl+V', { ctrlKey: true, key: 'v', code: 'KeyV' }, false],
  ])('%s', (_name, init, stopped) => {
    expect(press(init).stopped).toBe(stopped);
  });
});

describe('the copy keys with something selected go on to the copy', () => {
  const ctrlC = { ctrlKey: true, key: 'c', code: 'KeyC' };

  it('a text of the page', () => {
    const text = document.createElement('p');
    text.textContent = 'https://site.example/auth/launcher/start?port=4100';
    document.body.append(text);
    const range = document.createRange();
    range.selectNodeContents(text);
    document.getSelection()!.addRange(range);
    expect(press(ctrlC).stopped).toBe(false);
  });

  it("a text field's own selection, and not its caret alone", () => {
    const field = document.createElement('input');
    field.value = 'Survivor';
    document.body.append(field);
    field.focus();
    field.setSelectionRange(2, 2);
    expect(press(ctrlC).stopped).toBe(true);
    field.setSelectionRange(0, 4);
    expect(press(ctrlC).stopped).toBe(false);
  });
});
