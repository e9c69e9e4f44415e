// The picture on the page: one WebGL pass from the 320 x 200 picture to the
// canvas's device pixels, sharp (each picture pixel a block, blended over at
// most one device pixel at its edges), or where WebGL is missing a 320 x 200
// 2D canvas scaled by CSS with `pixelated`.
"use strict";

// The picture in a box of w x h device pixels, centred: the largest 4:3 (or,
// square, 16:10) rectangle; or with whole multiples (integer): 5 x 6 blocks
// where they fit, else whole rows with the width fitted to 4:3. The window
// lays its picture out the same way.
function fitPicture(w, h, integer, square) {
  const r = {x: 0, y: 0, w: 0, h: 0};
  if (w <= 0 || h <= 0) return r;
  const aw = square ? 16 : 4, ah = square ? 10 : 3;
  if (integer && square) {
    const k = Math.max(1, Math.min(Math.floor(w / 320), Math.floor(h / 200)));
    r.w = 320 * k;
    r.h = 200 * k;
  } else if (integer) {
    const k = Math.min(Math.floor(w / 1600), Math.floor(h / 1200));
    if (k >= 1) {
      r.w = 1600 * k;
      r.h = 1200 * k;
    } else {
      let sy = Math.max(1, Math.floor(h / 200));
      while (sy > 1 && Math.floor(200 * sy * 4 / 3) > w) --sy;
      r.h = 200 * sy;
      r.w = Math.min(w, Math.floor(r.h * 4 / 3));
    }
  } else if (w * ah <= h * aw) {
    r.w = w;
    r.h = Math.floor(w * ah / aw);
  } else {
    r.h = h;
    r.w = Math.floor(h * aw / ah);
  }
  r.x = Math.floor((w - r.w) / 2);
  r.y = Math.floor((h - r.h) / 2);
  return r;
}

const VERTEX = `
attribute vec2 corner;
varying vec2 uv;
void main() {
  uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
  gl_Position = vec4(corner, 0.0, 1.0);
}`;

// Sharp bilinear: the texel's own colour across its block, and a blend with
// the next only within half a device pixel of the edge between them. With
// the CRT look, the window's scanlines, grille and bloom on top
// (pc/display/crt_look.cpp: the same constants and the same geometry).
const FRAGMENT = `
precision highp float;
uniform sampler2D picture;
uniform vec2 blocks;  // device pixels a picture pixel, across and down
uniform vec2 canvas;  // the canvas in device pixels
uniform float crt;
varying vec2 uv;
void main() {
  vec2 size = vec2(320.0, 200.0);
  vec2 t = uv * size - 0.5;
  vec2 i = floor(t);
  vec2 f = clamp((t - i - 0.5) * blocks + 0.5, 0.0, 1.0);
  vec3 c = texture2D(picture, (i + f + 0.5) / size).rgb;
  float k = canvas.y / 200.0;
  if (crt > 0.5 && k >= 2.0) {
    // The gaps (a third of a row, centred where rows meet) by area.
    float y = floor(canvas.y - gl_FragCoord.y);
    float inGap = 0.0;
    for (int n = 0; n < 4; ++n) {
      float gapStart = (floor(y / k) + float(n)) * k - k / 6.0;
      inGap += max(0.0, min(y + 1.0, gapStart + k / 3.0) - max(y, gapStart));
    }
    inGap = min(inGap, 1.0);
    float beam = 1.18 * (1.0 - 0.55 * inGap), bloom = 1.18 * 0.55 * 0.6 * inGap;
    vec3 mask = vec3(1.0);
    if (canvas.x >= 960.0) {
      // The grille comes in by degrees, and takes no light on the whole.
      float dim = 1.0 - 0.2 * min(1.0, (canvas.x - 960.0) / 480.0);
      float phase = mod(floor(gl_FragCoord.x), 3.0);
      mask = (phase < 0.5 ? vec3(1.0, dim, dim) : phase < 1.5 ? vec3(dim, 1.0, dim) : vec3(dim, dim, 1.0)) *
             (3.0 / (1.0 + 2.0 * dim));
    }
    c = min(vec3(1.0), c * beam * mask + c * c * bloom * mask);
  }
  gl_FragColor = vec4(c, 1.0);
}`;

