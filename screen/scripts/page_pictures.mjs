// The page's pictures go into the document beside its script, in one inert template, instead of
// into the script as text. The Linux web view copies an inline script's whole text again for each
// piece of the document it receives, so a byte of the script costs many times what a byte elsewhere
// in the document does: half a megabyte of pictures in the script took about 0.9 s of processor
// time on one core before the page's script ran. A template's pictures are not loaded either; the
// page reads one's address when it first needs it (src/frame/page_pictures.ts).
import { readFileSync } from 'node:fs';
import { relative } from 'node:path';

export const PAGE_PICTURES_ID = 'page-pictures';

const MIME = { jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png' };

/** @param {string} name @param {Buffer} bytes */
export function picture_address(name, bytes) {
  const ending = /** @type {keyof typeof MIME} */ (name.slice(name.lastIndexOf('.') + 1).toLowerCase());
  const mime = MIME[ending];
  if (!mime) throw new Error(`the picture ${name} is of no kind the page takes`);
  return `data:${mime};base64,${bytes.toString('base64')}`;
}

// The template that holds the pictures, each an <img> named by its path below the assets folder.
/** @param {Map<string, string>} pictures name → data: address */
export function pictures_template(pictures) {
  const images = [...pictures]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([name, address]) => {
      if (!/^[\w./-]+$/.test(name)) throw new Error(`the picture name ${JSON.stringify(name)} is not a plain path`);
      return `<img data-name="${name}" src="${address}" alt="" />`;
    });
  return `<template id="${PAGE_PICTURES_ID}">${images.join('')}</template>`;
}

// Puts the template last in the body.
/** @param {string} html @param {string} template */
export function with_pictures(html, template) {
  const end = html.lastIndexOf('</body>');
  if (end < 0) throw new Error('the page has no body end');
  return `${html.slice(0, end)}  ${template}\n  ${html.slice(end)}`;
}

// The name of a picture the build makes from `name` by the variant `variant`: "map.jpg" toned is
// "map.toned.jpg".
/** @param {string} name @param {string} variant */
export function variant_name(name, variant) {
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${variant}${name.slice(dot)}`;
}

// The build's plugin: every picture imported from `assets` (plain, with `?url`, or with the name of
// one of `variants`, which makes a picture of its own from the file's bytes) becomes a module that
// asks the page for its address; the pictures so imported go into the template.
/**
 * @param {string} assets the assets folder
 * @param {string} reader the module with `pagePicture`
 * @param {Record<string, (bytes: Buffer) => Buffer>} [variants]
 */
export function pagePictures(assets, reader, variants = {}) {
  /** @type {Map<string, string>} */
  const pictures = new Map();
  const prefix = assets.endsWith('/') ? assets : `${assets}/`;
  return {
    name: 'kovra-page-pictures',
    apply: /** @type {const} */ ('build'),
    enforce: /** @type {const} */ ('pre'),
    /** @param {string} id */
    load(id) {
      const [file = '', query = ''] = id.split('?', 2);
      const variant = Object.hasOwn(variants, query) ? variants[query] : undefined;
      if (!file.startsWith(prefix) || !/\.(jpe?g|png)$/i.test(file) || (query !== '' && query !== 'url' && !variant))
        return null;
      const source = relative(prefix, file).split('\\').join('/');
      const name = variant ? variant_name(source, query) : source;
      const bytes = readFileSync(file);
      pictures.set(name, picture_address(name, variant ? variant(bytes) : bytes));
      return `import { pagePicture } from ${JSON.stringify(reader)};\nexport default pagePicture(${JSON.stringify(name)});\n`;
    },
    transformIndexHtml: {
      order: /** @type {const} */ ('post'),
      /** @param {string} html */
      handler(html) {
        return pictures.size === 0 ? html : with_pictures(html, pictures_template(pictures));
      },
    },
  };
}

// Outside the build (the tests, a development server) the page has no made pictures: a variant's
// address is empty, and the page makes what it needs itself.
/** @param {string[]} variants */
export function noPictureVariants(variants) {
  return {
    name: 'kovra-no-picture-variants',
    apply: /** @type {const} */ ('serve'),
    enforce: /** @type {const} */ ('pre'),
    /** @param {string} id */
    load(id) {
      const query = id.split('?', 2)[1] ?? '';
      return variants.includes(query) ? 'export default "";\n' : null;
    },
  };
}
