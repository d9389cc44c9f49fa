// The map scene's own layers as one painter (order 0 of the frame loop): the base map on the GPU or
// a 2D canvas, the grid and labels, and the shades, each repainted only when what it shows moved.
// It also loads the map picture and makes the derived pictures at start, and falls back to the 2D
// canvas for good when the GPU layer fails.

import type { ScreenState, Tier } from '../frame/screen_state.svelte';
import type { HomeFrame } from './home_frame';
import type { EntryPlan } from './entry';
import type { PatrolTag } from './scene_parts';
import { HUD_LABELS, normalizeLanguage } from '../texts';
import { camera, designHeight, squareFrame, TARGET_CELL, type Camera } from './geometry';
import { GpuLayer } from './gpu_layer';
import { GridLayer } from './grid_layer';
import { marksOpacity, tagBox, widen, type Box } from './labels';
import { gradeChannel, LIT_RAMP, LOOK_AMP, LOOK_EXP, LOOK_OFF, MAP_RAMP, type Stop } from './look';
import { cameraPixel, frameRing, grainFrame, mapOpacity, reveal, wakeLine } from './map_layer';
import { css, sceneColours, type SceneColours } from './scene_colours';
import { loadMapPicture, ScenePictures, setScenePictures } from './scene_pictures';
import { drawTopBand, drawVignette, topBandRows } from './shade_layer';
import { SoftLayer } from './soft_layer';
import mapAddress from '../assets/map.jpg';
import tonedMapAddress from '../assets/map.jpg?toned';

export const GPU_FAILED = 'WebGL layer failed → soft carrier';
export const PICTURE_FAILED = 'map picture failed to load → still pictures';

export interface MapOptions {
  // The night look anywhere, and in the drawing tiers.
  look: boolean;
  still: boolean;
  topShade: boolean;
  grain: boolean;
}

export interface MapElements {
  base?: HTMLDivElement;
  labels?: HTMLCanvasElement;
  topShade?: HTMLCanvasElement;
  shade?: HTMLCanvasElement;
}

export interface MapSceneDeps {
  page: ScreenState;
  options: MapOptions;
  plan: () => EntryPlan;
  // The patrol tags shown now, which the place names keep clear of.
  tags?: () => readonly PatrolTag[];
  requestFrames: (force?: boolean) => void;
  win?: Window;
  source?: string;
  // The map as the build toned it (the style's own ramp, the look on); empty where there is none.
  tonedSource?: string;
  load?: (source: string) => Promise<HTMLImageElement>;
}

// The scene time the marks start fading in.
export function marksTime(plan: EntryPlan): number {
  if (plan.L !== null) return plan.L + 0.5;
  return (plan.A ?? plan.E - 0.9) + 0.4;
}

// The home blocks the place names avoid, by their boxes in stage units (the optic has its band).
export function blockBoxes(doc: Document, unit: number): Box[] {
  const boxes: Box[] = [];
  for (const el of doc.querySelectorAll<HTMLElement>('[data-unit]')) {
    if (el.dataset.unit === 'dwin') continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    boxes.push({ x: r.left / unit, y: r.top / unit, w: r.width / unit, h: r.height / unit });
  }
  return boxes;
}

export function avoidBoxes(blocks: readonly Box[], cam: Camera, viewH: number, tags: readonly PatrolTag[]): Box[] {
  return [
    ...blocks.map((b) => widen(b, 10)),
    widen(squareFrame(cam), 10),
    { x: 30, y: 0, w: 390, h: Math.max(900, viewH) },
    ...tags.map((t) => tagBox(t.x, t.y)),
  ];
}

function sized(canvas: HTMLCanvasElement, w: number, h: number): void {
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
}

export class MapScene {
  readonly elements: MapElements = {};
  private colours: SceneColours | null = null;
  private raw: SceneColours | null = null;
  private pictures: ScenePictures | null = null;
  private picture: HTMLImageElement | null = null;
  private tonedPicture: HTMLImageElement | null = null;
  private baseCanvas: HTMLCanvasElement | null = null;
  private gpu: GpuLayer | null = null;
  private soft: SoftLayer | null = null;
  private grid: GridLayer | null = null;
  private gpuFailed = false;
  private readonly keys = { base: '', grid: '', shade: '', top: '', tokens: false };
  private blocks = { seq: -1, boxes: [] as Box[] };
  private readonly win: Window;

  constructor(private readonly deps: MapSceneDeps) {
    this.win = deps.win ?? window;
  }

  get tier(): Tier {
    return this.deps.page.tier;
  }

  // The drawing tiers grade their colours unless the page says otherwise.
  private get drawLook(): boolean {
    return this.deps.options.look && !this.deps.options.still;
  }

  private read(token: string): string {
    return this.win.getComputedStyle(this.win.document.documentElement).getPropertyValue(token);
  }

  readColours(): void {
    const fallback = { map: [...MAP_RAMP], lit: [...LIT_RAMP] };
    this.colours = sceneColours((t) => this.read(t), this.drawLook, fallback);
    this.raw = sceneColours((t) => this.read(t), false, fallback);
  }

