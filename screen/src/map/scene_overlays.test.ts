// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { homeHarness } from '../../test/support/home_harness';
import { readinessFixture, serverFixture } from '../../test/support/snapshot_fixtures';
import { camera } from './geometry';
import { installOverlays, realTimeOf, type SceneHookTarget } from './scene_overlays';

function withOverlays(rest: boolean) {
  const h = homeHarness({ rest });
  const win = {} as Window & SceneHookTarget;
  Object.setPrototypeOf(win, window);
  const overlays = installOverlays({
    home: h.home,
    page: h.screen,
    layout: { value: { play: { x: 1068.8, y: 472, w: 489.6, h: 112 }, dwin: { x: 402.8, y: 344 }, count: 0 } },
    peak: true,
    look: true,
    win,
  });
  return { ...h, overlays, win };
}

describe('scene overlays in the frame loop', () => {
  it('writes the optic box and the lines into the screen state on every tick', () => {
    const h = withOverlays(true);
    h.push({ readiness: readinessFixture() });
    h.advance(0.5);
    expect(h.screen.rest).toBe(true);
    expect(h.screen.dwin).toMatchObject({ shown: true, open: 1, readout: '×8 · X 5248 · Z 8808 · 720\u00a0m' });
    expect(h.screen.leader.a).toBe(1);
    expect(h.screen.frame.show).toBe(true);
    expect(h.screen.tie.d).toMatch(/^M402\.8 344\.0L/);
  });

  it('seeks to a scene time and holds it there', async () => {
    const h = withOverlays(false);
    h.push({ readiness: readinessFixture() });
    h.advance(0.1);
    const plan = h.home.entry.plan;
    await h.win.__seek!(plan.L!);
    expect(h.screen.t).toBeCloseTo(plan.L!, 6);
    expect(h.screen.rest).toBe(false);
    expect(h.home.loop.pending).toBe(false);
    await h.win.__seek!(plan.E + 5);
    expect(h.screen.rest).toBe(true);
    expect(h.win.__plan!()).toMatchObject({ plan: { L: plan.L, E: plan.E }, speed: 1, entryMode: 'full' });
  });

  it('jumps to the end from the set skip time', async () => {
    const h = withOverlays(false);
    h.push({ readiness: readinessFixture() });
    h.win.__keyAt!(0.2);
    await h.win.__seek!(1);
    expect(h.screen.rest).toBe(true);
  });

  it('keeps painting when a frame step throws', () => {
    const h = withOverlays(true);
    let painted = 0;
    h.home.addFrameStep(() => {
      throw new Error('broken step');
    });
    h.home.addFramePainter(3, () => void (painted += 1));
    h.advance(0.1);
    h.advance(0.1);
    expect(painted).toBe(2);
  });
});

// A canvas whose context only counts how often it was cleared.
function countingCanvas() {
  const counts = { clears: 0 };
  const ctx = new Proxy({} as Record<string, unknown>, {
    get: (target, name) => {
      if (name === 'clearRect') return () => void (counts.clears += 1);
      if (name === 'measureText') return () => ({ width: 10 });
      return name in target ? target[name as string] : () => {};
    },
    set: (target, name, value) => {
      target[name as string] = value;
      return true;
    },
  });
  const canvas = { clientWidth: 1600, clientHeight: 900, width: 0, height: 0, hidden: false, getContext: () => ctx };
  return { canvas: canvas as unknown as HTMLCanvasElement, counts };
}

describe('overlay painting', () => {
  it('paints once more when the ping tag has faded, then rests', () => {
    const h = withOverlays(true);
    h.screen.tier = 'soft';
    const { canvas, counts } = countingCanvas();
    h.overlays.canvases.overlay = canvas;
    h.push({ readiness: readinessFixture() });
    h.advance(0.2);
    h.advance(0.2);
    expect(counts.clears).toBe(3);
    h.advance(1);
    expect(counts.clears).toBe(4);
    h.advance(1);
    h.advance(1);
    expect(counts.clears).toBe(4);
  });
});

describe('realTimeOf', () => {
  it.each([
    [1, 4.05, 1, 1],
    [2, 4.05, 2.5, 0.8],
    [6.05, 4.05, 2.5, 1.62 + 2],
  ])('scene %s (end %s, speed %s) is real %s', (t, E, speed, r) => {
    expect(realTimeOf(t, E, speed)).toBeCloseTo(r, 9);
  });
});

describe('patrol painting', () => {
  afterEach(() => vi.restoreAllMocks());

  it('on the 2D path at rest repaints only while the markers move, and once the map moved a pixel', () => {
    // The trails' own canvas draws nothing here.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    const h = withOverlays(true);
    h.screen.tier = 'soft';
    const { canvas, counts } = countingCanvas();
    h.overlays.canvases.patrol = canvas;
    const answer = (players: number) => h.push({ readiness: readinessFixture({ server: serverFixture({ players }) }) });
    answer(1);
    h.advance(2);
    // Before the second answer there are no patrols: the canvas holds no pixels at all.
    expect([canvas.hidden, canvas.width, canvas.height]).toEqual([true, 0, 0]);
    answer(2);
    expect(h.overlays.now?.step).toBe(1);
    // Once there are patrols to draw, the canvas takes the window's pixels again.
    expect([canvas.hidden, canvas.width]).toEqual([false, 1600]);
    // The markers slide and the trails brighten for 1.1 s after the answer.
    h.advance(0.5);
    const sliding = counts.clears;
    h.advance(0.5);
    expect(counts.clears).toBeGreaterThan(sliding);
    h.advance(1);
    const settled = counts.clears;
    // Close to the drift's turn, past the chase of a patrol, the map stands still on its pixels:
    // nothing to repaint.
    const E = h.home.entry.plan.E;
    const pixel = 1600 / window.innerWidth;
    const calm = E + 30 * Math.PI + 12;
    expect(camera(calm + 0.8, E, false, pixel)).toEqual(camera(calm, E, false, pixel));
    h.advance(calm - h.screen.t);
    expect(h.overlays.now?.chase).toBe(0);
    const turn = counts.clears;
    expect(turn).toBeGreaterThan(settled);
    h.advance(0.4);
    h.advance(0.4);
    expect(counts.clears).toBe(turn);
    // Where the drift runs fastest the map crosses a pixel within a second.
    for (let fast = E + 120 * Math.PI; fast < E + 120 * Math.PI + 60; fast += 10) {
      h.advance(fast - h.screen.t);
      if (h.overlays.now?.chase !== 0) continue;
      const before = counts.clears;
      h.advance(1);
      expect(h.overlays.now?.chase).toBe(0);
      expect(camera(fast + 1, E, false, pixel)).not.toEqual(camera(fast, E, false, pixel));
      expect(counts.clears).toBeGreaterThan(before);
      return;
    }
    expect.unreachable('no calm second where the drift runs fastest');
  });
});
