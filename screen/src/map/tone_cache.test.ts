import { describe, expect, it } from 'vitest';
import { LoadFailed, TONE_CACHE_MAX, ToneCache, toneKey, type ToneWork } from './tone_cache';

interface Script {
  loadFails?: Set<string>;
  processFails?: Set<string>;
}

function fakeWork(script: Script = {}) {
  const calls = { load: [] as string[], process: [] as string[], released: [] as string[] };
  const work: ToneWork<string> = {
    async load(source) {
      calls.load.push(source);
      if (script.loadFails?.has(source)) throw new LoadFailed(source);
      return `img:${source}`;
    },
    process(picture, toned, maxSize) {
      calls.process.push(picture);
      // Reading back a canvas that drew a cross-origin picture throws.
      if (script.processFails?.has(picture)) throw new DOMException('tainted', 'SecurityError');
      return `blob:${toned ? 1 : 0}|${maxSize}|${picture}`;
    },
    release(address) {
      calls.released.push(address);
    },
  };
  return { work, calls };
}

async function fill(cache: ToneCache<string>, count: number, toned: boolean, prefix = 'c'): Promise<void> {
  for (let i = 0; i < count; i += 1) await cache.tone(`${prefix}${i}`, toned);
}

describe('tone cache', () => {
  it('keys by toned flag, size and source', () => {
    expect(toneKey('map.jpg', false, 2200)).toBe('0|2200|map.jpg');
    expect(toneKey('http://cover.localhost/a', true, 1280)).toBe('1|1280|http://cover.localhost/a');
  });

  it('makes one picture for requests of one key, running or done', async () => {
    const { work, calls } = fakeWork();
    const cache = new ToneCache(work);
    const [a, b] = await Promise.all([cache.tone('x', true), cache.tone('x', true)]);
    const c = await cache.tone('x', true);
    expect(a).toBe('blob:1|1280|img:x');
    expect([b, c]).toEqual([a, a]);
    expect(calls.load).toEqual(['x']);
    expect(cache.peek('x', true)).toBe(a);
    expect(cache.peek('x', false)).toBeNull();
  });

  it('uses a picture already loaded', async () => {
    const { work, calls } = fakeWork();
    const cache = new ToneCache(work);
    expect(await cache.tone('x', false, 2200, 'img:given')).toBe('blob:0|2200|img:given');
    expect(calls.load).toEqual([]);
  });

  it('forgets a failed load, so a later request tries again', async () => {
    const loadFails = new Set(['x']);
    const { work, calls } = fakeWork({ loadFails });
    const cache = new ToneCache(work);
    expect(await cache.tone('x', true)).toBeNull();
    loadFails.clear();
    expect(await cache.tone('x', true)).toBe('blob:1|1280|img:x');
    expect(calls.load).toEqual(['x', 'x']);
  });

  it('remembers a picture that cannot be processed (a tainted canvas) and yields none for it', async () => {
    const { work, calls } = fakeWork({ processFails: new Set(['img:x']) });
    const cache = new ToneCache(work);
    expect(await cache.tone('x', true)).toBeNull();
    expect(await cache.tone('x', true)).toBeNull();
    expect(calls.process).toEqual(['img:x']);
    expect(await cache.tone('x', false)).toBeNull();
  });

  it('drops and frees the least recently used past the limit', async () => {
    const { work, calls } = fakeWork();
    const cache = new ToneCache(work);
    await fill(cache, TONE_CACHE_MAX, true);
    // A use brings c0 to the end, so c1 is the oldest when the next one arrives.
    expect(cache.peek('c0', true)).not.toBeNull();
    await cache.tone('new', true);
    expect(cache.size).toBe(TONE_CACHE_MAX);
    expect(calls.released).toEqual(['blob:1|1280|img:c1']);
    expect(cache.peek('c1', true)).toBeNull();
    expect(cache.peek('c0', true)).not.toBeNull();
  });

  it('keeps the untoned full-width map picture however old', async () => {
    const { work } = fakeWork();
    const cache = new ToneCache(work);
    await cache.tone('map.jpg', false, 2200);
    await fill(cache, TONE_CACHE_MAX + 5, true);
    expect(cache.peek('map.jpg', false, 2200)).toBe('blob:0|2200|img:map.jpg');
    expect(cache.size).toBe(TONE_CACHE_MAX);
  });

  it('keeps every untoned entry when the one added is untoned', async () => {
    const { work, calls } = fakeWork();
    const cache = new ToneCache(work);
    await fill(cache, 10, false, 'u');
    await fill(cache, TONE_CACHE_MAX - 10, true, 't');
    await cache.tone('u-new', false);
    expect(cache.size).toBe(TONE_CACHE_MAX);
    expect(calls.released).toEqual(['blob:1|1280|img:t0']);
    expect(cache.keys().filter((k) => k.startsWith('0|'))).toHaveLength(11);
  });

  it('grows past the limit rather than drop an untoned entry for an untoned one', async () => {
    const { work, calls } = fakeWork();
    const cache = new ToneCache(work);
    await fill(cache, TONE_CACHE_MAX, false, 'u');
    await cache.tone('u-new', false);
    expect(calls.released).toEqual([]);
    expect(cache.size).toBe(TONE_CACHE_MAX + 1);
    // The next toned one trims the untoned ones again.
    await cache.tone('t', true);
    expect(cache.size).toBe(TONE_CACHE_MAX);
    expect(calls.released).toEqual(['blob:0|1280|img:u0', 'blob:0|1280|img:u1']);
  });
});
