import { describe, expect, it } from 'vitest';
import { makePlan, type EntryPlan } from './entry';
import { HUD_LABELS, LANGUAGES } from '../texts';
import {
  burstAt,
  detectionsAt,
  lostTag,
  meterAt,
  overlayShapes,
  placeLabels,
  pointerFrame,
  textBox,
  seekerAt,
  unitOpening,
  unitStart,
  type OverlayFacts,
  type Shape,
  type TextShape,
} from './overlay';
import { HOP_POINTS, hopArrival } from './seeker';

const play = { x: 1068.8, y: 472, w: 489.6, h: 112 };
const playCentre = { x: play.x + play.w / 2, y: play.y + play.h / 2 };
const target = { x: 902, y: 528 };
// Answered at 1 s: lock at 2.6, end at 4.05. Never answered: given up at 4, end at 4.9.
const locked = makePlan({ speed: 1, answerAt: 1, silentAt: null });
const gaveUp = makePlan({ speed: 1, answerAt: null, silentAt: null });

function facts(t: number, plan: EntryPlan = locked, over: Partial<OverlayFacts> = {}): OverlayFacts {
  return {
    t,
    rest: t >= plan.E,
    plan,
    speed: 1,
    answerAt: plan.L !== null ? 1 : null,
    silentAt: null,
    answered: plan.L !== null,
    silent: false,
    reduced: false,
    mode: 'ready',
    tone: 'ink',
    callsign: 'Wolf',
    hud: HUD_LABELS.en,
    target,
    pointer: null,
    play,
    units: [
      { name: 'play', box: play },
      { name: 'checks', box: { x: 1068.8, y: 336, w: 489.6, h: 112 } },
      { name: 'clock', box: { x: 41.6, y: 600, w: 361.2, h: 112 } },
      { name: 'dwin', box: { x: 41.6, y: 128, w: 361.2, h: 216 } },
    ],
    pingAt: { x: 1300, y: 620 },
    ping: 38,
    ms: 'ms',
    pollAge: null,
    ...over,
  };
}

describe('seeker', () => {
  it.each<[string, OverlayFacts, string, number]>([
    ['settled after the lock', facts(locked.L! + 1.3), 'ink', 0.95],
    ['settled after giving up', facts(gaveUp.A! + 0.9, gaveUp), 'dim', 0.9],
    ['settled after giving up, target tone', facts(gaveUp.A! + 0.9, gaveUp, { tone: 'target' }), 'lock', 0.9],
  ])('%s: on the play button, as wide as it plus 16', (_name, f, role, alpha) => {
    const s = seekerAt(f);
    expect(s.at.x).toBeCloseTo(playCentre.x, 6);
    expect(s.at.y).toBeCloseTo(playCentre.y, 6);
    expect(s.w).toBeCloseTo(play.w + 16, 6);
    expect(s.role).toBe(role);
    expect(s.alpha).toBe(alpha);
  });

  it('snaps onto the target, 60 wide, a quarter second after the lock, in the lock colour', () => {
    const s = seekerAt(facts(locked.L! + 0.3));
    expect(s).toMatchObject({ at: target, w: 60, role: 'lock', locked: true });
  });

  it('snaps onto the pointer when it rests inside the target square', () => {
    const pointer = { x: target.x + 40, y: target.y - 20 };
    expect(seekerAt(facts(locked.L! + 0.3, locked, { pointer })).at).toEqual(pointer);
    expect(seekerAt(facts(locked.L! + 0.3, locked, { pointer: { x: 100, y: 100 } })).at).toEqual(target);
  });

  it('is dashed while the server is silent, and searches only while it is not', () => {
    expect(seekerAt(facts(2, gaveUp)).searching).toBe(true);
    expect(seekerAt(facts(2, gaveUp, { silent: true }))).toMatchObject({ searching: false, dash: true });
  });
});

describe('detections', () => {
  it.each<[string, OverlayFacts, boolean]>([
    ['before 1.5 s', facts(1.4), false],
    ['while searching', facts(2), true],
    ['just after the lock', facts(locked.L! + 0.25), true],
    ['0.3 s after the lock', facts(locked.L! + 0.3), false],
    ['0.3 s after giving up', facts(gaveUp.A! + 0.3, gaveUp), false],
  ])('%s: shown %s', (_name, f, shown) => {
    expect(detectionsAt(f).length > 0).toBe(shown);
  });

  it('throws up at most three at each of the last three stops, labelled with their confidence', () => {
    for (let t = 1.5; t < 2.9; t += 0.05) {
      const shown = detectionsAt(facts(t));
      expect(shown.length).toBeLessThanOrEqual(9);
      for (const d of shown) expect(d.label).toMatch(/^UNKNOWN 0\.\d\d$/);
    }
  });

  it('shows the first detection of a stop as the seeker arrives there, fainter when silent', () => {
    const stop = 4;
    const t = hopArrival(stop) + 0.1;
    const loud = detectionsAt(facts(t, gaveUp));
    const quiet = detectionsAt(facts(t, gaveUp, { silent: true }));
    expect(loud.length).toBeGreaterThan(0);
    expect(Math.max(...quiet.map((d) => d.alpha))).toBeLessThanOrEqual(0.35);
    const point = HOP_POINTS[stop]!;
    expect(loud.some((d) => Math.abs(d.box.x + d.box.w / 2 - point.x) <= 156)).toBe(true);
  });
});

