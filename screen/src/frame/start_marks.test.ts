import { describe, expect, it } from 'vitest';
import { START_MARK_PREFIX, markWhenPainted, startMark } from './start_marks';

function timeline() {
  const names: string[] = [];
  return { names, perf: { mark: (name: string) => void names.push(name) } };
}

describe('start marks', () => {
  it('mark the page timeline under the prefix the launcher reads', () => {
    const t = timeline();
    startMark('snapshot', t.perf as unknown as Performance);
    expect(t.names).toEqual([`${START_MARK_PREFIX}snapshot`]);
  });

  it('a timeline that refuses the mark, or none at all, costs nothing else', () => {
    const refusing = { mark: () => { throw new Error('full'); } } as unknown as Performance;
    expect(() => startMark('home', refusing)).not.toThrow();
    expect(() => startMark('home', undefined)).not.toThrow();
  });

  it('a painted mark waits for the next display frame and for the task after it', () => {
    const t = timeline();
    const frames: (() => void)[] = [];
    const tasks: (() => void)[] = [];
    const win = {
      performance: t.perf,
      requestAnimationFrame: (cb: () => void) => frames.push(cb),
      setTimeout: (cb: () => void) => tasks.push(cb),
    } as unknown as Window;
    markWhenPainted('home', win);
    expect(t.names).toEqual([]);
    frames.shift()?.();
    // The frame's callback runs before that frame paints: still nothing.
    expect(t.names).toEqual([]);
    tasks.shift()?.();
    expect(t.names).toEqual(['kovra:home']);
  });
});