class GlScreen {
  // `software`: take WebGL even where the browser draws it on the CPU.
  constructor(canvas, software) {
    const gl = canvas.getContext("webgl", {alpha: false, antialias: false, depth: false, stencil: false,
                                           preserveDrawingBuffer: false, powerPreference: "low-power",
                                           failIfMajorPerformanceCaveat: !software});
    if (!gl) throw new Error("no WebGL");
    if (!software) {
      // Chromium's own CPU fallback passes for a GPU: its name tells.
      const info = gl.getExtension("WEBGL_debug_renderer_info");
      const name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
      if (/swiftshader|llvmpipe|softpipe|software/i.test(name)) {
        const lose = gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();
        throw new Error(`WebGL on the CPU (${name})`);
      }
    }
    this.canvas = canvas;
    this.gl = gl;
    const shader = (type, text) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
      return s;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, "corner");
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    this.blocks = gl.getUniformLocation(program, "blocks");
    this.canvasSize = gl.getUniformLocation(program, "canvas");
    this.crtLook = gl.getUniformLocation(program, "crt");
    this.crt = false;
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 320, 200, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    this.kind = "webgl";
  }

  // The canvas's own size in device pixels, w x h.
  size(w, h) {
    if (this.canvas.width !== w || this.canvas.height !== h) {
      this.canvas.width = w;
      this.canvas.height = h;
    }
  }

  draw(rgba) {
    const gl = this.gl;
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    gl.uniform2f(this.blocks, this.canvas.width / 320, this.canvas.height / 200);
    gl.uniform2f(this.canvasSize, this.canvas.width, this.canvas.height);
    gl.uniform1f(this.crtLook, this.crt ? 1 : 0);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 320, 200, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
}

class FlatScreen {
  constructor(canvas) {
    this.canvas = canvas;
    canvas.width = 320;
    canvas.height = 200;
    canvas.classList.add("pixelated");
    this.context = canvas.getContext("2d");
    this.kind = "2d";
    this.crt = false;  // the CRT look is WebGL's only
  }

  size() {}

  draw(rgba) {
    this.context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), 320, 200), 0, 0);
  }
}

// The picture's canvas, whichever draws it. WebGL where a GPU draws it;
// where WebGL would run on the CPU (SwiftShader, llvmpipe), the 2D canvas
// costs a fraction of it. `webgl`: "off" never, "on" even on the CPU, else
// where a GPU draws it. A WebGL context the browser takes back (the GPU
// reset, too many contexts) is drawn by a 2D canvas in its place until it
// is given back; onSwap(canvas, why) is told of each change of canvas (and
// whether the one it replaced had the keys).
class Screen {
  constructor(canvas, webgl) {
    this.onSwap = null;
    this.last = null;
    this.crtWanted = false;
    this.impl = null;
    if (webgl !== "off") {
      try {
        this.impl = new GlScreen(canvas, webgl === "on");
        this.watch(canvas);
      } catch (e) {
        // A canvas that holds a WebGL context takes no 2D one: a fresh canvas.
        if (canvas.getContext("webgl")) canvas = this.fresh(canvas);
      }
    }
    if (!this.impl) this.impl = new FlatScreen(canvas);
  }

  get canvas() { return this.impl.canvas; }
  get kind() { return this.impl.kind; }
  get crt() { return this.impl.crt; }
  set crt(on) {
    this.crtWanted = on;
    if (this.impl.kind === "webgl") this.impl.crt = on;
  }

  // A blank canvas with the same attributes, in the old one's place.
  fresh(canvas) {
    const f = canvas.cloneNode(false);
    canvas.replaceWith(f);
    return f;
  }

  watch(canvas) {
    canvas.addEventListener("webglcontextlost", (e) => {
      e.preventDefault();  // asks for it back
      const focused = document.activeElement === canvas;
      const flat = new FlatScreen(this.fresh(canvas));
      this.gl = canvas;
      this.impl = flat;
      this.redraw("lost", focused);
    });
    canvas.addEventListener("webglcontextrestored", () => {
      const flat = this.impl.canvas, focused = document.activeElement === flat;
      canvas.className = flat.className.replace(/\bpixelated\b/, "").trim();
      canvas.style.cssText = flat.style.cssText;
      flat.replaceWith(canvas);
      this.impl = new GlScreen(canvas, true);
      this.impl.crt = this.crtWanted;
      this.redraw("restored", focused);
    });
  }

  redraw(why, focused) {
    if (this.onSwap) this.onSwap(this.impl.canvas, why, focused);
    if (this.w) this.impl.size(this.w, this.h);
    if (this.last) this.impl.draw(this.last);
  }

  size(w, h) {
    this.w = w;
    this.h = h;
    this.impl.size(w, h);
  }

  draw(rgba) {
    this.last = rgba;
    this.impl.draw(rgba);
  }
}

function makeScreen(canvas, webgl) { return new Screen(canvas, webgl); }
