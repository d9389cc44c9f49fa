// The layout measure: the lift of the checks block when a status text wraps, the drop of the
// reason line when the server line wraps, and the boxes of the play button and the drone window in
// stage units, which the map scene draws its lines to.

import { stageHeight } from './screen_state.svelte';

export interface StageBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface StageLayout {
  play: StageBox;
  // Bottom-right corner of the drone window.
  dwin: { x: number; y: number };
  // Raised on every measure; the map layer and the overlay canvas re-read the blocks then.
  count: number;
}

// Where the blocks sit on the design grid, for when they are absent or not laid out.
export const PLAY_BOX: StageBox = { x: 1068.8, y: 472, w: 489.6, h: 112 };
export const DWIN_CORNER = { x: 402.8, y: 344 };

// The home blocks are marked with `data-unit`; the status cells' value texts are their `.value`
// (or anything marked `data-chk-value`).
export const CHECK_VALUE_SELECTOR = '[data-unit="checks"] .value, [data-chk-value]';
const NET_SELECTOR = '[data-unit="net"]';
const PLAY_SELECTOR = '[data-unit="play"], #play';
const DWIN_SELECTOR = '[data-unit="dwin"], #dwin';

// Extra height of the wrapped status texts: the largest (lines − 1) × line height.
export function checksRise(texts: readonly { height: number; lineHeight: number }[]): number {
  let rise = 0;
  for (const { height, lineHeight } of texts) {
    if (!(lineHeight > 0)) continue;
    const extra = (Math.round(height / lineHeight) - 1) * lineHeight;
    rise = Math.max(rise, extra);
  }
  return Math.round(rise * 100) / 100;
}

export interface Span {
  top: number;
  bottom: number;
}

// Extra height of a wrapped line of items: how far its last row ends below its first. The item
// that ends first is on the first row, and so is every item that starts above that end.
export function wrapDrop(items: readonly Span[]): number {
  if (items.length === 0) return 0;
  const firstEnd = Math.min(...items.map((i) => i.bottom));
  const firstRow = Math.max(...items.filter((i) => i.top < firstEnd).map((i) => i.bottom));
  const last = Math.max(...items.map((i) => i.bottom));
  return Math.round((last - firstRow) * 100) / 100;
}

export class Layout {
  value: StageLayout = { play: { ...PLAY_BOX }, dwin: { ...DWIN_CORNER }, count: 0 };
  private listeners = new Set<(layout: StageLayout) => void>();
  private readonly lastSet = new Map<string, string>();
  dirty = false;

  constructor(
    private readonly setViewH: (h: number) => void,
    private readonly doc: Document = document,
    private readonly win: Window = window,
  ) {}

  onChange(listener: (layout: StageLayout) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  measure(): void {
    this.dirty = false;
    const width = this.win.innerWidth;
    this.setViewH(stageHeight(width, this.win.innerHeight));
    const texts = [...this.doc.querySelectorAll<HTMLElement>(CHECK_VALUE_SELECTOR)].map((el) => {
      const style = this.win.getComputedStyle(el);
      const line = parseFloat(style.lineHeight);
      return { height: el.getBoundingClientRect().height, lineHeight: Number.isFinite(line) ? line : 0 };
    });
    this.setPx('--chk-rise', checksRise(texts));
    const net = this.doc.querySelector(NET_SELECTOR);
    const items = net ? [...net.children].map((el) => el.getBoundingClientRect()).filter((r) => r.height > 0) : [];
    this.setPx('--net-drop', wrapDrop(items));
    const unit = width > 0 ? width / 1600 : 1;
    const play = this.box(PLAY_SELECTOR, unit);
    const dwin = this.box(DWIN_SELECTOR, unit);
    this.value = {
      play: play ?? { ...PLAY_BOX },
      dwin: dwin ? { x: dwin.x + dwin.w, y: dwin.y + dwin.h } : { ...DWIN_CORNER },
      count: this.value.count + 1,
    };
    for (const l of this.listeners) l(this.value);
  }

  private setPx(name: string, px: number): void {
    const value = `${px}px`;
    if (this.lastSet.get(name) === value) return;
    this.lastSet.set(name, value);
    this.doc.documentElement.style.setProperty(name, value);
  }

  private box(selector: string, unit: number): StageBox | null {
    const el = this.doc.querySelector(selector);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) return null;
    return { x: r.left / unit, y: r.top / unit, w: r.width / unit, h: r.height / unit };
  }
}
