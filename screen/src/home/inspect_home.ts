// Inspection hooks for outside tools that drive the page: the home blocks' boxes, their place on
// the design grid, a drawn grid, and a measure of clipped, off-window and overlapping elements.

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

// The design grid in stage units: columns every 128.4 from 41.6 (104.4 wide, 24 gutters), rows
// of 112 every 136 from 64.
export const GRID = { x0: 41.6, colStep: 128.4, colW: 104.4, y0: 64, rowStep: 136, rowH: 112, cols: 12, rows: 6 };

export function columnEdges(): number[] {
  const edges: number[] = [];
  for (let k = 0; k < GRID.cols; k += 1) edges.push(GRID.x0 + k * GRID.colStep, GRID.x0 + k * GRID.colStep + GRID.colW);
  return edges;
}

export function rowEdges(): number[] {
  const edges: number[] = [];
  for (let k = 0; k < GRID.rows; k += 1) edges.push(GRID.y0 + k * GRID.rowStep, GRID.y0 + k * GRID.rowStep + GRID.rowH);
  return edges;
}

// Whether `value` (units) lies within half a pixel of one of `edges`.
export function onEdge(value: number, edges: readonly number[], unitPx: number): boolean {
  return edges.some((e) => Math.abs(e - value) * unitPx <= 0.5);
}

export function overlapping(a: Box, b: Box, slack = 0.5): boolean {
  return a.x < b.x + b.w - slack && b.x < a.x + a.w - slack && a.y < b.y + b.h - slack && b.y < a.y + a.h - slack;
}

function unitPx(win: Window): number {
  return win.innerWidth > 0 ? win.innerWidth / 1600 : 1;
}

function stageBox(el: Element, unit: number): Box {
  const r = el.getBoundingClientRect();
  return { x: r.left / unit, y: r.top / unit, w: r.width / unit, h: r.height / unit };
}

function shown(el: Element, win: Window): boolean {
  const r = el.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) return false;
  const style = win.getComputedStyle(el);
  return style.visibility !== 'hidden' && style.display !== 'none' && style.opacity !== '0';
}

export function unitBoxes(doc: Document, win: Window): Record<string, Box> {
  const unit = unitPx(win);
  const boxes: Record<string, Box> = {};
  for (const el of doc.querySelectorAll<HTMLElement>('[data-unit]')) {
    if (shown(el, win)) boxes[el.dataset.unit!] = stageBox(el, unit);
  }
  return boxes;
}

export function gridReport(doc: Document, win: Window) {
  const unit = unitPx(win);
  const cols = columnEdges();
  const rows = rowEdges();
  return Object.entries(unitBoxes(doc, win)).map(([name, b]) => ({
    name,
    box: b,
    left: onEdge(b.x, cols, unit),
    right: onEdge(b.x + b.w, cols, unit),
    top: onEdge(b.y, rows, unit),
    bottom: onEdge(b.y + b.h, rows, unit),
  }));
}

export interface PageMeasure {
  texts: Record<string, string>;
  clipped: string[];
  offWindow: string[];
  overlaps: string[];
  titleBar: Box | null;
  footer: Box | null;
  okapi: boolean;
}

