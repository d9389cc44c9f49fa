// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Bridge } from '../bridge/bridge';
import { LauncherStore } from '../store';
import { readinessFixture, settingsFixture, snapshotFixture } from '../../test/support/snapshot_fixtures';
import { rebaseClock } from '../map/world_clock';
import { HOME_TEXTS } from '../texts';
import { Entry } from '../map/entry';
import { homeScreen } from '../../test/support/home_harness';
import { HomeTrack, homeUpdate } from './home_update';

const idle: Bridge = {
  invoke: () => new Promise(() => {}),
  listen: () => new Promise(() => {}),
};

function setup(mode: 'full' | 'short' | 'off' = 'full') {
  let now = 1_765_000_000_000;
  const store = new LauncherStore({ bridge: idle, now: () => now, rebaseClock });
  const screen = homeScreen(mode);
  const entry = new Entry(mode);
  const track = new HomeTrack();
  const measured = { key: '' };
  let seq = 0;
  const frame = (r: number) => {
    now = 1_765_000_000_000 + r * 1000;
    return homeUpdate({ store, screen, entry, track, r, now, shown: true, timeZone: 'UTC' }, measured);
  };
  const push = (over: Parameters<typeof snapshotFixture>[1]) => store.receive(snapshotFixture(++seq, over));
  return { store, screen, entry, track, frame, push };
}

const silentReadiness = () =>
  readinessFixture({ state: 'SERVER_UNAVAILABLE', notice: { code: 'SERVER_UNAVAILABLE' }, server: null });

describe('homeUpdate', () => {
  it('boots without a snapshot', () => {
    const { screen, frame } = setup();
    const { facts } = frame(0.1);
    expect(screen.mode).toBe('boot');
    expect(screen.tx.play).toBe(HOME_TEXTS.en.booting);
    expect(facts).toMatchObject({ answered: false, answers: 0, pollAge: Infinity });
  });

  it('locks the entry on the first answer and counts each new answer once', () => {
    const { screen, entry, frame, push } = setup();
    frame(0.5);
    push({});
    const first = frame(1);
    expect(entry.plan.L).toBeCloseTo(2.6, 9);
    expect(first.facts).toMatchObject({ answered: true, answers: 1, answerT: 1 });
    expect(screen.mode).toBe('ready');
    expect(screen.playOn).toBe(true);
    frame(2);
    expect(frame(3).facts.answers).toBe(1);
    push({ readiness: readinessFixture({ server: { ...readinessFixture().server!, players: 13 } }) });
    const third = frame(4);
    expect(third.facts).toMatchObject({ answers: 2, answerT: 4, pollAge: 0 });
  });

  it('counts the silence from its first frame and pulses the Server mark', () => {
    const { screen, track, frame, push } = setup('off');
    push({});
    frame(1);
    push({ readiness: silentReadiness() });
    frame(2);
    expect(track.silentSince).toBe(2);
    expect(screen.mode).toBe('silent');
    expect(screen.tryOn).toBe(true);
    const later = frame(3);
    expect(screen.tryOn).toBe(false);
    expect(later.facts).toMatchObject({ silent: true, answers: 0 });
    expect(later.facts.tryAge).toBeCloseTo(1, 9);
    frame(5.1);
    expect(screen.tryOn).toBe(true);
  });

  it('asks for a new measure only when a measured text changes', () => {
    const { frame, push } = setup('off');
    push({});
    expect(frame(1).remeasure).toBe(true);
    expect(frame(1.5).remeasure).toBe(false);
    push({ settings: settingsFixture({ language: 'ru' }) });
    expect(frame(2).remeasure).toBe(true);
  });

  it("follows the launcher's language only when it changes", () => {
    const { screen, frame, push } = setup('off');
    push({});
    frame(1);
    expect(screen.lang).toBe('en');
    // Chosen in the title bar; the launcher has not taken it yet.
    screen.lang = 'de';
    frame(1.1);
    frame(1.2);
    expect(screen.lang).toBe('de');
    push({ settings: settingsFixture({ language: 'ru' }) });
    frame(1.3);
    expect(screen.lang).toBe('ru');
  });

  it('is at rest at once without an entry', () => {
    const { screen, frame } = setup('off');
    frame(0);
    expect(screen.rest).toBe(true);
    expect(screen.entry).toBe(false);
  });
});
