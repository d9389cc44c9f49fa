import { describe, expect, it } from 'vitest';
import { seq_text } from './seq_text';

describe('seq_text', () => {
  it.each([
    [null, 'waiting for the launcher'],
    [0, 'seq 0'],
    [42, 'seq 42'],
  ])('%s reads %s', (seq, text) => {
    expect(seq_text(seq)).toBe(text);
  });
});
