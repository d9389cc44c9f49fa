// Snapshots reach the page by two roads (the answer of `get_snapshot` and the "snapshot" event) in
// any order; only one with a higher sequence number than the one held replaces it.

export interface SequencedSnapshot {
  seq: number;
}

export function newer_snapshot<T extends SequencedSnapshot>(held: T | null, got: unknown): T | null {
  if (typeof got !== 'object' || got === null) return null;
  const seq = (got as { seq?: unknown }).seq;
  if (typeof seq !== 'number' || !Number.isSafeInteger(seq) || seq < 0) return null;
  if (held !== null && seq <= held.seq) return null;
  return got as T;
}
