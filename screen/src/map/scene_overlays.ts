// The moving pieces over the map, plugged into the home's frame loop: the frame state the home
// elements draw from (every tick), the drone optic (painter order 1), and the patrols on the map
// layer and the overlay canvas (order 2); with the hooks that let outside tools seek the scene.

import { tick } from 'svelte';
import type { FrameHost, HomeFrame } from './home_frame';
import type { PatrolTag } from './scene_parts';
import type { Layout } from '../frame/layout';
import type { ScreenState } from '../frame/screen_state.svelte';
import { HOME_TEXTS, HUD_LABELS } from '../texts';
import { bracketPath, drawShape, readRoles, textFont, type Roles } from './canvas_shapes';
import { MAP_H, MAP_W, squareFrame, type Point } from './geometry';
import { cameraPixel } from './map_layer';
import { OPTIC_UNIT, overlayMoving, overlayShapes, placeLabels, unitOpening, type FrameTone, type OverlayFacts, type Unit } from './overlay';
import { opticMoving, opticView, paintOptic, type OpticPictures } from './optic_paint';
import { markerAlpha, markers, patrolsMoving, trailAlpha, trailSteps } from './patrol_marks';
import { PatrolTags } from './patrol_tags.svelte';
import { css, gradeRgba, parseColour } from './scene_colours';
import { frameState, sceneNow, type SceneNow } from './scene_frame';
import { TRACK_TEXTS } from './track_texts';
import type { Box } from './labels';

export interface OverlayCanvases {
  optic?: HTMLCanvasElement;
  overlay?: HTMLCanvasElement;
  patrol?: HTMLCanvasElement;
}

export interface OverlayDeps {
  home: FrameHost;
  page: ScreenState;
  layout: Pick<Layout, 'value'>;
  // The page options: patrols on, night look on.
  peak: boolean;
  look: boolean;
  win?: Window;
}

// Sizes a canvas to its element's pixels; false while it has no size.
function fit(canvas: HTMLCanvasElement, win: Window): boolean {
  const dpr = win.devicePixelRatio || 1;
  const w = Math.round(canvas.clientWidth * dpr);
  const h = Math.round(canvas.clientHeight * dpr);
  if (w < 1 || h < 1) return false;
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  return true;
}

// The map layer wears the night look; its marks take the graded colours.
function gradedRoles(roles: Roles, look: boolean): Roles {
  const out = { ...roles };
  for (const role of Object.keys(roles) as (keyof Roles)[]) {
    const c = parseColour(roles[role]);
    if (c) out[role] = css(gradeRgba(c, look));
  }
  return out;
}

export class SceneOverlays {
  readonly canvases: OverlayCanvases = {};
  readonly tags = new PatrolTags();
  // The sharp and blurred map pictures, once the map layer has made them.
  pictures: () => OpticPictures | null = () => null;
  now: SceneNow | null = null;
  pointer: Point | null = null;
  private roles: Roles | null = null;
  private mapRoles: Roles | null = null;
  private units: { key: string; list: Unit[] } = { key: '', list: [] };
  // The key each canvas was last painted with, and whether it was moving then: the first still
  // frame after a moving one is painted too, so nothing of the motion is left behind.
  private painted = { optic: { key: '', moving: false }, overlay: { key: '', moving: false }, patrol: { key: '', moving: false } };
  private trails: { step: number; canvas: HTMLCanvasElement } | null = null;
  private styled = new Set<HTMLElement>();
  // Widths of the overlay's texts in design units, measured once each.
  private readonly widths = new Map<string, number>();
  private readonly win: Window;

  constructor(private readonly deps: OverlayDeps) {
    this.win = deps.win ?? window;
  }

  private colours(): Roles {
    this.roles ??= readRoles(this.win.document);
    return this.roles;
  }

  // The colours of the marks on the map layer, graded once.
  private mapColours(): Roles {
    this.mapRoles ??= gradedRoles(this.colours(), this.deps.look);
    return this.mapRoles;
  }

  // Every tick: the scene's state and the frame state of the home elements.
  step(frame: HomeFrame): void {
    const { page, home, layout } = this.deps;
    const s = frame.s;
    const entry = home.entry;
    const n = sceneNow({
      r: s.r,
      t: frame.t,
      rest: frame.rest,
      plan: entry.plan,
      speed: entry.speed,
      answerAt: entry.answerAt,
      silentAt: entry.silentAt,
      answered: s.answered,
      silent: s.silent,
      noServer: s.noServer,
      reduced: s.reduced,
      lang: page.lang,
      answers: s.answers,
      pollAge: Number.isFinite(s.pollAge) ? s.pollAge : null,
      peak: this.deps.peak,
      play: layout.value.play,
      dwin: layout.value.dwin,
      pixel: cameraPixel(page.tier, frame.rest, this.win.innerWidth),
    });
    this.now = n;
    const st = frameState(n);
    assignChanged(page, 'dwin', st.dwin);
    assignChanged(page, 'tie', st.tie);
    assignChanged(page, 'tie2', st.tie2);
    assignChanged(page, 'leader', st.leader);
    assignChanged(page, 'sq', st.sq);
    assignChanged(page, 'frame', { ...page.frame, show: st.frameShow, gr: st.gr });
  }

