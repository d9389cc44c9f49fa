// Tooltips the page draws itself, in place of the title attribute. A native tooltip belongs to the
// window: once it shows, the page cannot take it back (it stayed over the language list opened
// under it), and the system puts it wherever it likes near the pointer. These show after the
// pointer rests on their element, go on any press, and none shows while the page holds them back
// (an open language list).

export const TIP_DELAY_MS = 500;
// Distance from the element, and the least distance from the window's edges.
const GAP = 6;
const EDGE = 8;

class Tips {
  private held = false;
  private owner: HTMLElement | null = null;
  private timer: number | null = null;
  private el: HTMLElement | null = null;

  constructor(private readonly doc: Document) {}

  // The pointer came to rest on `node`: its tip shows after the delay.
  schedule(node: HTMLElement, text: () => string): void {
    this.hide();
    if (this.held) return;
    this.owner = node;
    const win = this.doc.defaultView;
    if (!win) return;
    this.timer = win.setTimeout(() => {
      this.timer = null;
      this.show(node, text());
    }, TIP_DELAY_MS);
  }

  // Hides the tip (of `node` only, when given) and forgets its pending show.
  hide(node?: HTMLElement): void {
    if (node && node !== this.owner) return;
    if (this.timer !== null) this.doc.defaultView?.clearTimeout(this.timer);
    this.timer = null;
    this.owner = null;
    if (this.el) this.el.hidden = true;
  }

  hold(on: boolean): void {
    this.held = on;
    if (on) this.hide();
  }

  // The owner's text changed while its tip shows.
  refresh(node: HTMLElement, text: string): void {
    if (node !== this.owner || !this.el || this.el.hidden) return;
    if (text === '') this.hide();
    else this.show(node, text);
  }

  get shown(): HTMLElement | null {
    return this.el && !this.el.hidden ? this.el : null;
  }

  private show(node: HTMLElement, text: string): void {
    const win = this.doc.defaultView;
    if (this.held || !win || text === '' || !node.isConnected) return;
    this.owner = node;
    let el = this.el;
    if (!el || !el.isConnected) {
      el = this.doc.createElement('div');
      el.className = 'page-tip';
      el.setAttribute('role', 'tooltip');
      // Its owner carries the same words as its name or description.
      el.setAttribute('aria-hidden', 'true');
      this.doc.body.append(el);
      this.el = el;
    }
    el.textContent = text;
    el.hidden = false;
    const at = node.getBoundingClientRect();
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const left = Math.max(EDGE, Math.min(at.left, win.innerWidth - EDGE - w));
    let top = at.bottom + GAP;
    if (top + h > win.innerHeight - EDGE) top = Math.max(EDGE, at.top - GAP - h);
    el.style.left = `${Math.round(left)}px`;
    el.style.top = `${Math.round(top)}px`;
  }
}

const pages = new WeakMap<Document, Tips>();

function tipsOf(doc: Document): Tips {
  let tips = pages.get(doc);
  if (!tips) pages.set(doc, (tips = new Tips(doc)));
  return tips;
}

// The Svelte action: `use:tip={text}`; an empty or absent text shows nothing.
export function tip(node: HTMLElement, text: string | null | undefined) {
  let current = text ?? '';
  const tips = tipsOf(node.ownerDocument);
  const enter = (e: PointerEvent) => {
    if (e.pointerType !== 'touch' && current !== '') tips.schedule(node, () => current);
  };
  const leave = () => tips.hide(node);
  const events = ['pointerleave', 'pointerdown', 'keydown', 'blur'] as const;
  node.addEventListener('pointerenter', enter);
  for (const e of events) node.addEventListener(e, leave);
  return {
    update(next: string | null | undefined) {
      current = next ?? '';
      tips.refresh(node, current);
    },
    destroy() {
      node.removeEventListener('pointerenter', enter);
      for (const e of events) node.removeEventListener(e, leave);
      tips.hide(node);
    },
  };
}

// Holds every tip back while `on` (and hides the one that shows).
export function holdTips(on: boolean, doc: Document = document): void {
  tipsOf(doc).hold(on);
}

// The tip now shown, if any.
export function shownTip(doc: Document = document): HTMLElement | null {
  return tipsOf(doc).shown;
}
