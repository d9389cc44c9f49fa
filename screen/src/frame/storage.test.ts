// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS, readStored, writeStored } from './storage';

describe('local storage wrapper', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it('reads back what it wrote', () => {
    writeStored(STORAGE_KEYS.entry, 'off');
    expect(readStored(STORAGE_KEYS.entry)).toBe('off');
    expect(readStored(STORAGE_KEYS.light)).toBeNull();
  });

  it('takes a refusing storage as empty and drops writes', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(readStored(STORAGE_KEYS.light)).toBeNull();
    expect(() => writeStored(STORAGE_KEYS.lang, 'ru')).not.toThrow();
    expect(set).toHaveBeenCalledOnce();
  });

  it('takes a storage that cannot even be reached as empty', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(readStored(STORAGE_KEYS.entrySeen)).toBeNull();
    expect(() => writeStored(STORAGE_KEYS.entrySeen, '1')).not.toThrow();
  });
});
