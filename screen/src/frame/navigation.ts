// Going between screens, the focus that travels with it, the inner back-step and Escape.

import { tick } from 'svelte';
import type { Screen } from './query';

export interface NavigationTarget {
  screen: Screen;
}

export interface NavigationHooks {
  // Ends the home entry if it still plays (the home view fills this in).
  skipEntry?: () => void;
  // Resolves once the document shows the new screen.
  settled?: () => Promise<void>;
  // The document to move the focus in.
  document?: Document;
}

// Elements whose own keys Escape belongs to: a field, a list box or anything in a form.
const OWN_ESCAPE = 'input, textarea, select, [role="listbox"], form';

export function escapeLeaves(event: KeyboardEvent, screen: Screen): boolean {
  if (event.key !== 'Escape' || screen === 'home' || event.defaultPrevented) return false;
  const target = event.target;
  if (target instanceof Element && target.closest(OWN_ESCAPE)) return false;
  return true;
}

export class Navigation {
  private backStep: (() => boolean) | null = null;
  private homeFocus: Element | null = null;
  // A request for the settings screen to open at its support section, taken once.
  private supportAsked = false;
  private supportListener: (() => void) | null = null;

  constructor(
    private readonly target: NavigationTarget,
    private readonly hooks: NavigationHooks = {},
  ) {}

  // A screen registers the function that undoes its inner step and answers whether it did.
  // The returned function unregisters it (when it is still the one registered).
  setBackStep(step: () => boolean): () => void {
    this.backStep = step;
    return () => {
      if (this.backStep === step) this.backStep = null;
    };
  }

  async go(to: Screen): Promise<void> {
    const from = this.target.screen;
    if (to === from) return;
    this.hooks.skipEntry?.();
    const doc = this.doc();
    if (from === 'home') this.homeFocus = doc?.activeElement ?? null;
    this.backStep = null;
    this.target.screen = to;
    await (this.hooks.settled ?? tick)();
    if (this.target.screen !== to || !doc) return;
    if (to === 'home') {
      const back = this.homeFocus;
      this.homeFocus = null;
      const el = back && back !== doc.body && doc.contains(back) ? back : doc.getElementById('nav-home');
      if (el instanceof HTMLElement) el.focus();
    } else {
      const title =
        doc.querySelector(`[data-screen="${to}"] #screen-title, [data-screen="${to}"] .screen-title`) ??
        doc.querySelector('#screen-title, .screen-title');
      if (title instanceof HTMLElement) {
        if (!title.hasAttribute('tabindex')) title.setAttribute('tabindex', '-1');
        title.focus();
      }
    }
  }

  // The help button's road: settings opens at its support section.
  openSupport(): Promise<void> {
    this.supportAsked = true;
    this.supportListener?.();
    return this.go('settings');
  }

  // The settings screen takes the support request once: when it opens, or at once while open.
  takeSupportRequest(): boolean {
    const asked = this.supportAsked;
    this.supportAsked = false;
    return asked;
  }

  onSupportRequest(listener: (() => void) | null): void {
    this.supportListener = listener;
  }

  // Escape: the inner back-step first; home only when there is none or it did nothing.
  handleKey(event: KeyboardEvent): void {
    if (!escapeLeaves(event, this.target.screen)) return;
    event.preventDefault();
    const step = this.backStep;
    if (step && step()) return;
    void this.go('home');
  }

  private doc(): Document | null {
    return this.hooks.document ?? (typeof document === 'undefined' ? null : document);
  }
}
