// The base map on the GPU: one full-view triangle, the relief as a luminance texture, and a shader
// that reveals, tones, rings, grains and grades the map in a single pass.

import type { Rgb, Stop } from './look';

const VERTEX = `
attribute vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
`;

const FRAGMENT = `
precision highp float;
uniform sampler2D uTex;
uniform vec2 uRes;
uniform float uK;
uniform vec2 uCam;
uniform vec2 uView;
uniform vec3 uR0, uR1, uR2, uR3;
uniform vec3 uL0, uL1, uL2;
uniform vec3 uVoid;
uniform float uAlpha;
uniform float uWakeY;
uniform float uRip;
uniform float uGrain;
uniform float uFrame;
uniform vec2 uK0;
uniform vec2 uG0;
uniform vec3 uLookAmp;
uniform vec3 uLookOff;
uniform float uLookExp;

vec3 mapRamp(float v) {
  if (v < 0.45) return mix(uR0, uR1, v / 0.45);
  if (v < 0.8) return mix(uR1, uR2, (v - 0.45) / 0.35);
  return mix(uR2, uR3, (v - 0.8) / 0.2);
}

vec3 litRamp(float v) {
  if (v < 0.5) return mix(uL0, uL1, v / 0.5);
  return mix(uL1, uL2, (v - 0.5) / 0.5);
}

float hash(vec2 q) {
  q = fract(q * vec2(0.1031, 0.1030));
  q += dot(q, q.yx + 33.33);
  return fract((q.x + q.y) * q.x);
}

void main() {
  vec2 px = vec2(gl_FragCoord.x, uRes.y - gl_FragCoord.y);
  vec2 p = px * uView.x / uRes.x;
  vec3 c = uVoid;
  if (p.y <= uWakeY) {
    vec2 m = uCam + (p - vec2(800.0, 450.0));
    if (m.x >= 0.0 && m.y >= 0.0 && m.x < 2200.0 && m.y < 1260.0) {
      float v = texture2D(uTex, m / vec2(2200.0, 1260.0)).r;
      c = mix(uVoid, mapRamp(v), uAlpha);
      if (uRip >= 0.0) {
        vec2 cell = floor((m - uG0) / 250.0);
        float d = max(abs(cell.x - uK0.x), abs(cell.y - uK0.y));
        float hit = max(0.0, 1.0 - abs(6.0 * uRip - d) / 1.2) * (1.0 - clamp((uRip - 1.2) / 0.8, 0.0, 1.0));
        c = mix(c, litRamp(v), 0.32 * hit);
      }
    }
    if (uGrain > 0.0) {
      float n = hash(floor(px) + 17.31 * uFrame);
      c = mix(c, vec3(n), uGrain);
    }
  }
  c = clamp(uLookAmp * pow(max(c, vec3(0.0)), vec3(uLookExp)) + uLookOff, 0.0, 1.0);
  gl_FragColor = vec4(c, 1.0);
}
`;

export interface GpuLook {
  amp: Rgb;
  off: Rgb;
  exp: number;
}

export interface GpuColours {
  mapRamp: readonly Stop[];
  litRamp: readonly Stop[];
  void: Rgb;
  look: GpuLook;
}

// What one frame of the base layer needs, in design units.
export interface GpuFrame {
  // Canvas size in pixels.
  width: number;
  height: number;
  k: number;
  cam: { cx: number; cy: number };
  wakeY: number;
  alpha: number;
  // Ring age in seconds, or null for no ring.
  ring: number | null;
  grain: number;
  frame: number;
  targetCell: { col: number; row: number };
}

export const CONTEXT_OPTIONS: WebGLContextAttributes = {
  alpha: false,
  depth: false,
  stencil: false,
  antialias: false,
  preserveDrawingBuffer: false,
  powerPreference: 'low-power',
};