interface Edges {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

function edges(el: Element): Edges {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
}

// The part of an element's box that shows: cut by every ancestor that clips its overflow (a
// scroll area, the screen region); null when nothing of it shows.
function visibleEdges(el: Element, win: Window): Edges | null {
  const e = edges(el);
  for (let a = el.parentElement; a !== null; a = a.parentElement) {
    const style = win.getComputedStyle(a);
    const clip = edges(a);
    if (style.overflowX !== 'visible') {
      e.left = Math.max(e.left, clip.left);
      e.right = Math.min(e.right, clip.right);
    }
    if (style.overflowY !== 'visible') {
      e.top = Math.max(e.top, clip.top);
      e.bottom = Math.min(e.bottom, clip.bottom);
    }
  }
  return e.right > e.left && e.bottom > e.top ? e : null;
}

// What a block covers on screen: the shown part of its own box, widened by every shown
// descendant that hangs out of it (the drone window's caption below its view, say); null when
// nothing of it shows.
export function inkBox(block: Element, win: Window, unit: number): Box | null {
  let ink: Edges | null = null;
  for (const el of [block, ...block.querySelectorAll('*')]) {
    if (el !== block && !shown(el, win)) continue;
    const e = visibleEdges(el, win);
    if (e === null) continue;
    ink =
      ink === null
        ? e
        : {
            left: Math.min(ink.left, e.left),
            top: Math.min(ink.top, e.top),
            right: Math.max(ink.right, e.right),
            bottom: Math.max(ink.bottom, e.bottom),
          };
  }
  if (ink === null) return null;
  return { x: ink.left / unit, y: ink.top / unit, w: (ink.right - ink.left) / unit, h: (ink.bottom - ink.top) / unit };
}

// The page's own bars, which no block may run into. Their pop-ups (the language list) are meant to
// lie over the blocks, so only the bars' own boxes count.
const BARS = { titleBar: '#title-bar', footer: '#footer' } as const;

export function measurePage(doc: Document, win: Window): PageMeasure {
  const unit = unitPx(win);
  const texts: Record<string, string> = {};
  const clipped: string[] = [];
  const offWindow: string[] = [];
  for (const el of doc.querySelectorAll<HTMLElement>('[data-unit] *, [data-unit]')) {
    if (!shown(el, win)) continue;
    if (el.id && el.children.length === 0) texts[el.id] = el.textContent?.trim() ?? '';
    const style = win.getComputedStyle(el);
    const cuts = style.overflow !== 'visible' || style.textOverflow === 'ellipsis';
    if (cuts && el.children.length === 0 && el.scrollWidth > el.clientWidth + 1) clipped.push(el.textContent?.trim() ?? '');
    const r = el.getBoundingClientRect();
    if (r.right > win.innerWidth + 0.5 || r.bottom > win.innerHeight + 0.5 || r.left < -0.5 || r.top < -0.5)
      offWindow.push(el.id || el.className || el.tagName);
  }
  const boxOf = (selector: string) => {
    const el = doc.querySelector(selector);
    return el && shown(el, win) ? stageBox(el, unit) : null;
  };
  const titleBar = boxOf(BARS.titleBar);
  const footer = boxOf(BARS.footer);
  const blocks: [string, Box][] = [];
  for (const el of doc.querySelectorAll<HTMLElement>('[data-unit]')) {
    const ink = shown(el, win) ? inkBox(el, win, unit) : null;
    if (ink) blocks.push([el.dataset.unit!, ink]);
  }
  const bars: [string, Box][] = [];
  if (titleBar) bars.push(['title bar', titleBar]);
  if (footer) bars.push(['footer', footer]);
  const overlaps: string[] = [];
  const slack = 0.5 / unit;
  for (let i = 0; i < blocks.length; i += 1) {
    for (let j = i + 1; j < blocks.length; j += 1)
      if (overlapping(blocks[i]![1], blocks[j]![1], slack)) overlaps.push(`${blocks[i]![0]} × ${blocks[j]![0]}`);
    for (const [bar, box] of bars)
      if (overlapping(blocks[i]![1], box, slack)) overlaps.push(`${blocks[i]![0]} × ${bar}`);
  }
  return {
    texts,
    clipped,
    offWindow,
    overlaps,
    titleBar,
    footer,
    okapi: /okapi/i.test(doc.body?.innerText ?? ''),
  };
}

// Draws the design grid over the page, or removes it.
export function gridOverlay(doc: Document, on = true): void {
  doc.getElementById('grid-overlay')?.remove();
  if (!on) return;
  const layer = doc.createElement('div');
  layer.id = 'grid-overlay';
  layer.setAttribute('aria-hidden', 'true');
  layer.style.cssText = 'position:fixed;inset:0;pointer-events:none;z-index:var(--z-grid-overlay)';
  for (let k = 0; k < GRID.cols; k += 1) {
    const col = doc.createElement('div');
    col.style.cssText = `position:absolute;top:0;bottom:0;left:calc(${GRID.x0 + k * GRID.colStep} * var(--u));width:calc(${GRID.colW} * var(--u));background:rgba(255,42,60,.08)`;
    layer.append(col);
  }
  for (let k = 0; k < GRID.rows; k += 1) {
    const row = doc.createElement('div');
    row.style.cssText = `position:absolute;left:0;right:0;top:calc(${GRID.y0 + k * GRID.rowStep} * var(--u));height:calc(${GRID.rowH} * var(--u));background:rgba(120,200,255,.06)`;
    layer.append(row);
  }
  doc.body.append(layer);
}

export function installHomeInspection(win: Window): void {
  const doc = win.document;
  Object.assign(win, {
    __units: () => unitBoxes(doc, win),
    __grid: () => gridReport(doc, win),
    __gridOverlay: (on?: boolean) => gridOverlay(doc, on),
    __measure: () => measurePage(doc, win),
  });
}