  // Records the paint about to happen; true when it can be skipped.
  private unchanged(canvas: 'optic' | 'overlay' | 'patrol', key: string, moving: boolean): boolean {
    const last = this.painted[canvas];
    if (!moving && !last.moving && key === last.key) return true;
    this.painted[canvas] = { key, moving };
    return false;
  }

  // The home blocks in stage units, read again when the layout or the window changes.
  private unitList(frame: HomeFrame): Unit[] {
    const win = this.win;
    const elements = win.document.querySelectorAll<HTMLElement>('[data-unit]');
    // The optic's box comes and goes with the entry, without a new layout.
    const key = `${frame.layoutSeq}|${win.innerWidth}|${win.innerHeight}|${elements.length}`;
    if (key === this.units.key) return this.units.list;
    const unit = win.innerWidth > 0 ? win.innerWidth / 1600 : 1;
    const list: Unit[] = [];
    for (const el of elements) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      list.push({ name: el.dataset.unit ?? '', box: { x: r.left / unit, y: r.top / unit, w: r.width / unit, h: r.height / unit } });
    }
    this.units = { key, list };
    return list;
  }

  private pingAt(): Point | null {
    const el = this.win.document.querySelector('[data-ping] .val');
    if (!el) return null;
    const r = el.getBoundingClientRect();
    if (r.width === 0) return null;
    const unit = this.win.innerWidth / 1600;
    return { x: r.right / unit, y: (r.bottom - 3) / unit };
  }

  overlayFacts(frame: HomeFrame, n: SceneNow): OverlayFacts {
    const page = this.deps.page;
    const lang = page.lang;
    const col = page.frame.col;
    const tone: FrameTone = col === 'ink' || col === 'dim' ? col : 'target';
    return {
      t: n.t,
      rest: n.rest,
      plan: n.plan,
      speed: n.speed,
      answerAt: n.answerAt,
      silentAt: n.silentAt,
      answered: n.answered,
      silent: n.silent,
      reduced: n.reduced,
      mode: page.mode,
      tone,
      callsign: this.deps.home.track.callsign,
      hud: HUD_LABELS[lang],
      target: n.target,
      pointer: this.pointer,
      play: n.play,
      units: this.unitList(frame),
      pingAt: this.pingAt(),
      ping: frame.s.ping,
      ms: HOME_TEXTS[lang].ms,
      pollAge: n.pollAge,
    };
  }

  // The blocks fade and open from their centres as the handing on reaches them.
  private openUnits(f: OverlayFacts): void {
    const doc = this.win.document;
    for (const u of f.units) {
      if (u.name === OPTIC_UNIT) continue;
      const el = doc.querySelector<HTMLElement>(`[data-unit="${u.name}"]`);
      if (!el) continue;
      const o = unitOpening(f, u).open;
      if (o >= 1) {
        if (this.styled.delete(el)) {
          el.style.removeProperty('opacity');
          el.style.removeProperty('clip-path');
        }
        continue;
      }
      this.styled.add(el);
      el.style.opacity = String(o);
      const cut = ((1 - o) * 50).toFixed(2);
      el.style.clipPath = o <= 0 ? 'inset(50%)' : `inset(${cut}% ${cut}%)`;
    }
  }

  paintOverlay(frame: HomeFrame): void {
    const n = this.now;
    const page = this.deps.page;
    if (!n) return;
    if (page.tier === 'none') {
      this.openUnits({ ...this.overlayFacts(frame, n), rest: true });
      return;
    }
    if (frame.covered) return;
    const f = this.overlayFacts(frame, n);
    this.openUnits(f);
    const canvas = this.canvases.overlay;
    if (!canvas || !fit(canvas, this.win)) return;
    const p = this.pointer;
    const key = [canvas.width, canvas.height, frame.layoutSeq, frame.lang, page.mode, n.silent, n.rest, p ? `${p.x},${p.y}` : ''].join('|');
    if (this.unchanged('overlay', key, overlayMoving(f))) return;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const s = canvas.width / 1600;
    ctx.setTransform(s, 0, 0, s, 0, 0);
    const roles = this.colours();
    const width = (text: string, size: number) => this.textWidth(ctx, text, size);
    for (const shape of placeLabels(overlayShapes(f), width)) drawShape(ctx, shape, roles);
  }

  private textWidth(ctx: CanvasRenderingContext2D, text: string, size: number): number {
    const key = `${size}|${text}`;
    let w = this.widths.get(key);
    if (w === undefined) {
      // The meter's percentages and the callsign make new texts; the set stays small.
      if (this.widths.size > 512) this.widths.clear();
      ctx.font = textFont(size);
      w = ctx.measureText(text).width;
      this.widths.set(key, w);
    }
    return w;
  }

  paintOpticFrame(frame: HomeFrame): void {
    const n = this.now;
    if (!n || this.deps.page.tier === 'none' || frame.covered) return;
    const canvas = this.canvases.optic;
    if (!canvas || !fit(canvas, this.win)) return;
    const v = opticView(n);
    const key = [canvas.width, canvas.height, frame.layoutSeq, v.step, n.silent, n.noServer, n.answered, n.reduced].join('|');
    if (this.unchanged('optic', key, opticMoving(n, v))) return;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    const s = canvas.width / 361.2;
    ctx.setTransform(s, 0, 0, s, 0, 0);
    paintOptic(ctx, n, this.pictures(), this.colours(), this.deps.look);
  }

  // Trails at half the picture's resolution, redone when the markers reach a new step.
  private trailCanvas(n: SceneNow, step: number, roles: Roles): HTMLCanvasElement | null {
    if (this.trails?.step === step) return this.trails.canvas;
    const canvas = this.trails?.canvas ?? this.win.document.createElement('canvas');
    canvas.width = MAP_W / 2;
    canvas.height = MAP_H / 2;
    const ctx = canvas.getContext('2d');
    if (!ctx || n.answerAt === null) return null;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.scale(0.5, 0.5);
    for (const { moves } of trailSteps(n.answerAt, step)) {
      ctx.globalCompositeOperation = 'destination-out';
      ctx.globalAlpha = 0.09;
      ctx.fillRect(0, 0, MAP_W, MAP_H);
      ctx.globalCompositeOperation = 'source-over';
      ctx.strokeStyle = roles.wice;
      ctx.fillStyle = roles.wice;
      ctx.lineCap = 'round';
      for (const [a, b] of moves) {
        for (const [width, alpha] of [[9, 0.22], [2.6, 0.95]] as const) {
          ctx.globalAlpha = alpha;
          ctx.lineWidth = width;
          ctx.beginPath();
          ctx.moveTo(a.x, a.y);
          ctx.lineTo(b.x, b.y);
          ctx.stroke();
        }
        ctx.globalAlpha = 0.95;
        ctx.fillRect(b.x - 2, b.y - 2, 4, 4);
      }
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    this.trails = { step, canvas };
    return canvas;
  }

  paintPatrols(frame: HomeFrame): void {
    const n = this.now;
    const page = this.deps.page;
    if (!n || page.tier === 'none' || frame.covered) return;
    const canvas = this.canvases.patrol;
    const tags: PatrolTag[] = [];
    const { step, answerAt } = n;
    if (!canvas || step === null || answerAt === null) {
      // No patrols: the canvas holds no pixels and is left out of the window's painting.
      if (canvas && !canvas.hidden) {
        canvas.hidden = true;
        canvas.width = 0;
        canvas.height = 0;
        this.painted.patrol = { key: '', moving: false };
      }
      this.tags.set(tags);
      return;
    }
    canvas.hidden = false;
    if (!fit(canvas, this.win)) {
      this.tags.set(tags);
      return;
    }
    const key = [canvas.width, canvas.height, frame.layoutSeq, step, n.chase, n.episode?.track.id ?? '', n.cam.cx, n.cam.cy].join('|');
    if (this.unchanged('patrol', key, patrolsMoving(n))) return;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const s = canvas.width / 1600;
    ctx.setTransform(s, 0, 0, s, 0, 0);
    const roles = this.mapColours();
    const since = n.pollAge ?? Infinity;
    const trails = this.trailCanvas(n, step, roles);
    if (trails) {
      ctx.globalAlpha = trailAlpha(n.t, since, n.reduced);
      const x = 800 - n.cam.cx * n.cam.s;
      const y = 450 - n.cam.cy * n.cam.s;
      ctx.drawImage(trails, x, y, MAP_W * n.cam.s, MAP_H * n.cam.s);
    }
    const fade = markerAlpha(n.t, n.reduced);
    const avoid: Box[] = [...this.unitList(frame).map((u) => u.box), squareFrame(n.cam)];
    const texts = TRACK_TEXTS[page.lang];
    for (const m of markers({ answerAt, s: step, sinceAnswer: since, reduced: n.reduced, cam: n.cam, designH: page.viewH, avoid })) {
      const chased = n.episode?.track.id === m.track.id && n.chase > 0;
      ctx.globalAlpha = 0.8 * fade;
      ctx.strokeStyle = roles.wice;
      ctx.fillStyle = roles.wice;
      ctx.fillRect(m.at.x - 1.5, m.at.y - 1.5, 3, 3);
      ctx.globalAlpha = (chased ? 1 : 0.8) * fade;
      ctx.lineWidth = chased ? 1.4 : 1;
      ctx.beginPath();
      bracketPath(ctx, m.at.x - m.side / 2, m.at.y - m.side / 2, m.side, m.side, 5);
      ctx.stroke();
      if (chased) {
        const wide = m.side + 12 + 40 * (1 - Math.min(1, n.chase));
        ctx.globalAlpha = 0.9 * n.chase * fade;
        ctx.beginPath();
        bracketPath(ctx, m.at.x - wide / 2, m.at.y - wide / 2, wide, wide, 7);
        ctx.stroke();
      }
      if (m.tag) tags.push({ id: m.track.id, text: texts[m.track.kind], x: m.tag.x, y: m.tag.y, opacity: fade, chased });
    }
    ctx.globalAlpha = 1;
    this.tags.set(tags);
  }

  // The pointer in stage units, while it is over the window.
  bindPointer(): () => void {
    const win = this.win;
    const move = (e: PointerEvent) => {
      const unit = win.innerWidth / 1600;
      this.pointer = { x: e.clientX / unit, y: e.clientY / unit };
      if (this.deps.page.reduced && this.deps.page.rest) this.deps.home.requestFrames();
    };
    const leave = () => {
      this.pointer = null;
      if (this.deps.page.reduced && this.deps.page.rest) this.deps.home.requestFrames();
    };
    win.addEventListener('pointermove', move);
    win.document.documentElement.addEventListener('pointerleave', leave);
    return () => {
      win.removeEventListener('pointermove', move);
      win.document.documentElement.removeEventListener('pointerleave', leave);
    };
  }
}