describe('lock', () => {
  it('closes twelve boxes onto the target between just before the lock and 0.55 s after', () => {
    expect(burstAt(facts(locked.L! - 0.1))).toHaveLength(0);
    const end = burstAt(facts(locked.L! + 0.35));
    expect(end).toHaveLength(12);
    for (const b of end) expect(b).toEqual({ x: target.x - 30, y: target.y - 30, w: 60, h: 60 });
    expect(burstAt(facts(locked.L! + 0.55))).toHaveLength(0);
  });

  it('tags the found operator with the callsign, leaving an empty one out', () => {
    const texts = (f: OverlayFacts) => overlayShapes(f).flatMap((s) => (s.kind === 'text' ? [s.text] : []));
    expect(texts(facts(locked.L! + 0.5))).toContain('OPERATOR · Wolf · 0.98');
    expect(texts(facts(locked.L! + 0.5, locked, { callsign: '' }))).toContain('OPERATOR · 0.98');
    expect(texts(facts(locked.L! + 1.6)).some((t) => t.startsWith('OPERATOR'))).toBe(false);
  });
});

describe('detection meter', () => {
  it.each<[string, OverlayFacts, number | null, string | null]>([
    ['not yet', facts(0.3), null, null],
    ['wavering while searching', facts((5 * Math.PI) / 7, gaveUp), 0.58, 'ink'],
    ['full at the lock, beside the target', facts(locked.L!), 1, 'lock'],
    ['gone 0.6 s after the lock', facts(locked.L! + 0.6), null, null],
    ['sunk 0.5 s after giving up', facts(gaveUp.A! + 0.5, gaveUp), 0, 'ink'],
    ['gone 0.9 s after giving up', facts(gaveUp.A! + 0.9, gaveUp), null, null],
  ])('%s', (_name, f, value, role) => {
    const m = meterAt(f, seekerAt(f));
    if (value === null) {
      expect(m).toBeNull();
      return;
    }
    expect(m!.value).toBeCloseTo(value, 6);
    expect(m!.role).toBe(role);
    expect(m!.text).toBe(`DETECTION ${Math.round(value * 100)}%`);
  });

  it('sits 50 right and 26 below the target once locked', () => {
    const f = facts(locked.L! + 0.1);
    expect(meterAt(f, seekerAt(f))!.at).toEqual({ x: target.x + 50, y: target.y + 26 });
  });
});

describe('blocks opening', () => {
  it('opens the play button first and farther blocks later, all open at rest', () => {
    const f = facts(3);
    const [playUnit, checks, clock] = f.units;
    expect(unitStart(f, playUnit!)).toBeCloseTo(locked.L! + 0.45, 9);
    expect(unitStart(f, checks!)).toBeLessThan(unitStart(f, clock!));
    const w = unitStart(f, clock!);
    expect(unitOpening(facts(w + 0.12), clock!).open).toBe(0);
    expect(unitOpening(facts(w + 0.5), clock!).open).toBeCloseTo(1, 9);
    expect(unitOpening(facts(locked.E), clock!).open).toBe(1);
  });

  it('keeps faint brackets at rest, none on the play button, red on the checks while blocked', () => {
    const rest = facts(10);
    const brackets = (f: OverlayFacts) => overlayShapes(f).filter((s) => s.kind === 'brackets');
    expect(brackets(rest).map((b) => [b.role, b.alpha])).toEqual([
      ['ink', 0.2],
      ['ink', 0.2],
    ]);
    expect(brackets({ ...rest, mode: 'blocked' }).map((b) => [b.role, b.alpha])[0]).toEqual(['lock', 0.7]);
  });
});

