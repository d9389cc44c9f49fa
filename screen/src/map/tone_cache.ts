// The cache behind toned pictures: each (toned, size, source) is made once, the most recently used
// kept last, and the oldest freed when there are too many. Loading and drawing are handed in, so
// the rules here hold whatever makes the pictures.

import { MAP_W } from './geometry';

export const TONE_CACHE_MAX = 48;
// The untoned full-width map picture is the news screen's fallback crop: it never leaves.
const PINNED_SIZE = MAP_W;

export class LoadFailed extends Error {}

export interface ToneWork<P> {
  // Rejects with LoadFailed when the picture cannot be loaded.
  load(source: string): Promise<P>;
  // Scales, tones and encodes a loaded picture into an address; may throw (a tainted canvas).
  process(picture: P, toned: boolean, maxSize: number): Promise<string> | string;
  release(address: string): void;
}

export function toneKey(source: string, toned: boolean, maxSize: number): string {
  return `${toned ? 1 : 0}|${maxSize}|${source}`;
}

function untoned(key: string): boolean {
  return key.startsWith('0|');
}

export class ToneCache<P> {
  private readonly done = new Map<string, string>();
  private readonly pending = new Map<string, Promise<string | null>>();
  // Pictures that loaded but could not be made: asking again would fail the same way.
  private readonly broken = new Set<string>();

  constructor(private readonly work: ToneWork<P>) {}

  get size(): number {
    return this.done.size;
  }

  keys(): string[] {
    return [...this.done.keys()];
  }

  peek(source: string, toned: boolean, maxSize = 1280): string | null {
    const key = toneKey(source, toned, maxSize);
    const address = this.done.get(key);
    if (address === undefined) return null;
    this.touch(key, address);
    return address;
  }

  tone(source: string, toned: boolean, maxSize = 1280, loaded?: P): Promise<string | null> {
    const key = toneKey(source, toned, maxSize);
    if (this.broken.has(key)) return Promise.resolve(null);
    const address = this.done.get(key);
    if (address !== undefined) {
      this.touch(key, address);
      return Promise.resolve(address);
    }
    const running = this.pending.get(key);
    if (running) return running;
    const made = this.make(key, source, toned, maxSize, loaded);
    this.pending.set(key, made);
    return made;
  }

  private async make(key: string, source: string, toned: boolean, maxSize: number, loaded?: P): Promise<string | null> {
    let picture: P;
    try {
      picture = loaded ?? (await this.work.load(source));
    } catch {
      // Forgotten: the next request tries the load again.
      this.pending.delete(key);
      return null;
    }
    try {
      const address = await this.work.process(picture, toned, maxSize);
      this.pending.delete(key);
      this.done.set(key, address);
      this.evict(key);
      return address;
    } catch {
      this.pending.delete(key);
      this.broken.add(key);
      return null;
    }
  }

  private touch(key: string, address: string): void {
    this.done.delete(key);
    this.done.set(key, address);
  }

  private evict(added: string): void {
    const spareUntoned = untoned(added);
    for (const [key, address] of this.done) {
      if (this.done.size <= TONE_CACHE_MAX) break;
      if (key === added || key.startsWith(`0|${PINNED_SIZE}|`)) continue;
      if (spareUntoned && untoned(key)) continue;
      this.done.delete(key);
      this.work.release(address);
    }
  }
}
