// After `vite build`: hashes the page's inline script into the page's own policy and writes the
// header through which the launcher adds the same hash to the policy it serves.
// KOVRA_PAGE_OUT names the build folder (default dist), KOVRA_VOICE_ORIGIN the voice service.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  DEFAULT_VOICE_ORIGIN,
  cpp_header,
  inline_module_script,
  meta_policy,
  script_hash,
  with_meta_policy,
} from './page_policy.mjs';

const out = process.env.KOVRA_PAGE_OUT || 'dist';
const voice_origin = process.env.KOVRA_VOICE_ORIGIN || DEFAULT_VOICE_ORIGIN;
const page_path = join(out, 'index.html');

const html = readFileSync(page_path, 'utf8');
const hash = script_hash(inline_module_script(html));
writeFileSync(page_path, with_meta_policy(html, meta_policy(hash, voice_origin)));
writeFileSync(join(out, 'page_script_hash.h'), cpp_header(hash, voice_origin));
