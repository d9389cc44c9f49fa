// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdTips, shownTip, tip, TIP_DELAY_MS } from './tip';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  holdTips(false);
  document.body.replaceChildren();
  vi.useRealTimers();
});

function withTip(text: string | null) {
  const el = document.createElement('button');
  document.body.append(el);
  const action = tip(el, text);
  const fire = (type: string) => el.dispatchEvent(new Event(type));
  return { el, action, fire };
}

describe('the page\'s tooltips', () => {
  it('shows once the pointer has rested on the element, and goes when it leaves', () => {
    const { fire } = withTip('Language');
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS - 1);
    expect(shownTip()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(shownTip()?.textContent).toBe('Language');
    expect(shownTip()?.getAttribute('role')).toBe('tooltip');
    fire('pointerleave');
    expect(shownTip()).toBeNull();
  });

  it.each(['pointerdown', 'keydown', 'blur'])('goes at once on %s, and a pending one never shows', (event) => {
    const { fire } = withTip('Language');
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    fire(event);
    expect(shownTip()).toBeNull();
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS / 2);
    fire(event);
    vi.advanceTimersByTime(TIP_DELAY_MS * 4);
    expect(shownTip()).toBeNull();
  });

  it('shows none while held back, and hides the one that shows when held', () => {
    const a = withTip('Minimize');
    a.fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    expect(shownTip()?.textContent).toBe('Minimize');
    holdTips(true);
    expect(shownTip()).toBeNull();
    const b = withTip('Close');
    b.fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS * 4);
    expect(shownTip()).toBeNull();
    holdTips(false);
    b.fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    expect(shownTip()?.textContent).toBe('Close');
  });

  it('follows a changed text while it shows, and an empty text shows nothing', () => {
    const { action, fire } = withTip('Maximize');
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    action.update('Restore');
    expect(shownTip()?.textContent).toBe('Restore');
    action.update('');
    expect(shownTip()).toBeNull();
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS * 4);
    expect(shownTip()).toBeNull();
    expect(withTip(null).el.hasAttribute('title')).toBe(false);
  });

  it('goes with its element', () => {
    const { el, action, fire } = withTip('Settings');
    fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    action.destroy();
    el.remove();
    expect(shownTip()).toBeNull();
  });

  it('another element\'s leaving does not hide the tip that shows', () => {
    const a = withTip('Settings');
    const b = withTip('Help');
    a.fire('pointerenter');
    vi.advanceTimersByTime(TIP_DELAY_MS);
    b.fire('pointerleave');
    expect(shownTip()?.textContent).toBe('Settings');
  });
});
