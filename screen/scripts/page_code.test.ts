import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { BOOT_SCRIPT, PAGE_CODE_ID, code_template, inert_text, with_inert_code } from './page_code.mjs';
import { inline_module_script } from './page_policy.mjs';

const page = (body: string, head = '') =>
  `<!doctype html><html><head><meta charset="utf-8" />${head}</head><body><div id="app"></div>${body}</body></html>`;

// What a standard HTML parser gives back as the template's text.
const parsed = (html: string) => {
  const doc = new JSDOM(html).window.document;
  return (doc.getElementById(PAGE_CODE_ID) as HTMLTemplateElement).content.textContent;
};

describe('code_template', () => {
  it.each([
    ['a script end', 'const a = "</script>"; const b = `</SCRIPT >`;'],
    ['a template end and a body end', 'x("</template></body></html>")'],
    ['comment marks', '<!-- a --> b <!-- c'],
    ['ampersands and character references', 'a && b; "&amp; &lt; &#13; &nbsp &"'],
    ['markup', '<div id="app"><img src=x onerror=alert(1)></div><![CDATA[x]]>'],
    ['letters outside ASCII', 'const a = "ёжик é 😀 中";'],
    ['line ends of every kind', 'a\r\nb\rc\nd\r\r\n'],
    ['leading and trailing space', '\n\t  x  \n'],
    ['nothing', ''],
  ])('gives back %s exactly', (_name, code) => {
    expect(parsed(page(code_template(code)))).toBe(code);
  });

  it('refuses a NUL, which the parser would drop', () => {
    expect(() => inert_text('a\0b')).toThrow();
  });

  it('gives back the text whole past the parser\'s split of long text', () => {
    const code = `${'a<b&&c;'.repeat(20_000)}\r\n"ё"`;
    expect(parsed(page(code_template(code)))).toBe(code);
  });
});

describe('with_inert_code', () => {
  // As the build writes it: no script end inside a script.
  const code = 'import.meta; const s = "<\\/script><!-- & ё";';
  const built = page('', `<script type="module" crossorigin>${code}</script><style>a{}</style>`);

  it('leaves the boot script alone as the script and the code in the template', () => {
    const { html, code: moved } = with_inert_code(built);
    expect(moved).toBe(code);
    expect(inline_module_script(html)).toBe(BOOT_SCRIPT);
    expect(parsed(html)).toBe(code);
    expect(html.indexOf('<style>')).toBeGreaterThan(html.indexOf(BOOT_SCRIPT));
  });

  it.each([
    ['no script', page('')],
    ['two scripts', page('<script type="module">a</script><script>b</script>')],
    ['a code template already', page(`<template id="${PAGE_CODE_ID}"></template>`, '<script type="module">a</script>')],
  ])('refuses a page with %s', (_name, html) => {
    expect(() => with_inert_code(html)).toThrow();
  });

  it('runs the code when the boot script runs', () => {
    const { html } = with_inert_code(built);
    const { window } = new JSDOM(html, { runScripts: 'outside-only' });
    window.eval(BOOT_SCRIPT);
    const scripts = [...window.document.querySelectorAll('script')];
    expect(scripts.map((s) => [s.type, s.textContent])).toEqual([
      ['module', BOOT_SCRIPT],
      ['module', code],
    ]);
    expect(scripts[1]?.parentElement).toBe(window.document.head);
    expect(window.document.getElementById(PAGE_CODE_ID)).toBeNull();
  });
});
