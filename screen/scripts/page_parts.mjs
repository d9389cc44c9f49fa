// Parts of the page's code that its first frame does not need (the voice client's media library)
// travel beside the script as inert text, each in a template of its own, and run only when first
// used. What the document carries as code costs processor time before the first frame whether it
// runs or not: the web view reads every byte of the script it is handed. A part is built apart,
// as a classic script that leaves its exports in one global; the module that the page imports in
// its place calls into it, and the page makes it a script element of its own when one of those
// calls first comes (src/frame/page_parts.ts). Such a script runs at once, admitted by the hash of
// its text that both policies list; no eval, no blob scripts.
import { build } from 'vite';
import { inert_text } from './page_code.mjs';

export const PAGE_PART_PREFIX = 'page-part-';

/** @param {string} name */
function checked_name(name) {
  if (!/^[a-z][a-z0-9-]*$/.test(name)) throw new Error(`the page part name ${JSON.stringify(name)} is not plain`);
  return name;
}

// The global that a part's script leaves its exports in.
/** @param {string} name */
export function part_global(name) {
  return `__kovraPart_${checked_name(name).replace(/-/g, '_')}`;
}

/** @param {string} name @param {string} code */
export function part_template(name, code) {
  return `<template id="${PAGE_PART_PREFIX}${checked_name(name)}">${inert_text(code)}</template>`;
}

// The parts' code as a built page carries it, by name: what the page's parser gives back from
// each template (the inverse of `inert_text`).
/** @param {string} html */
export function part_texts(html) {
  /** @type {Map<string, string>} */
  const parts = new Map();
  const template = new RegExp(`<template id="${PAGE_PART_PREFIX}([a-z][a-z0-9-]*)">([^<]*)</template>`, 'g');
  for (const [, name = '', text = ''] of html.matchAll(template)) {
    if (parts.has(name)) throw new Error(`the page carries the part ${name} twice`);
    parts.set(
      name,
      text.replace(/&(amp|lt|#13);/g, (_, c) => (c === 'amp' ? '&' : c === 'lt' ? '<' : '\r')),
    );
  }
  return parts;
}

// The module the page imports in the part's place: each export a function that runs the part when
// first called and calls the part's own. A part exports functions only.
/** @param {string} name @param {string[]} exports @param {string} reader the module with `pagePart` */
export function stub_module(name, exports, reader) {
  const lines = [
    `import { pagePart } from ${JSON.stringify(reader)};`,
    `const part = () => pagePart(${JSON.stringify(name)}, ${JSON.stringify(part_global(name))});`,
  ];
  for (const e of exports) {
    if (!/^[A-Za-z_$][\w$]*$/.test(e)) throw new Error(`the page part ${name} exports ${JSON.stringify(e)}`);
    lines.push(`export function ${e}(...args) { return part().${e}(...args); }`);
  }
  return `${lines.join('\n')}\n`;
}

// Puts the templates last in the body.
/** @param {string} html @param {string[]} templates */
export function with_parts(html, templates) {
  const end = html.lastIndexOf('</body>');
  if (end < 0) throw new Error('the page has no body end');
  return `${html.slice(0, end)}  ${templates.join('\n  ')}\n  ${html.slice(end)}`;
}

// Builds one part: the module at `entry` and everything it imports, as one classic script.
/** @param {string} name @param {string} entry @param {Record<string, string>} define */
async function build_part(name, entry, define) {
  const result = await build({
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    define: { 'process.env.NODE_ENV': '"production"', ...define },
    // As the page's own script: ASCII, one byte a character in the web view.
    esbuild: { charset: 'ascii' },
    build: {
      write: false,
      target: 'es2022',
      minify: 'esbuild',
      reportCompressedSize: false,
      lib: { entry, formats: ['iife'], name: part_global(name), fileName: () => `${name}.js` },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  const chunks = outputs.flatMap((o) => ('output' in o ? o.output : [])).filter((o) => o.type === 'chunk');
  if (chunks.length !== 1) throw new Error(`the page part ${name} built into ${chunks.length} scripts, not one`);
  const chunk = /** @type {import('rollup').OutputChunk} */ (chunks[0]);
  return { code: chunk.code, exports: chunk.exports };
}

// The build's plugin: each module named in `parts` (by its file) is built apart and carried as a
// part; the page imports a stub of it.
/**
 * @param {{ name: string, entry: string }[]} parts
 * @param {string} reader the module with `pagePart`
 * @param {Record<string, string>} [define] the page build's own
 */
export function pageParts(parts, reader, define = {}) {
  /** @type {Map<string, { name: string, code: string, exports: string[] }>} */
  const built = new Map();
  return {
    name: 'kovra-page-parts',
    apply: /** @type {const} */ ('build'),
    enforce: /** @type {const} */ ('pre'),
    async buildStart() {
      built.clear();
      for (const { name, entry } of parts) built.set(entry, { name, ...(await build_part(name, entry, define)) });
    },
    /** @param {string} id */
    load(id) {
      const part = built.get(id.split('?', 1)[0] ?? '');
      return part ? stub_module(part.name, part.exports, reader) : null;
    },
    transformIndexHtml: {
      order: /** @type {const} */ ('post'),
      /** @param {string} html */
      handler(html) {
        return built.size === 0 ? html : with_parts(html, [...built.values()].map((p) => part_template(p.name, p.code)));
      },
    },
  };
}