// Screen state fields are replaced only when a value changed, so their elements stay put.
function assignChanged<K extends 'dwin' | 'tie' | 'tie2' | 'leader' | 'sq' | 'frame'>(
  page: ScreenState,
  field: K,
  value: ScreenState[K],
): void {
  const old = page[field] as unknown as Record<string, unknown>;
  const next = value as unknown as Record<string, unknown>;
  if (Object.keys(next).every((k) => old[k] === next[k])) return;
  page[field] = value;
}

// Real seconds at which the scene reaches scene time t.
export function realTimeOf(t: number, E: number, speed: number): number {
  return t < E ? t / speed : E / speed + (t - E);
}

export interface SceneHookTarget {
  __seek?: (t?: number) => Promise<void>;
  __keyAt?: (r: number | null) => void;
  __plan?: () => Record<string, unknown>;
}

export function installOverlays(deps: OverlayDeps): SceneOverlays {
  const overlays = new SceneOverlays(deps);
  const { home, page } = deps;
  home.addFrameStep((frame) => overlays.step(frame));
  home.addFramePainter(1, (frame) => overlays.paintOpticFrame(frame));
  home.addFramePainter(2, (frame) => overlays.paintPatrols(frame));
  home.addFramePainter(2, (frame) => overlays.paintOverlay(frame));
  overlays.bindPointer();
  const win = (deps.win ?? window) as unknown as SceneHookTarget;
  // Draws scene time t and holds it there; without t the scene runs on again. The frame is drawn
  // twice: elements that the first one brings in (the optic's canvas) are painted by the second.
  win.__seek = async (t) => {
    if (t === undefined) {
      home.requestFrames(true);
      return;
    }
    const entry = home.entry;
    const draw = () => {
      home.loop.setClock(realTimeOf(t, entry.plan.E, entry.speed));
      home.requestFrames(true);
      home.loop.stop();
    };
    draw();
    await tick();
    draw();
  };
  win.__keyAt = (r) => {
    home.entry.skippedAt = r;
  };
  win.__plan = () => ({
    plan: { ...home.entry.plan },
    moments: home.entry.moments(),
    answerAt: home.entry.answerAt,
    silentAt: home.entry.silentAt,
    speed: home.entry.speed,
    entryMode: home.entry.mode,
    tier: page.tier,
    renderer: page.renderer,
    reduced: page.reduced,
    state: page.state,
    case: page.case,
    t: page.t,
    rest: page.rest,
  });
  return overlays;
}
