// After `vite build`: checks that the page's inline script is ASCII, hashes it into the page's own
// policy and writes the header through which the launcher adds the same hash to the policy it serves.
// KOVRA_PAGE_OUT names the build folder (default dist), KOVRA_VOICE_ORIGIN the voice service.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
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

const html = readFileSync(page_path, 'utf8');
const script = inline_module_script(html);
const outside = first_non_ascii(script);
if (outside >= 0)
  throw new Error(`the page script holds a character outside ASCII: ${JSON.stringify(script.slice(Math.max(0, outside - 40), outside + 10))}`);
const hash = script_hash(script);
writeFileSync(page_path, with_meta_policy(html, meta_policy(hash, voice_origin)));
writeFileSync(join(out, 'page_script_hash.h'), cpp_header(hash, voice_origin));
