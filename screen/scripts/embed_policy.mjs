// After `vite build`: checks that the page's inline script is ASCII, moves it into the document as
// inert text run by a boot script (page_code.mjs), hashes both and the parts that run when first
// needed (page_parts.mjs) into the page's own policy and writes the header through which the
// launcher adds the same hashes to the policy it serves.
// KOVRA_PAGE_OUT names the build folder (default dist), KOVRA_VOICE_ORIGIN the voice service.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BOOT_SCRIPT, with_inert_code } from './page_code.mjs';
import { part_texts } from './page_parts.mjs';
import {
  DEFAULT_VOICE_ORIGIN,
  cpp_header,
  first_non_ascii,
  inline_module_script,
  meta_policy,
  script_hash,
  with_meta_policy,
} from './page_policy.mjs';

const out = process.env.KOVRA_PAGE_OUT || 'dist';
const voice_origin = process.env.KOVRA_VOICE_ORIGIN || DEFAULT_VOICE_ORIGIN;
const page_path = join(out, 'index.html');

const { html, code } = with_inert_code(readFileSync(page_path, 'utf8'));
const parts = part_texts(html);
/** @type {[string, string][]} */
const texts = [['the page script', code], ...[...parts].map(([n, t]) => /** @type {[string, string]} */ ([`the page part ${n}`, t]))];
for (const [name, text] of texts) {
  const outside = first_non_ascii(text);
  if (outside >= 0)
    throw new Error(`${name} holds a character outside ASCII: ${JSON.stringify(text.slice(Math.max(0, outside - 40), outside + 10))}`);
}
// The page as built carries the boot script alone.
if (inline_module_script(html) !== BOOT_SCRIPT) throw new Error('the page carries a script besides its boot script');
const hashes = [script_hash(BOOT_SCRIPT), script_hash(code), ...[...parts.values()].map(script_hash)];
writeFileSync(page_path, with_meta_policy(html, meta_policy(hashes, voice_origin)));
writeFileSync(join(out, 'page_script_hash.h'), cpp_header(hashes, voice_origin));
