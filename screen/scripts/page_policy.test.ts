import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import {
  checked_voice_origin,
  cpp_header,
  first_non_ascii,
  inline_module_script,
  meta_policy,
  script_hash,
  with_meta_policy,
} from './page_policy.mjs';

const page = (scripts: string) =>
  `<!doctype html><html><head><meta charset="utf-8" /><meta name="viewport" content="x" />${scripts}</head><body><div id="app"></div></body></html>`;

describe('inline_module_script', () => {
  it('gives the exact text between the tags', () => {
    const body = '\nconst a = "é";\n  ';
    expect(inline_module_script(page(`<script type="module" crossorigin>${body}</script>`))).toBe(body);
  });
  it.each([
    ['no script', ''],
    ['two scripts', '<script type="module">a</script><script>b</script>'],
    ['a classic script', '<script>a</script>'],
    ['a script file', '<script type="module" src="/x.js"></script>'],
  ])('refuses %s', (_name, scripts) => {
    expect(() => inline_module_script(page(scripts))).toThrow();
  });
});

describe('first_non_ascii', () => {
  it.each([
    ['ASCII with escapes', 'const a = "\\u0451"; /\\u043f/u.test(a)', -1],
    ['nothing', '', -1],
    ['a letter of Latin-1', 'const a = "é";', 11],
    ['Cyrillic in a regular expression', 'x.match(/пример/giu)', 9],
    ['a character beyond the first plane', 'a😀', 1],
  ])('%s', (_name, text, at) => {
    expect(first_non_ascii(text)).toBe(at);
  });
});

describe('script_hash', () => {
  it('hashes the UTF-8 bytes', () => {
    const text = 'console.log("ё")';
    const digest = createHash('sha256').update(Buffer.from(text, 'utf8')).digest('base64');
    expect(script_hash(text)).toBe(`'sha256-${digest}'`);
    expect(script_hash(text)).toHaveLength(53);
  });
});

describe('meta_policy', () => {
  const policy = meta_policy(["'sha256-AAAA'", "'sha256-BBBB'"], 'https://voice.example.net');
  it('allows the hashed scripts and no inline script besides', () => {
    expect(policy).toContain("script-src 'self' 'sha256-AAAA' 'sha256-BBBB';");
    expect(policy.split('; ').find((d) => d.startsWith('script-src'))).not.toContain('unsafe');
  });
  it('closes objects, the base address and form targets', () => {
    for (const d of ["object-src 'none'", "base-uri 'none'", "form-action 'none'"]) expect(policy).toContain(d);
  });
  it('shows pictures of the page, data, blobs and either system\'s covers only', () => {
    expect(policy).toContain("img-src 'self' data: blob: cover: http://cover.localhost;");
  });
  it('connects to the voice service over https and wss only', () => {
    expect(policy).toContain("connect-src 'self' blob: https://voice.example.net wss://voice.example.net");
  });
});

describe('checked_voice_origin', () => {
  it.each(['http://voice.example.net', 'https://voice.example.net/', 'https://a"b', "https://x' 'unsafe-eval", ''])(
    'refuses %s',
    (origin) => {
      expect(() => checked_voice_origin(origin)).toThrow();
    },
  );
  it('keeps a port', () => {
    expect(checked_voice_origin('https://v.example:8443').wss).toBe('wss://v.example:8443');
  });
});

describe('cpp_header', () => {
  it('gives the launcher the same hash sources as the page\'s policy', () => {
    const hashes = ["'sha256-AAAA'", "'sha256-BBBB'"];
    const sources = /script-src 'self' ([^;]*)/.exec(meta_policy(hashes, 'https://voice.example.net'))?.[1];
    expect(cpp_header(hashes, 'https://voice.example.net')).toContain(`kPageScriptHashes = "${sources}";`);
  });
  it('refuses a page without a script hash', () => {
    expect(() => cpp_header([], 'https://voice.example.net')).toThrow();
    expect(() => meta_policy([], 'https://voice.example.net')).toThrow();
  });
});

describe('with_meta_policy', () => {
  it('puts the policy before the script', () => {
    const html = with_meta_policy(page('<script type="module">x</script>'), "default-src 'self'");
    expect(html.indexOf('Content-Security-Policy')).toBeLessThan(html.indexOf('<script'));
  });
  it('refuses a page that already has one', () => {
    const html = with_meta_policy(page(''), "default-src 'self'");
    expect(() => with_meta_policy(html, "default-src 'self'")).toThrow();
  });
});