  // The build's toned map serves only where it was toned as this page would tone it.
  private get tonedSource(): string {
    const source = this.deps.tonedSource ?? tonedMapAddress;
    const same = (a: readonly Stop[], b: readonly Stop[]) => JSON.stringify(a) === JSON.stringify(b);
    return this.drawLook && this.raw !== null && same(this.raw.mapRamp, MAP_RAMP) ? source : '';
  }

  // Never rejects: without the map picture the launcher still works on the still pictures; without
  // the toned one it tones the map itself.
  async loadPicture(): Promise<void> {
    if (this.tier === 'none') return;
    const load = this.deps.load ?? loadMapPicture;
    const toned = this.tonedSource;
    try {
      const [picture, tonedPicture] = await Promise.all([
        load(this.deps.source ?? mapAddress),
        toned ? load(toned).catch(() => null) : null,
      ]);
      this.picture = picture;
      this.tonedPicture = tonedPicture;
    } catch (error) {
      console.error(PICTURE_FAILED, error);
      this.setTier('none');
    }
  }

  preparePictures(): void {
    if (this.tier === 'none' || !this.picture || !this.raw) return;
    // The GPU layer takes the picture itself when it is built; nothing else reads it once its grey
    // levels are read.
    const letGo = () => {
      if (this.tier !== 'gpu') this.letPictureGo();
    };
    try {
      const ramps = { map: this.raw.mapRamp, lit: this.raw.litRamp };
      this.pictures = new ScenePictures(this.picture, ramps, this.drawLook, this.tonedPicture, letGo);
      setScenePictures(this.pictures);
    } catch (error) {
      console.error(PICTURE_FAILED, error);
      this.setTier('none');
      letGo();
    }
    this.tonedPicture?.removeAttribute('src');
    this.tonedPicture = null;
  }

  // The decoded picture is as large as `sat`: with no source left, the web view lets it go.
  private letPictureGo(): void {
    this.picture?.removeAttribute('src');
    this.picture = null;
  }

  private setTier(tier: Tier): void {
    this.deps.page.tier = tier;
    this.win.document.documentElement.dataset.tier = tier;
  }

  // The GPU layer is gone for good: a fresh 2D canvas takes its place.
  private fallBack(error: unknown): void {
    if (this.gpuFailed) return;
    this.gpuFailed = true;
    console.error(GPU_FAILED, error);
    this.gpu = null;
    this.baseCanvas?.remove();
    this.baseCanvas = null;
    this.keys.base = '';
    this.setTier('soft');
  }

  private baseLayer(): GpuLayer | SoftLayer | null {
    const host = this.elements.base;
    if (!host || !this.pictures) return null;
    if (this.gpu || this.soft) return this.gpu ?? this.soft;
    const canvas = this.win.document.createElement('canvas');
    canvas.className = 'map-base';
    canvas.style.cssText = 'position:absolute;inset:0;width:100%;height:100%';
    host.prepend(canvas);
    this.baseCanvas = canvas;
    if (this.tier === 'gpu' && !this.gpuFailed && this.picture) {
      try {
        this.gpu = new GpuLayer(canvas, this.picture, this.gpuColours());
        this.letPictureGo();
        canvas.addEventListener('webglcontextlost', (event) => {
          event.preventDefault();
          this.fallBack(new Error('the WebGL context was lost'));
          this.deps.requestFrames(true);
        });
        return this.gpu;
      } catch (error) {
        this.letPictureGo();
        this.fallBack(error);
        return this.baseLayer();
      }
    }
    const pictures = this.pictures;
    const look = this.drawLook;
    this.soft = new SoftLayer(canvas, { sat: pictures.sat, lit: () => pictures.lit }, (v) =>
      look ? gradeChannel(v, 1) : v,
    );
    return this.soft;
  }

  // A GPU frame that throws (a driver fault) leaves the 2D layer to draw the next one.
  private drawGpu(layer: GpuLayer, f: Parameters<GpuLayer['draw']>[0]): void {
    try {
      layer.draw(f);
    } catch (error) {
      this.fallBack(error);
      // Not from inside this frame's painting.
      this.win.setTimeout(() => this.deps.requestFrames(true), 0);
    }
  }

  private gpuColours() {
    const look = this.drawLook;
    return {
      mapRamp: this.raw!.mapRamp,
      litRamp: this.raw!.litRamp,
      void: this.raw!.roles.void.rgb,
      look: look
        ? { amp: LOOK_AMP, off: LOOK_OFF, exp: LOOK_EXP }
        : { amp: [1, 1, 1] as const, off: [0, 0, 0] as const, exp: 1 },
    };
  }

