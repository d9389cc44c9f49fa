import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { JSDOM } from 'jsdom';
import { describe, expect, it, onTestFinished } from 'vitest';
import { pagePart } from '../src/frame/page_parts';
import { PAGE_PART_PREFIX, pageParts, part_global, part_template, part_texts, stub_module, with_parts } from './page_parts.mjs';

const PAGE = '<!doctype html><html><head><script type="module">x</script></head><body><div id="app"></div></body></html>';

// A document that runs the scripts the page makes, as the web view does (the test's own code only).
function live(html: string) {
  return new JSDOM(html, { runScripts: 'dangerously' }).window;
}

describe('the part templates', () => {
  const CODES = [
    ['a script end', 'var a = "</script>", b = "</template></body>";'],
    ['ampersands and references', 'a && b; "&amp; &lt; &#13; &nbsp &"'],
    ['markup and comment marks', '<div><img src=x onerror=alert(1)></div><!-- x'],
    ['line ends of every kind', 'a\r\nb\rc\nd\r\r\n'],
  ];

  it.each(CODES)('give back %s to the parser and to the build\'s hashing alike', (_name, code) => {
    const html = with_parts(PAGE, [part_template('voice-client', code), part_template('other', 'x')]);
    const doc = new JSDOM(html).window.document;
    const template = doc.getElementById(`${PAGE_PART_PREFIX}voice-client`) as HTMLTemplateElement;
    expect(template.content.textContent).toBe(code);
    expect([...part_texts(html)]).toEqual([
      ['voice-client', code],
      ['other', 'x'],
    ]);
  });

  it('refuse a name that would break out of the id, and a part carried twice', () => {
    expect(() => part_template('a" onload="x', 'x')).toThrow();
    expect(() => part_global('Voice')).toThrow();
    const twice = with_parts(PAGE, [part_template('a', 'x'), part_template('a', 'y')]);
    expect(() => part_texts(twice)).toThrow();
  });
});

describe('a part in the page', () => {
  const global = part_global('sum');
  const code = `var ${global} = { add: (a, b) => a + b, runs: (globalThis.runs = (globalThis.runs || 0) + 1) };`;

  it('runs once, when first needed, as a script of its own that leaves no template behind', () => {
    const win = live(with_parts(PAGE, [part_template('sum', code)]));
    const runs = () => (win as unknown as { runs?: number }).runs ?? 0;
    expect(runs()).toBe(0);
    const part = pagePart<{ add(a: number, b: number): number }>('sum', global, win.document);
    expect(part.add(2, 3)).toBe(5);
    expect(pagePart<{ add(a: number, b: number): number }>('sum', global, win.document)).toBe(part);
    expect(runs()).toBe(1);
    expect(win.document.getElementById(`${PAGE_PART_PREFIX}sum`)).toBeNull();
    expect(win.document.scripts).toHaveLength(1);
  });

  it('fails its first use when the page carries no such part or its script does not run', () => {
    const missing = live(PAGE);
    expect(() => pagePart('absent', part_global('absent'), missing.document)).toThrow(/no part absent/);
    // A script the policy refuses runs nothing: its global never appears.
    const refused = live(with_parts(PAGE, [part_template('refused', 'var nothing = 1;')]));
    expect(() => pagePart('refused', part_global('refused'), refused.document)).toThrow(/did not run/);
  });

  it('is called through a stub of plain functions', () => {
    const stub = stub_module('voice-client', ['createLiveKitRoom'], '/reader.ts');
    expect(stub).toContain('import { pagePart } from "/reader.ts";');
    expect(stub).toContain(`pagePart("voice-client", "${part_global('voice-client')}")`);
    expect(stub).toContain('export function createLiveKitRoom(...args) { return part().createLiveKitRoom(...args); }');
    expect(() => stub_module('voice-client', ['default; evil()'], '/reader.ts')).toThrow();
  });
});

describe('the page parts plugin', () => {
  it('builds a module and what it imports into one classic script, and gives the page a stub in its place', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'kovra-parts-'));
    onTestFinished(() => rmSync(dir, { recursive: true, force: true }));
    writeFileSync(join(dir, 'helper.ts'), 'export const twice = (n: number): number => n * 2;\n');
    writeFileSync(
      join(dir, 'entry.ts'),
      "import { twice } from './helper';\nexport function quadruple(n: number): number { return twice(twice(n)); }\nexport function greet(): string { return 'ёж'; }\n",
    );
    const entry = join(dir, 'entry.ts');
    const plugin = pageParts([{ name: 'maths', entry }], '/reader.ts');
    await plugin.buildStart();
    expect(plugin.load(join(dir, 'helper.ts'))).toBeNull();
    const stub = plugin.load(entry) ?? '';
    expect(stub).toContain('export function quadruple(');
    expect(stub).toContain('export function greet(');

    const html = plugin.transformIndexHtml.handler(PAGE);
    const code = part_texts(html).get('maths') ?? '';
    // As ASCII, like the page's own script.
    expect(code).toMatch(/^[\x00-\x7f]*$/);
    const win = live(html);
    const part = pagePart<{ quadruple(n: number): number; greet(): string }>('maths', part_global('maths'), win.document);
    expect(part.quadruple(3)).toBe(12);
    expect(part.greet()).toBe('ёж');
  }, 60_000);
});
