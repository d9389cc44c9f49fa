// @vitest-environment jsdom
import { render } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { setLogPlace } from '../texts';
import { sentenceParts } from './pass_on';
import PassOnText from './PassOnText.svelte';

const ADDRESS = 'https://site.example/auth/launcher/start?port=4100&state=s';
const LOG = 'C:\\Users\\Ivan\\AppData\\Local\\Temp\\kovra-launcher.4242.0.log';

afterEach(() => {
  setLogPlace(null, false);
  document.getSelection()?.removeAllRanges();
  document.body.replaceChildren();
});

describe('a sentence cut around its values', () => {
  const shown = (text: string, values: string[]) =>
    sentenceParts(
      text,
      values.map((value) => ({ value })),
    ).map((part) => (part.value ? `[${part.text}]` : part.text));

  it.each<[string, string, string[], string[]]>([
    ['at its end', `open this address: ${ADDRESS}`, [ADDRESS], ['open this address: ', `[${ADDRESS}]`]],
    ['in its middle', `Details are in the file ${LOG}; try again`, [LOG], ['Details are in the file ', `[${LOG}]`, '; try again']],
    ['two, in the order they stand', `${LOG} and ${ADDRESS}`, [ADDRESS, LOG], [`[${LOG}]`, ' and ', `[${ADDRESS}]`]],
    ['twice', `${LOG} ${LOG}`, [LOG], [`[${LOG}]`, ' ', `[${LOG}]`]],
    ['the longer of two at one place', `see ${ADDRESS}`, ['https://site.example', ADDRESS], ['see ', `[${ADDRESS}]`]],
    ['not there', 'The launcher could not do that', [ADDRESS, ''], ['The launcher could not do that']],
    ['the whole sentence', ADDRESS, [ADDRESS], [`[${ADDRESS}]`]],
    ['an empty sentence', '', [ADDRESS], ['']],
  ])('%s', (_name, text, values, parts) => {
    expect(shown(text, values)).toEqual(parts);
  });
});

describe('the sentence on the page', () => {
  const selected = () => document.getSelection()?.toString() ?? '';

  it('reads as the sentence, and one press selects a value whole', async () => {
    setLogPlace(LOG, false);
    const text = `Could not open the log. Details are in the file ${LOG}`;
    const dom = render(PassOnText, { text, values: [{ value: ADDRESS, id: 'by-hand' }] });
    expect(dom.container.textContent).toBe(text);
    expect(document.getElementById('by-hand')).toBeNull();
    const [file] = dom.getAllByRole('textbox');
    expect(file!.textContent).toBe(LOG);

    const press = new MouseEvent('mousedown', { button: 0, bubbles: true, cancelable: true });
    file!.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    expect(selected()).toBe(LOG);
    expect(document.activeElement).toBe(file);

    // Another button than the first is the browser's own (its menu).
    document.getSelection()?.removeAllRanges();
    const other = new MouseEvent('mousedown', { button: 2, bubbles: true, cancelable: true });
    file!.dispatchEvent(other);
    expect(other.defaultPrevented).toBe(false);
    // (Selecting on focus, from the keyboard, is for the browser tests: jsdom drops a selection
    // made while an element takes the focus.)
  });

  it('gives the caller a value its id', () => {
    const dom = render(PassOnText, { text: `open: ${ADDRESS}`, values: [{ value: ADDRESS, id: 'by-hand' }] });
    expect(dom.container.querySelector('#by-hand')?.textContent).toBe(ADDRESS);
    expect(dom.container.textContent).toBe(`open: ${ADDRESS}`);
  });
});