  paint(frame: HomeFrame): void {
    const W = this.win.innerWidth;
    const H = this.win.innerHeight;
    if (W < 1 || H < 1 || !this.colours) return;
    const { page, options } = this.deps;
    const unit = W / 1600;
    const viewH = designHeight(W, H);
    this.paintShades(W, H, unit);
    if (this.tier === 'none') return;

    const s = frame.s;
    const plan = this.deps.plan();
    const reduced = page.reduced;
    const t = frame.t;
    const rest = frame.rest;
    const k = reveal(t, rest);
    const wakeY = wakeLine(t, rest, viewH);
    const pixel = cameraPixel(this.tier, rest, W);
    const cam = camera(t, plan.E, reduced, pixel);
    const ring = frameRing(s, reduced);
    const grain = options.grain && !reduced ? 0.07 * k : 0;
    const frameNo = Math.floor(t * 24);

    const layer = this.baseLayer();
    if (layer) {
      // On whole pixels the grain takes its next pattern with the frames the camera asks for.
      const grainKey = grain > 0 && pixel === 0 ? frameNo : -1;
      const key = [W, H, cam.cx, cam.cy, s.silent, ring, grainKey, wakeY, this.tier].join('|');
      if (key !== this.keys.base) {
        this.keys.base = key;
        if (layer instanceof GpuLayer) {
          this.drawGpu(layer, {
            width: W,
            height: H,
            k,
            cam,
            wakeY,
            alpha: mapOpacity(s.silent, false),
            ring,
            grain,
            frame: grainFrame(t),
            targetCell: TARGET_CELL,
          });
        } else {
          sized(layer.canvas, W, H);
          layer.draw({
            unit,
            viewH,
            cam,
            wakeY,
            alpha: mapOpacity(s.silent, true, this.drawLook),
            ring,
            grain,
            frame: frameNo,
            void: css(this.colours.roles.void),
          });
        }
      }
    }
    this.paintGrid(frame, { W, H, viewH, cam, k, wakeY, ring, plan });
  }

  private paintGrid(
    frame: HomeFrame,
    v: { W: number; H: number; viewH: number; cam: Camera; k: number; wakeY: number; ring: number | null; plan: EntryPlan },
  ): void {
    const canvas = this.elements.labels;
    if (!canvas || !this.colours) return;
    const { ink, wice } = this.colours.roles;
    if (!this.grid || this.grid.canvas !== canvas) {
      this.grid = new GridLayer(canvas, { ink: (a) => css(ink, a), wice: (a) => css(wice, a) });
      const grid = this.grid;
      void this.win.document.fonts?.ready.then(() => {
        grid.forgetWidths();
        this.keys.grid = '';
      });
    }
    const dpr = this.win.devicePixelRatio || 1;
    const tags = this.deps.tags?.() ?? [];
    const lang = normalizeLanguage(frame.lang);
    const key = [v.W, v.H, dpr, frame.layoutSeq, lang, frame.s.silent, v.cam.cx, v.cam.cy, tags.map((t) => `${t.x},${t.y}`).join(';')].join('|');
    const moving = !frame.rest || v.ring !== null;
    if (!moving && key === this.keys.grid) return;
    this.keys.grid = key;
    sized(canvas, Math.round(v.W * dpr), Math.round(v.H * dpr));
    const unit = (v.W * dpr) / 1600;
    if (this.blocks.seq !== frame.layoutSeq) {
      this.blocks = { seq: frame.layoutSeq, boxes: blockBoxes(this.win.document, v.W / 1600) };
    }
    this.grid.draw({
      unit,
      viewH: v.viewH,
      cam: v.cam,
      rest: frame.rest,
      t: frame.t,
      k: v.k,
      wakeY: v.wakeY,
      ring: v.ring,
      g: marksOpacity(frame.t, marksTime(v.plan), frame.rest),
      lang,
      silent: frame.s.silent,
      avoid: avoidBoxes(this.blocks.boxes, v.cam, v.viewH, tags),
      guarded: HUD_LABELS[lang].guarded,
    });
  }

  private paintShades(W: number, H: number, unit: number): void {
    const host = this.elements.base?.parentElement;
    if (host && !this.keys.tokens && this.colours && this.tier !== 'none') {
      // Children of the map layer (patrol tags, the still picture's backdrop) share the look.
      for (const [token, value] of Object.entries(this.colours.tokens)) host.style.setProperty(token, value);
      this.keys.tokens = true;
    }
    const key = `${W}x${H}|${this.tier}`;
    const read = (t: string) => (host ? this.win.getComputedStyle(host).getPropertyValue(t) : this.read(t));
    const shade = this.elements.shade;
    if (shade && key !== this.keys.shade) {
      this.keys.shade = key;
      sized(shade, W, H);
      drawVignette(shade, unit, read);
    }
    const top = this.elements.topShade;
    if (top && this.deps.options.topShade && key !== this.keys.top && this.colours) {
      this.keys.top = key;
      // Only as high as the band: below it the canvas would hold and blend clear pixels.
      const rows = topBandRows(H, unit);
      top.style.height = `${rows}px`;
      sized(top, W, rows);
      drawTopBand(top, unit, this.tier === 'none' ? this.raw!.roles.void : this.colours.roles.void);
    }
  }
}
