// The page's code as inert text in its document: Chromium's parser gives the text back exactly, and
// the built page runs it under its own policy, the boot script its only script in the document.
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { BOOT_SCRIPT, PAGE_CODE_ID, code_template } from '../../scripts/page_code.mjs';
import { PAGE_PART_PREFIX } from '../../scripts/page_parts.mjs';
import { booted, browserForFile, limitFromSlowest, sendSnapshot, twoFrames, withLanguage } from './page_harness';
import { HOME_TEXTS } from '../../src/texts';

const browsing = browserForFile();

// The slowest test here on two loaded cores, in seconds.
const LIMIT = limitFromSlowest(20);

const CASES: [string, string][] = [
  ['a script end', 'const a = "</script>"; const b = `</SCRIPT >`;'],
  ['a template end and a body end', 'x("</template></body></html>")'],
  ['comment marks', '<!-- a --> b <!-- c'],
  ['ampersands and character references', 'a && b; "&amp; &lt; &#13; &nbsp &"'],
  ['letters outside ASCII', 'const a = "ёжик é 😀 中";'],
  ['line ends of every kind', 'a\r\nb\rc\nd\r\r\n'],
  // Longer than the piece the network hands the parser and than one text node holds.
  ['a long text', `${'a<b&&c;\r\n'.repeat(40_000)}"ё"`],
];

describe('the code template in Chromium', () => {
  it('gives back every text exactly', LIMIT, async () => {
    const page = await browsing.context.newPage();
    try {
      const address = 'http://code.test/';
      let body = '';
      await page.route(address, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body }));
      for (const [name, code] of CASES) {
        body = `<!doctype html><html><head><meta charset="utf-8"></head><body>${code_template(code)}</body></html>`;
        await page.goto(address);
        const back = await page.evaluate(
          (id) => (document.getElementById(id) as HTMLTemplateElement).content.textContent,
          PAGE_CODE_ID,
        );
        expect(back, name).toBe(code);
      }
    } finally {
      await page.close();
    }
  });
});

describe('the built page', () => {
  it('runs its code from the template under its own policy', LIMIT, async () => {
    const refused: string[] = [];
    const page = await browsing.open({
      shell: { snapshot: withLanguage('en') },
      before: async (p) => {
        await p.exposeFunction('__refused', (what: string) => refused.push(what));
        await p.addInitScript(() =>
          document.addEventListener('securitypolicyviolation', (e) =>
            (window as unknown as { __refused: (w: string) => void }).__refused(`${e.violatedDirective} ${e.sample}`),
          ),
        );
      },
    });
    try {
      await booted(page);
      const scripts = await page.evaluate(({ id, prefix }) => ({
        texts: [...document.scripts].map((s) => s.text),
        template: document.getElementById(id) !== null,
        // The code that runs when first needed has not run yet.
        parts: [...document.querySelectorAll(`template[id^="${prefix}"]`)].map((t) => ({
          id: t.id,
          text: (t as HTMLTemplateElement).content.textContent ?? '',
        })),
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content') ?? '',
      }), { id: PAGE_CODE_ID, prefix: PAGE_PART_PREFIX });
      expect(refused).toEqual([]);
      expect(scripts.template).toBe(false);
      expect(scripts.texts).toHaveLength(2);
      expect(scripts.texts[0]).toBe(BOOT_SCRIPT);
      expect(scripts.parts.map((p) => p.id.slice(PAGE_PART_PREFIX.length))).toEqual([
        'voice-client',
        'texts-ru',
        'texts-uk',
        'texts-pl',
        'texts-cs',
        'texts-de',
      ]);
      const hashes = [...scripts.texts, ...scripts.parts.map((p) => p.text)].map(
        (t) => `'sha256-${createHash('sha256').update(t, 'utf8').digest('base64')}'`,
      );
      expect(/script-src ([^;]*)/.exec(scripts.policy)?.[1]).toBe(`'self' ${hashes.join(' ')}`);
    } finally {
      await page.close();
    }
  });
});

describe('the languages beside the script', () => {
  const left = (page: import('playwright-core').Page) =>
    page.evaluate(
      (prefix) => [...document.querySelectorAll(`template[id^="${prefix}texts-"]`)].map((t) => t.id.slice(prefix.length)),
      PAGE_PART_PREFIX,
    );

  it('run when first shown, the page\'s own language at its start and another when the launcher switches to it', LIMIT, async () => {
    const page = await browsing.open({ shell: { snapshot: withLanguage('ru') } });
    try {
      await booted(page);
      await twoFrames(page);
      expect(await left(page)).toEqual(['texts-uk', 'texts-pl', 'texts-cs', 'texts-de']);
      expect(await page.locator('#nav-news').textContent()).toContain(HOME_TEXTS.ru.news);
      await sendSnapshot(page, withLanguage('de', 2));
      await page.locator('#nav-news', { hasText: HOME_TEXTS.de.news }).waitFor();
      expect(await left(page)).toEqual(['texts-uk', 'texts-pl', 'texts-cs']);
    } finally {
      await page.close();
    }
  });
});
