// Which renderer draws the map: the GPU, a 2D canvas, or the still pictures. Decided once at start;
// a software WebGL renderer is slower than the 2D path, so it counts as no GPU at all. The web view
// hides the renderer's name from WebGL, so the launcher's own word on it comes first.

import type { Tier } from '../frame/screen_state.svelte';

export interface TierChoice {
  tier: Tier;
  // The renderer's name, or why there is none.
  renderer: string;
}

// The parts of a WebGL context the probe reads.
export interface ProbeGl {
  readonly RENDERER: number;
  getExtension(name: string): unknown;
  getParameter(name: number): unknown;
}

export interface ProbeCanvas {
  getContext(kind: '2d'): unknown;
  getContext(kind: 'webgl'): ProbeGl | null;
}

const SOFTWARE = /swiftshader|llvmpipe|software|softpipe/i;

export function tierOfRenderer(name: string): Tier {
  return SOFTWARE.test(name) ? 'soft' : 'gpu';
}

export function detectTier(
  makeCanvas: () => ProbeCanvas = () => document.createElement('canvas') as unknown as ProbeCanvas,
  // What the launcher says of its renderer, when it says anything.
  shell: { renderer: string; software: boolean } | null = null,
): TierChoice {
  try {
    if (!makeCanvas().getContext('2d')) return { tier: 'none', renderer: 'no canvas' };
    // No WebGL context is made at all: on a software renderer it would cost for nothing.
    if (shell?.software) return { tier: 'soft', renderer: shell.renderer };
    const gl = makeCanvas().getContext('webgl');
    if (!gl) return { tier: 'soft', renderer: 'no WebGL' };
    const info = gl.getExtension('WEBGL_debug_renderer_info') as { UNMASKED_RENDERER_WEBGL: number } | null;
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) ?? '');
    // The probe's context would otherwise count against the browser's few live contexts.
    (gl.getExtension('WEBGL_lose_context') as { loseContext(): void } | null)?.loseContext();
    return { tier: tierOfRenderer(name), renderer: name };
  } catch {
    return { tier: 'soft', renderer: 'WebGL failed' };
  }
}
