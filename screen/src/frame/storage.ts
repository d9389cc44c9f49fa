// The page's local storage keys. Storage may be missing or refuse (a locked profile, a full
// quota, a policy): every read and write goes through here, a failed read counts as an absent
// key and a failed write is dropped.

export const STORAGE_KEYS = {
  light: 'launcher.light',
  entry: 'launcher.entry',
  entrySeen: 'launcher.entry.seen',
  lang: 'launcher.lang',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readStored(key: StorageKey): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: StorageKey, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Nothing the page keeps here is needed to work; the value is simply not remembered.
  }
}