describe('tags', () => {
  it('shows the lost tag where the seeker was at the silence, for 1.4 s', () => {
    const silent = makePlan({ speed: 1, answerAt: null, silentAt: 2 });
    const f = (t: number) => facts(t, silent, { silentAt: 2, silent: true });
    expect(lostTag(f(1.9))).toBeNull();
    expect(lostTag(f(2.5))!.alpha).toBe(1);
    expect(lostTag(f(3.4))).toBeNull();
  });

  it('shows the ping tag for 0.9 s after an answer at rest, not under reduced motion', () => {
    const ping = (over: Partial<OverlayFacts>) =>
      overlayShapes(facts(10, locked, over)).some((s) => s.kind === 'text' && s.text === '✓ 38 ms');
    expect(ping({ pollAge: 0.2 })).toBe(true);
    expect(ping({ pollAge: 0.95 })).toBe(false);
    expect(ping({ pollAge: 0.2, reduced: true })).toBe(false);
  });

  it.each<[string, { x: number; y: number } | null, boolean]>([
    ['out of the window', null, false],
    ['on open map', { x: 700, y: 300 }, true],
    ['under the top bar', { x: 700, y: 60 }, false],
    ['near a block', { x: 1060, y: 380 }, false],
    ['near the optic', { x: 420, y: 200 }, false],
  ])('pointer frame %s: %s', (_name, pointer, shown) => {
    expect(pointerFrame(pointer, facts(10).units) !== null).toBe(shown);
  });
});

describe('overlay labels', () => {
  // Martian Mono, the overlay's face, sets every Latin and Cyrillic letter 0.7 em wide (measured in
  // Chromium; its canvas sets the face at its normal width).
  const mono = (text: string, size: number) => [...text].length * 0.7 * size;
  const texts = (shapes: readonly Shape[]) => shapes.filter((x): x is TextShape => x.kind === 'text' && x.alpha > 0.01);

  // Plans: answered early, late, never (given up), silent during the entry.
  const plans: [string, EntryPlan, Partial<OverlayFacts>][] = [
    ['answered at 0.5 s', makePlan({ speed: 1, answerAt: 0.5, silentAt: null }), { answerAt: 0.5 }],
    ['answered at 3 s', makePlan({ speed: 1, answerAt: 3, silentAt: null }), { answerAt: 3 }],
    ['never answered', gaveUp, { answerAt: null, answered: false }],
    ['silent at 2.5 s', makePlan({ speed: 1, answerAt: null, silentAt: 2.5 }), { answerAt: null, answered: false, silentAt: 2.5 }],
  ];

  it.each(LANGUAGES.flatMap((lang) => plans.map(([name, plan, over]) => [lang, name, plan, over] as const)))(
    'no two texts of the entry draw over each other in %s, %s',
    (lang, _name, plan, over) => {
      for (let t = 0; t < plan.E; t += 1 / 60) {
        const f = facts(t, plan, {
          ...over,
          answered: over.answered ?? t >= (over.answerAt ?? Infinity),
          silent: over.silentAt !== undefined && t >= over.silentAt!,
          hud: HUD_LABELS[lang],
          callsign: 'Survivor',
        });
        const placed = texts(placeLabels(overlayShapes(f), mono));
        const boxes = placed.map((x) => ({ text: x.text, box: textBox(x, x.at, mono(x.text, x.size)) }));
        for (let i = 0; i < boxes.length; i += 1)
          for (let j = i + 1; j < boxes.length; j += 1) {
            const a = boxes[i]!;
            const b = boxes[j]!;
            const apart =
              a.box.x + a.box.w <= b.box.x || b.box.x + b.box.w <= a.box.x || a.box.y + a.box.h <= b.box.y || b.box.y + b.box.h <= a.box.y;
            expect(apart, `${a.text} × ${b.text} at ${t.toFixed(2)} s`).toBe(true);
          }
      }
    },
  );

  const label = (x: number, y: number, text = 'UNKNOWN 0.20'): TextShape => ({
    kind: 'text',
    at: { x, y },
    alt: { x, y: y + 100 },
    text,
    role: 'ice',
    alpha: 0.8,
    size: 9,
  });
  const fixed: TextShape = { kind: 'text', at: { x: 100, y: 100 }, text: 'SEARCH', role: 'ink', alpha: 0.9, size: 10 };

  it('keeps a label whose place is free, and every shape that is no text', () => {
    const line: Shape = { kind: 'line', from: { x: 0, y: 0 }, to: { x: 10, y: 10 }, role: 'ice', alpha: 1, width: 1 };
    const free = label(400, 400);
    expect(placeLabels([fixed, line, free], mono)).toEqual([fixed, line, free]);
  });

  it('moves a detection\'s label under its box when its place above is taken', () => {
    const over = label(110, 104);
    const placed = placeLabels([over, fixed], mono);
    expect(placed).toEqual([{ ...over, at: over.alt }, fixed]);
  });

  it('leaves a label out when both its places are taken, and never moves a fixed text', () => {
    const under: TextShape = { ...fixed, text: 'DETECTION 58%', at: { x: 100, y: 204 } };
    const over = label(110, 104);
    expect(placeLabels([over, fixed, under], mono)).toEqual([fixed, under]);
  });

  it('a later label gives way to an earlier one', () => {
    const first = label(100, 300);
    const second = label(130, 302, 'UNKNOWN 0.31');
    const placed = texts(placeLabels([first, second], mono));
    expect(placed.map((x) => x.at)).toEqual([first.at, second.alt]);
  });
});
