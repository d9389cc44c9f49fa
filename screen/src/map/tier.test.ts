import { describe, expect, it } from 'vitest';
import { detectTier, type ProbeCanvas, type ProbeGl } from './tier';

const RENDERER = 0x1f01;
const UNMASKED = 0x9246;

interface Probe {
  twoD?: boolean;
  gl?: boolean;
  unmasked?: string | null;
  plain?: string;
  throws?: boolean;
}

function probe(p: Probe): { make: () => ProbeCanvas; lost: () => number; contexts: string[] } {
  let lost = 0;
  const contexts: string[] = [];
  const gl: ProbeGl = {
    RENDERER,
    getExtension(name: string) {
      if (name === 'WEBGL_debug_renderer_info') return p.unmasked == null ? null : { UNMASKED_RENDERER_WEBGL: UNMASKED };
      if (name === 'WEBGL_lose_context') return { loseContext: () => (lost += 1) };
      return null;
    },
    getParameter(which: number) {
      if (p.throws) throw new Error('context lost');
      if (which === UNMASKED) return p.unmasked;
      if (which === RENDERER) return p.plain ?? 'WebKit WebGL';
      return null;
    },
  };
  const canvas = {
    getContext(kind: string) {
      contexts.push(kind);
      if (kind === '2d') return p.twoD === false ? null : {};
      return p.gl === false ? null : gl;
    },
  } as ProbeCanvas;
  return { make: () => canvas, lost: () => lost, contexts };
}

describe('detectTier', () => {
  it.each<[string, Probe, string, string]>([
    ['no 2D canvas', { twoD: false }, 'none', 'no canvas'],
    ['no WebGL', { gl: false }, 'soft', 'no WebGL'],
    ['SwiftShader', { unmasked: 'ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)' }, 'soft', ''],
    ['llvmpipe', { unmasked: 'llvmpipe (LLVM 15.0.6, 256 bits)' }, 'soft', ''],
    ['software rasterizer', { unmasked: 'Microsoft Basic Render Driver Software Rasterizer' }, 'soft', ''],
    ['softpipe in capitals', { unmasked: 'SOFTPIPE' }, 'soft', ''],
    ['a weak hardware renderer', { unmasked: 'Intel(R) HD Graphics 2000' }, 'gpu', ''],
    ['no debug extension: the plain name', { unmasked: null, plain: 'Mali-G52' }, 'gpu', 'Mali-G52'],
    ['a throwing probe', { unmasked: 'NVIDIA', throws: true }, 'soft', 'WebGL failed'],
  ])('%s', (_name, p, tier, renderer) => {
    const choice = detectTier(probe(p).make);
    expect(choice.tier).toBe(tier);
    expect(choice.renderer).toBe(renderer || p.unmasked);
  });

  it('releases the probe context once it has the name', () => {
    const p = probe({ unmasked: 'AMD Radeon RX 580' });
    expect(detectTier(p.make).tier).toBe('gpu');
    expect(p.lost()).toBe(1);
  });

  it('takes a throwing canvas as a failed WebGL', () => {
    const make = () => {
      throw new Error('no document');
    };
    expect(detectTier(make)).toEqual({ tier: 'soft', renderer: 'WebGL failed' });
  });
});

describe('detectTier with the launcher\'s word on its renderer', () => {
  const LLVMPIPE = { renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)', software: true };

  it('takes the 2D path on a software renderer that WebGL would call a GPU, without a WebGL context', () => {
    // The web view's WebGL names a masked renderer, which alone reads as a GPU.
    const p = probe({ unmasked: null, plain: 'WebKit WebGL' });
    expect(detectTier(p.make).tier).toBe('gpu');
    const fresh = probe({ unmasked: null, plain: 'WebKit WebGL' });
    expect(detectTier(fresh.make, LLVMPIPE)).toEqual({ tier: 'soft', renderer: LLVMPIPE.renderer });
    expect(fresh.contexts).toEqual(['2d']);
  });

  it.each<[string, Probe, { renderer: string; software: boolean } | null, string]>([
    ['a hardware renderer leaves the choice to the probe', { unmasked: 'AMD Radeon RX 580' }, { renderer: 'AMD Radeon RX 580', software: false }, 'gpu'],
    ['a hardware word does not hide a software probe', { unmasked: 'llvmpipe' }, { renderer: 'Mesa Intel(R) UHD', software: false }, 'soft'],
    ['no 2D canvas still gives the still tier', { twoD: false }, LLVMPIPE, 'none'],
    ['no word at all', { unmasked: 'Mali-G52' }, null, 'gpu'],
  ])('%s', (_name, p, shell, tier) => {
    expect(detectTier(probe(p).make, shell).tier).toBe(tier);
  });
});