const UNIFORMS = [
  'uTex', 'uRes', 'uK', 'uCam', 'uView', 'uR0', 'uR1', 'uR2', 'uR3', 'uL0', 'uL1', 'uL2', 'uVoid',
  'uAlpha', 'uWakeY', 'uRip', 'uGrain', 'uFrame', 'uK0', 'uG0', 'uLookAmp', 'uLookOff', 'uLookExp',
] as const;
type UniformName = (typeof UNIFORMS)[number];

function unit(rgb: Rgb): [number, number, number] {
  return [rgb[0] / 255, rgb[1] / 255, rgb[2] / 255];
}

function compile(gl: WebGLRenderingContext, kind: number, source: string): WebGLShader {
  const shader = gl.createShader(kind);
  if (!shader) throw new Error('no shader');
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    throw new Error(`shader: ${gl.getShaderInfoLog(shader) ?? 'no log'}`);
  }
  return shader;
}

export class GpuLayer {
  private readonly gl: WebGLRenderingContext;
  private readonly u = {} as Record<UniformName, WebGLUniformLocation | null>;

  // Throws when the context, the program or the texture cannot be made.
  constructor(
    readonly canvas: HTMLCanvasElement,
    picture: TexImageSource,
    colours: GpuColours,
  ) {
    const gl = canvas.getContext('webgl', CONTEXT_OPTIONS);
    if (!gl) throw new Error('no WebGL context');
    this.gl = gl;
    const program = gl.createProgram();
    if (!program) throw new Error('no program');
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      throw new Error(`program: ${gl.getProgramInfoLog(program) ?? 'no log'}`);
    }
    gl.useProgram(program);
    for (const name of UNIFORMS) this.u[name] = gl.getUniformLocation(program, name);

    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    const at = gl.getAttribLocation(program, 'aPos');
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);

    const texture = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    // The relief is grey: its red channel becomes the one luminance channel.
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, gl.LUMINANCE, gl.UNSIGNED_BYTE, picture);
    const error = gl.getError();
    if (error !== gl.NO_ERROR) throw new Error(`texture: error ${error}`);

    gl.uniform1i(this.u.uTex, 0);
    const ramp = (names: UniformName[], stops: readonly Stop[]) =>
      names.forEach((n, i) => gl.uniform3fv(this.u[n], unit(stops[i]?.rgb ?? [0, 0, 0])));
    ramp(['uR0', 'uR1', 'uR2', 'uR3'], colours.mapRamp);
    ramp(['uL0', 'uL1', 'uL2'], colours.litRamp);
    gl.uniform3fv(this.u.uVoid, unit(colours.void));
    gl.uniform3fv(this.u.uLookAmp, [...colours.look.amp]);
    gl.uniform3fv(this.u.uLookOff, [...colours.look.off]);
    gl.uniform1f(this.u.uLookExp, colours.look.exp);
    gl.uniform2f(this.u.uG0, 150, 40);
  }

  get lost(): boolean {
    return this.gl.isContextLost();
  }

  draw(f: GpuFrame): void {
    const { gl, u } = this;
    if (gl.isContextLost()) return;
    if (this.canvas.width !== f.width || this.canvas.height !== f.height) {
      this.canvas.width = f.width;
      this.canvas.height = f.height;
    }
    gl.viewport(0, 0, f.width, f.height);
    gl.uniform2f(u.uRes, f.width, f.height);
    gl.uniform2f(u.uView, 1600, (f.height * 1600) / Math.max(1, f.width));
    gl.uniform1f(u.uK, f.k);
    gl.uniform2f(u.uCam, f.cam.cx, f.cam.cy);
    gl.uniform1f(u.uAlpha, f.alpha);
    gl.uniform1f(u.uWakeY, f.wakeY);
    gl.uniform1f(u.uRip, f.ring ?? -1);
    gl.uniform1f(u.uGrain, f.grain);
    gl.uniform1f(u.uFrame, f.frame);
    gl.uniform2f(u.uK0, f.targetCell.col, f.targetCell.row);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }
}
