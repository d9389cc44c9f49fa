// @vitest-environment jsdom
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it, onTestFinished } from 'vitest';
import { pagePicture } from '../src/frame/page_pictures';
import { noPictureVariants, pagePictures, picture_address, pictures_template, with_pictures } from './page_pictures.mjs';

const PAGE = '<!doctype html><html><head><script type="module">x</script></head><body><div id="app"></div></body></html>';

// A folder of the calling test's own, removed when that test ends.
function assets() {
  const dir = mkdtempSync(join(tmpdir(), 'kovra-pictures-'));
  onTestFinished(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(join(dir, 'fallback'));
  const map = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 250]);
  const still = Buffer.from([0xff, 0xd8, 0xff, 0xdb, 9, 8, 7]);
  writeFileSync(join(dir, 'map.jpg'), map);
  writeFileSync(join(dir, 'fallback', 'map-1600-en.jpg'), still);
  writeFileSync(join(dir, 'notes.txt'), 'not a picture');
  return { dir, map, still };
}

function parsed(html: string): Document {
  return new DOMParser().parseFromString(html, 'text/html');
}

describe('the page pictures plugin', () => {
  it('turns each imported picture into a look-up, and the page finds every picture in the template', () => {
    const { dir, map, still } = assets();
    const plugin = pagePictures(dir, '/reader.ts');
    const mapModule = plugin.load(join(dir, 'map.jpg'));
    const stillModule = plugin.load(`${join(dir, 'fallback', 'map-1600-en.jpg')}?url`);
    expect(mapModule).toContain('export default pagePicture("map.jpg")');
    expect(mapModule).toContain('from "/reader.ts"');
    expect(stillModule).toContain('export default pagePicture("fallback/map-1600-en.jpg")');

    const html = plugin.transformIndexHtml.handler(PAGE);
    // The script stays as it was: the pictures are outside it.
    expect(html).toContain('<script type="module">x</script>');
    const doc = parsed(html);
    expect(pagePicture('map.jpg', doc)).toBe(`data:image/jpeg;base64,${map.toString('base64')}`);
    expect(pagePicture('fallback/map-1600-en.jpg', doc)).toBe(`data:image/jpeg;base64,${still.toString('base64')}`);
    expect(pagePicture('fallback/dwin.jpg', doc)).toBe('');
    // Inert: the template's pictures are not part of the document's own pictures.
    expect(doc.images).toHaveLength(0);
  });

  it('makes a variant of a picture into a picture of its own, beside the picture itself', () => {
    const { dir, map } = assets();
    const plugin = pagePictures(dir, '/reader.ts', { toned: (bytes) => Buffer.concat([bytes, Buffer.from([1])]) });
    expect(plugin.load(`${join(dir, 'map.jpg')}?toned`)).toContain('export default pagePicture("map.toned.jpg")');
    expect(plugin.load(`${join(dir, 'map.jpg')}?raw`)).toBeNull();
    plugin.load(join(dir, 'map.jpg'));
    const doc = parsed(plugin.transformIndexHtml.handler(PAGE));
    expect(pagePicture('map.toned.jpg', doc)).toBe(`data:image/jpeg;base64,${Buffer.concat([map, Buffer.from([1])]).toString('base64')}`);
    expect(pagePicture('map.jpg', doc)).toBe(`data:image/jpeg;base64,${map.toString('base64')}`);
  });

  it('leaves a variant empty outside the build', () => {
    const plugin = noPictureVariants(['toned']);
    expect(plugin.load('/assets/map.jpg?toned')).toBe('export default "";\n');
    expect(plugin.load('/assets/map.jpg?url')).toBeNull();
    expect(plugin.load('/assets/map.jpg')).toBeNull();
  });

  it.each([
    ['a file outside the assets', (dir: string) => join(dir, '..', 'map.jpg')],
    ['a file that is no picture', (dir: string) => join(dir, 'notes.txt')],
    ['a picture asked for with another query', (dir: string) => `${join(dir, 'map.jpg')}?raw`],
  ])('leaves %s to the build', (_name, id) => {
    const { dir } = assets();
    const plugin = pagePictures(dir, '/reader.ts');
    expect(plugin.load(id(dir))).toBeNull();
    expect(plugin.transformIndexHtml.handler(PAGE)).toBe(PAGE);
  });
});

describe('the pictures template', () => {
  it('refuses a name that would break out of its attribute', () => {
    expect(() => pictures_template(new Map([['a" onerror="x.jpg', 'data:image/jpeg;base64,AA']]))).toThrow();
  });

  it('refuses a picture of a kind the page does not take', () => {
    expect(() => picture_address('map.gif', Buffer.from('GIF89a'))).toThrow();
  });

  it('goes last into the body', () => {
    const html = with_pictures(PAGE, '<template id="t"></template>');
    expect(html.indexOf('<template id="t">')).toBeGreaterThan(html.indexOf('<div id="app">'));
    expect(html.indexOf('<template id="t">')).toBeLessThan(html.indexOf('</body>'));
    expect(() => with_pictures('<html></html>', '<template></template>')).toThrow();
  });
});

describe('pagePicture', () => {
  it('reads nothing where there is no document or no template', () => {
    expect(pagePicture('map.jpg', undefined)).toBe('');
    expect(pagePicture('map.jpg', parsed(PAGE))).toBe('');
  });
});
