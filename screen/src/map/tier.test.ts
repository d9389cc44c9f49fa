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

function probe(p: Probe): { make: () => ProbeCanvas; lost: () => number } {
  let lost = 0;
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
      if (kind === '2d') return p.twoD === false ? null : {};
      return p.gl === false ? null : gl;
    },
  } as ProbeCanvas;
  return { make: () => canvas, lost: () => lost };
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
