// The scene facts of the tests: a server that answers every three seconds from 1 s in, after a
// full entry that locked at 2.6 and ended at 4.05, seen at rest in English.

import { makePlan } from '../../src/map/entry';
import type { SceneFacts } from '../../src/map/scene_frame';

export const answeredPlan = makePlan({ speed: 1, answerAt: 1, silentAt: null });

export function sceneFacts(over: Partial<SceneFacts> = {}): SceneFacts {
  return {
    r: 5,
    t: 20,
    rest: true,
    plan: answeredPlan,
    speed: 1,
    answerAt: 1,
    silentAt: null,
    answered: true,
    silent: false,
    noServer: false,
    reduced: false,
    lang: 'en',
    answers: 7,
    pollAge: 1,
    peak: true,
    play: { x: 1068.8, y: 472, w: 489.6, h: 112 },
    dwin: { x: 402.8, y: 344 },
    ...over,
  };
}
