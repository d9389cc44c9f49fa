import { describe, expect, it } from 'vitest';
import { newer_snapshot } from './latest_snapshot';

describe('newer_snapshot', () => {
  const held = { seq: 5 };
  it.each([
    ['a higher seq', held, { seq: 6 }, true],
    ['the first one', null, { seq: 0 }, true],
    ['the same seq', held, { seq: 5 }, false],
    ['a lower seq', held, { seq: 4 }, false],
    ['no seq', held, { other: 1 }, false],
    ['a seq of the wrong type', null, { seq: '7' }, false],
    ['a negative seq', null, { seq: -1 }, false],
    ['no object', null, 'text', false],
    ['null', null, null, false],
  ])('takes %s: %s', (_name, h, got, taken) => {
    expect(newer_snapshot(h, got)).toBe(taken ? got : null);
  });
});
