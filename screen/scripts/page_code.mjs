// The page's code travels in the document as inert text, and a tiny inline script runs it. The
// Linux web view copies an inline script's whole text again for each 8-KiB piece of the document it
// receives, so parsing a script costs about the square of its length (0.6 s of processor time a
// megabyte squared on one core); the same text in a template costs a small linear share. Once the
// document is parsed, the boot script hands the text whole to one module script, which the page's
// policy admits by the hash of that text (a script element's text set at once is not copied again).
import { inline_module_script } from './page_policy.mjs';

export const PAGE_CODE_ID = 'page-code';

// The one script the document carries: it moves the code out of its template into a module script.
export const BOOT_SCRIPT =
  `const t=document.getElementById(${JSON.stringify(PAGE_CODE_ID)}),s=document.createElement("script");` +
  's.type="module";s.textContent=t.content.textContent;t.remove();document.head.append(s)';

// A text as it stands inside a template: the parser gives `textContent` back exactly. Only "&" and
// "<" start markup there; a carriage return the parser would turn into a line feed goes as a
// character reference, which it keeps. A NUL cannot come back (the parser drops it).
/** @param {string} text */
export function inert_text(text) {
  if (text.includes('\0')) throw new Error('the page code holds a NUL character');
  return text.replace(/[&<\r]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : '&#13;'));
}

/** @param {string} code */
export function code_template(code) {
  return `<template id="${PAGE_CODE_ID}">${inert_text(code)}</template>`;
}

const INLINE_SCRIPT = /<script\b[^>]*>[\s\S]*?<\/script\s*>/i;

// The built page with its one inline module script moved into the code template (last in the
// body) and the boot script in the script's place; with the code, whose hash the policy must list.
/** @param {string} html */
export function with_inert_code(html) {
  const code = inline_module_script(html);
  if (html.includes(`id="${PAGE_CODE_ID}"`)) throw new Error('the page already holds a code template');
  const booted = html.replace(INLINE_SCRIPT, () => `<script type="module">${BOOT_SCRIPT}</script>`);
  const end = booted.lastIndexOf('</body>');
  if (end < 0) throw new Error('the page has no body end');
  return { html: `${booted.slice(0, end)}  ${code_template(code)}\n  ${booted.slice(end)}`, code };
}
