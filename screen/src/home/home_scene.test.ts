// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { REST_FRAME_MS } from '../map/frame_loop';
import { SOFT_REST_FRAME_MS } from '../map/map_layer';
import { readinessFixture } from '../store/fixtures';
import { homeHarness } from './home_harness';

afterEach(() => localStorage.clear());

describe('createHome', () => {
  it('ends the entry when the still map is switched on, and remembers the switch', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.5);
    expect(h.screen.rest).toBe(false);
    h.home.setLight(true);
    expect(h.screen.reduced).toBe(true);
    expect(h.screen.rest).toBe(true);
    expect(localStorage.getItem('launcher.light')).toBe('1');
  });

  it('is at rest from its first frame when the page starts while the game runs', () => {
    const h = homeHarness({ rest: false });
    h.push({ game_running: true, resting: true });
    expect(h.screen.rest).toBe(true);
    expect(h.home.entry.skippedAt).toBe(0);
  });

  it('ends a playing entry when the launcher starts resting', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.5);
    expect(h.screen.rest).toBe(false);
    h.push({ game_running: true, resting: true });
    expect(h.screen.rest).toBe(true);
  });

  it('marks the entry seen and tells that Play can be pressed once the home first reaches rest', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(1);
    expect(localStorage.getItem('launcher.entry.seen')).toBeNull();
    expect(h.rests).toBe(0);
    h.advance(5);
    expect(h.screen.rest).toBe(true);
    expect(localStorage.getItem('launcher.entry.seen')).toBe('1');
    expect(h.rests).toBe(1);
    h.advance(5);
    expect(h.rests).toBe(1);
  });

  it('tells that Play can be pressed at its first frame when there is no entry', () => {
    const h = homeHarness();
    h.push();
    expect(h.screen.rest).toBe(true);
    expect(h.rests).toBe(1);
  });

  it('skips the entry on a pointer press outside the controls only', () => {
    const h = homeHarness({ rest: false });
    h.push();
    h.advance(0.2);
    const button = document.createElement('button');
    document.body.append(button);
    const press = (target: Element) => {
      const event = new MouseEvent('pointerdown', { bubbles: true });
      target.addEventListener('pointerdown', (e) => h.home.hooks.onPointer?.(e as PointerEvent), { once: true });
      target.dispatchEvent(event);
    };
    press(button);
    expect(h.home.entry.skippedAt).toBeNull();
    press(document.body);
    expect(h.home.entry.skippedAt).toBeCloseTo(0.2, 9);
    button.remove();
  });

  it('plans the entry from the first answer', () => {
    const h = homeHarness({ rest: false });
    h.advance(0.5);
    h.push({ readiness: readinessFixture() });
    h.advance(0.5);
    expect(h.home.entry.plan.L).toBeCloseTo(2.6, 9);
    expect(h.home.hooks.meta?.()).toMatchObject({ speed: 1, entryMode: 'full' });
    expect(h.home.hooks.entryWindowMs?.()).toBeCloseTo(4050, 6);
  });

  it('at rest paints the GPU map once per grain pattern and the 2D map as seldom as the drift allows', () => {
    const h = homeHarness();
    h.push();
    h.advance(1);
    expect(h.screen.rest).toBe(true);
    expect(h.timers.at(-1)).toBe(REST_FRAME_MS);
    h.screen.tier = 'soft';
    h.advance(1);
    expect(h.timers.at(-1)).toBe(SOFT_REST_FRAME_MS);
  });
});
