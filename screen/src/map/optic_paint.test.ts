import { describe, expect, it } from 'vitest';
import { opticMoving, opticView } from './optic_paint';
import { sceneNow, type SceneFacts } from './scene_frame';
import { sceneFacts } from '../../test/support/scene_fixtures';

function now(over: Partial<SceneFacts>) {
  return sceneNow(sceneFacts({ r: 1.1, t: 5, answers: 1, pollAge: 0.1, ...over }));
}

describe('optic view', () => {
  it('develops the close-up over a third of a second after the answer', () => {
    expect(opticView(now({})).developed).toBeCloseTo((0.1 - 0.02) / 0.34, 9);
    expect(opticMoving(now({}), opticView(now({})))).toBe(true);
    expect(opticView(now({ r: 2 })).developed).toBe(1);
  });

  it('shows the close-up developed at once without motion, where no later frame would finish it', () => {
    const n = now({ reduced: true });
    expect(opticView(n).developed).toBe(1);
    expect(opticView(now({ reduced: true, answered: false, answerAt: null })).developed).toBe(0);
  });

  it('sweeps the scan band while the close-up waits for the first answer, not without motion', () => {
    const waiting = { answered: false, answerAt: null, pollAge: null };
    expect(opticView(now(waiting)).scan).not.toBeNull();
    expect(opticView(now({ ...waiting, reduced: true })).scan).toBeNull();
    expect(opticView(now({ ...waiting, silent: true })).scan).toBeNull();
  });

  it('refreshes the strip of the answer count for half a second after each answer', () => {
    expect(opticView(now({ r: 5, answers: 8, pollAge: 0.25 })).strip).toEqual({ index: 2, p: 0.5 });
    expect(opticView(now({ r: 5, answers: 8, pollAge: 0.5 })).strip).toBeNull();
    expect(opticView(now({ r: 5, answers: 8, pollAge: 0.25, reduced: true })).strip).toBeNull();
  });
});
