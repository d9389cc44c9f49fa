// The page's own content policy. The launcher serves the page with a policy header of its own
// (app/shell/page_policy.cpp); both apply, so the two lists name the same sources.
import { createHash } from 'node:crypto';

const INLINE_SCRIPT = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;

// The text of the page's one inline module script. A page with any other script (one more inline
// script, or one loaded from a file) is refused: only the scripts the build knows carry a hash.
/** @param {string} html */
export function inline_module_script(html) {
  const scripts = [...html.matchAll(INLINE_SCRIPT)];
  if (scripts.length !== 1) throw new Error(`the page holds ${scripts.length} scripts, not one`);
  const [, attributes = '', body = ''] = /** @type {RegExpExecArray} */ (scripts[0]);
  if (!/\btype\s*=\s*["']?module\b/i.test(attributes))
    throw new Error('the page script is not a module script');
  if (/\bsrc\s*=/i.test(attributes)) throw new Error('the page script is loaded from a file');
  return body;
}

// The offset of the script's first character outside ASCII, or -1. The build writes the script as
// ASCII: one character beyond it makes the web view hold the whole text in two bytes a character.
/** @param {string} text */
export function first_non_ascii(text) {
  return text.search(/[^\x00-\x7f]/);
}

// The hash source of a script text: SHA-256 over its exact UTF-8 bytes.
/** @param {string} text */
export function script_hash(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

// The voice service used when the build is not told another (the CMake cache variable
// KOVRA_VOICE_ORIGIN tells it).
export const DEFAULT_VOICE_ORIGIN = 'https://voice.kovra.example';

// The voice service's origin: "https://", a host name and an optional port, nothing after it.
/** @param {string} origin */
export function checked_voice_origin(origin) {
  const m = /^https:\/\/([a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*)(:\d{1,5})?$/.exec(
    origin,
  );
  if (!m) throw new Error(`the voice origin "${origin}" is not https:// with a host name`);
  return { https: origin, wss: `wss://${origin.slice('https://'.length)}` };
}

// The hash sources of the page's inline scripts, as the policies list them.
/** @param {string[]} hashes */
function hash_sources(hashes) {
  if (hashes.length === 0) throw new Error('the page has no script hash');
  return hashes.join(' ');
}

/** @param {string[]} hashes @param {string} voice_origin */
export function meta_policy(hashes, voice_origin) {
  const voice = checked_voice_origin(voice_origin);
  return [
    "default-src 'self' data: blob:",
    `script-src 'self' ${hash_sources(hashes)}`,
    "style-src 'self' 'unsafe-inline'",
    // The covers: WebKit's scheme on Linux, WebView2's served host on Windows. The launcher's
    // policy of each system names only its own.
    "img-src 'self' data: blob: cover: http://cover.localhost",
    "font-src 'self' data:",
    "media-src 'self' blob: mediastream:",
    `connect-src 'self' blob: ${voice.https} ${voice.wss}`,
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

// Puts the policy before everything that it must govern: straight after the viewport meta.
/** @param {string} html @param {string} policy */
export function with_meta_policy(html, policy) {
  if (/http-equiv\s*=\s*["']?content-security-policy/i.test(html))
    throw new Error('the page already carries a content policy');
  const viewport = /<meta\s+name="viewport"[^>]*>/i.exec(html);
  if (!viewport) throw new Error('the page has no viewport meta');
  const at = viewport.index + viewport[0].length;
  const tag = `\n    <meta http-equiv="Content-Security-Policy" content="${policy}" />`;
  return html.slice(0, at) + tag + html.slice(at);
}

/** @param {string[]} hashes @param {string} voice_origin */
export function cpp_header(hashes, voice_origin) {
  checked_voice_origin(voice_origin);
  return `#pragma once

// Written by the page build (screen/scripts/embed_policy.mjs); do not edit.

#include <string_view>

namespace kovra::app {

// The hash sources of the embedded page's scripts: its boot script, the code that one runs and the
// parts of the code run when first needed.
inline constexpr std::string_view kPageScriptHashes = "${hash_sources(hashes)}";
// The voice service the page talks to.
inline constexpr std::string_view kVoiceOrigin = "${voice_origin}";

}  // namespace kovra::app
`;
}
