import { describe, expect, it } from 'vitest';
import { makePlan } from './entry';
import { HOME_CAMERA, TARGET, toDesign } from './geometry';
import { leaderPath, frameState, sceneNow, type SceneFacts } from './scene_frame';
import { answeredPlan, sceneFacts } from '../../test/support/scene_fixtures';
import { markerPoint } from './patrol_marks';
import { TRACKS } from './patrols';

const plan = answeredPlan;
const facts = sceneFacts;

describe('optic box state', () => {
  it.each<[string, Partial<SceneFacts>, string]>([
    ['at rest', {}, '×8 · X 5248 · Z 8808 · 720\u00a0m'],
    ['silent', { silent: true, answered: false }, '×4 · X 5248 · Z 8808 · 1440\u00a0m'],
    ['without a server', { noServer: true, answered: false, answerAt: null }, '×4 · X 5248 · Z 8808 · 1440\u00a0m'],
    ['in Russian', { lang: 'ru' }, '×8 · X 5248 · Z 8808 · 720\u00a0м'],
  ])('%s reads %s', (_name, over, readout) => {
    const st = frameState(sceneNow(facts(over)));
    expect(st.dwin.readout).toBe(readout);
    expect(st.dwin.shown).toBe(true);
    expect(st.dwin.open).toBe(1);
  });

  it('names the square in the label and marks the loss while silent', () => {
    expect(frameState(sceneNow(facts())).dwin).toMatchObject({ label: 'ENHANCE · SQUARE 0506', lost: false });
    expect(frameState(sceneNow(facts({ silent: true, answered: false }))).dwin.lost).toBe(true);
  });

  it('follows the chased patrol once it has wiped in more than half way', () => {
    // The first episode starts at the first step at least 8 s in: 10 s.
    const half = frameState(sceneNow(facts({ r: 10.2 })));
    expect(half.dwin.label).toBe('ENHANCE · SQUARE 0506');
    const st = frameState(sceneNow(facts({ r: 12 })));
    expect(st.dwin.label).toBe('TRACKING · T-01');
    expect(st.dwin.readout).toMatch(/^×8 · X \d+ · Z \d+ · 720\u00a0m$/);
    expect(st.dwin.chase).toBe(1);
    expect(st.tie.a).toBe(0);
    expect(st.tie2.a).toBeCloseTo(0.75, 9);
    // The next one a minute later, with the next patrol.
    expect(frameState(sceneNow(facts({ r: 72 }))).dwin.label).toBe('TRACKING · T-02');
    expect(frameState(sceneNow(facts({ r: 45 }))).dwin.chase).toBe(0);
  });

  it('keeps T-01 chased at its step under reduced motion', () => {
    const a = sceneNow(facts({ reduced: true, r: 30 }));
    const b = sceneNow(facts({ reduced: true, r: 95, answers: 30 }));
    expect(a.episode?.track.id).toBe('T-01');
    expect(b.step).toBe(a.step);
    expect(frameState(b).dwin.readout).toBe(frameState(a).dwin.readout);
  });

  it('stamps the optic when the server goes silent before the second zoom step', () => {
    const silentPlan = makePlan({ speed: 1, answerAt: null, silentAt: 1 });
    const at = (t: number, silentAt: number) =>
      frameState(sceneNow(facts({ t, r: t, rest: false, plan: silentPlan, silentAt, answered: false, answerAt: null, silent: true }))).dwin.stamp;
    expect(at(1.2, 1)).toBe(1);
    expect(at(1.8, 1.6)).toBe(0);
  });
});

describe('lines', () => {
  it('runs the leader straight when the square and the button are level', () => {
    expect(leaderPath({ x: 812, y: 474, w: 180, h: 108 }, { x: 1068.8, y: 472, w: 489.6, h: 112 })).toBe('M992.0 528.0L1068.8 528.0');
  });

  it('bends the leader 16 units before the button when they are not', () => {
    expect(leaderPath({ x: 812, y: 400, w: 180, h: 108 }, { x: 1068.8, y: 472, w: 489.6, h: 112 })).toBe(
      'M992.0 454.0H1052.8V528.0H1068.8',
    );
  });

  it('ties the optic to the square under the camera at rest, at 0.5 × 0.4', () => {
    const st = frameState(sceneNow(facts({ t: plan.E })));
    const c = toDesign({ ...HOME_CAMERA, s: 1 }, TARGET.px, TARGET.py);
    expect(st.sq).toMatchObject({ x: c.x - 90, y: c.y - 54, w: 180, h: 108, stroke: 0.8 * 0.4, fill: 0 });
    expect(st.tie).toEqual({ a: 0.2, d: `M402.8 344.0L${(c.x - 90).toFixed(1)} ${(c.y - 54).toFixed(1)}` });
    expect(st.leader.a).toBe(1);
  });

  it('lifts the play button frame after the lock and bumps it at an answer', () => {
    const during = (t: number) => frameState(sceneNow(facts({ t, r: t, rest: false }))).frameShow;
    expect(during(plan.L! + 1.2)).toBe(false);
    expect(during(plan.L! + 1.3)).toBe(true);
    expect(frameState(sceneNow(facts({ pollAge: 0.25 }))).gr).toBeCloseTo(-5, 9);
    expect(frameState(sceneNow(facts({ pollAge: 0.25, reduced: true }))).gr).toBe(0);
  });
});

describe('chased marker', () => {
  it('is where the marker of the chased patrol stands', () => {
    const n = sceneNow(facts({ r: 12, reduced: true }));
    const p = markerPoint(TRACKS[0], 1, n.step!, Infinity, true);
    expect(frameState(n).tie2.d).toBe(`M402.8 344.0L${toDesign(n.cam, p.x, p.y).x.toFixed(1)} ${toDesign(n.cam, p.x, p.y).y.toFixed(1)}`);
  });
});
