// The page's side of the browser host: the canvas, the keys, the pointer,
// full screen, screenshots and the program's end. The program calls show(),
// nextKey(), takePointer(), takeShotWanted(), shot(), keep() and text()
// (pc/display/browser.cpp).
"use strict";

// USB HID usages by the page's key codes: the table every host's keys go through.
const USAGES = (() => {
  const u = {};
  for (let i = 0; i < 26; ++i) u["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) u["Digit" + i] = 29 + i;
  u.Digit0 = 39;
  Object.assign(u, {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
    CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98,
    NumpadDecimal: 99, IntlBackslash: 100,
  });
  for (let i = 1; i <= 12; ++i) u["F" + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) u["Numpad" + i] = 88 + i;
  return u;
})();

// The page's address as the program's settings: ?clock=virtual&time=1000000 is
// --clock=virtual --time=1000000.
function argumentsFromAddress() {
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) args.push(value === "" ? "--" + name : `--${name}=${value}`);
  return args;
}

const CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  let c = 0xffffffff;
  for (let i = 4; i < 8 + data.length; ++i) c = CRC[(c ^ out[i]) & 255] ^ (c >>> 8);
  view.setUint32(8 + data.length, (c ^ 0xffffffff) >>> 0);
  return out;
}

// The picture as an indexed PNG, 320 x 200 with its palette, compressed by the
// browser's own zlib stream.
async function indexedPng(index, rgb) {
  const rows = new Uint8Array(200 * 321);
  for (let y = 0; y < 200; ++y) rows.set(index.subarray(y * 320, y * 320 + 320), y * 321 + 1);
  const zlib = new Uint8Array(await new Response(new Blob([rows]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, 320);
  view.setUint32(4, 200);
  header.set([8, 3, 0, 0, 0], 8);
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("PLTE", rgb),
                 chunk("IDAT", zlib), chunk("IEND", new Uint8Array(0))];
  return new Blob(parts, {type: "image/png"});
}

class Tredici {
  constructor(program, picture) {
    this.program = program;
    this.pictureName = picture;  // the file the program reads
    this.ownKey = `tredici-picture-${program}`;
    this.screen = document.getElementById("screen");
    this.stage = document.getElementById("stage");
    this.statusLine = document.getElementById("status");
    this.log = document.getElementById("log");
    this.picture = document.createElement("canvas");  // the 320 x 200 picture itself
    this.picture.width = 320;
    this.picture.height = 200;
    this.pictureContext = this.picture.getContext("2d");
    this.keys = [];
    this.pointer = {dx: 0, dy: 0, buttons: -1, restX: 0, restY: 0};
    this.frames = 0;
    this.firstFrame = null;
    this.index = new Uint8Array(64000);
    this.rgb = new Uint8Array(768);
    this.status = null;
    this.shotWanted = false;
    this.painting = false;
    window.addEventListener("keydown", (e) => this.keydown(e));
    window.addEventListener("resize", () => this.draw());
    document.addEventListener("fullscreenchange", () => this.draw());
    this.screen.addEventListener("pointermove", (e) => this.move(e));
    this.screen.addEventListener("pointerdown", (e) => this.press(e));
    this.screen.addEventListener("pointerup", (e) => this.press(e));
    this.screen.addEventListener("contextmenu", (e) => e.preventDefault());
    document.getElementById("fullscreen").addEventListener("click", () => this.fullScreen());
    document.getElementById("screenshot").addEventListener("click", () => this.screenshot());
    // A picture of one's own, chosen or dropped: kept for this tab and read
    // by the program in place of the sample, from the start.
    document.getElementById("picture").addEventListener("change", (e) => this.usePicture(e.target.files[0]));
    document.getElementById("sample").addEventListener("click", () => {
      sessionStorage.removeItem(this.ownKey);
      location.reload();
    });
    this.stage.addEventListener("dragover", (e) => {
      e.preventDefault();
      this.stage.classList.add("dropping");
    });
    this.stage.addEventListener("dragleave", () => this.stage.classList.remove("dropping"));
    this.stage.addEventListener("drop", (e) => {
      e.preventDefault();
      this.stage.classList.remove("dropping");
      if (e.dataTransfer.files.length) this.usePicture(e.dataTransfer.files[0]);
    });
    this.draw();
  }

  async usePicture(file) {
    if (!file) return;
    // Measured before it is read: a file of hundreds of megabytes would take
    // the tab down. A photo from a phone is 3-12 MB; a PCX of 320 x 200 far less.
    const MAX_BYTES = 50 * 1024 * 1024;
    if (file.size > MAX_BYTES) {
      this.text(`${file.name} is too large to keep (${file.size} bytes; 50 MB at most)\n`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    try {
      sessionStorage.setItem(this.ownKey, JSON.stringify({name: file.name, data: btoa(text)}));
    } catch (e) {
      this.text(`${file.name} is too large to keep (${bytes.length} bytes)\n`);
      return;
    }
    location.reload();
  }

  // Before the program starts: the picture of one's own, if there is one.
  placePicture() {
    const own = sessionStorage.getItem(this.ownKey);
    if (!own) return;
    const {name, data} = JSON.parse(own);
    FS.writeFile("/" + this.pictureName, Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    this.text(`${this.program} reads ${name} as ${this.pictureName}\n`);
    document.getElementById("sample").hidden = false;
  }

  // The picture's colours, a view of the program's memory: painted, never kept.
  show(rgba) {
    const view = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    this.pictureContext.putImageData(new ImageData(view, 320, 200), 0, 0);
    this.frames++;
    if (this.firstFrame === null) this.firstFrame = performance.now();
    // Painted at the page's own pace, once however many pictures came.
    if (!this.painting) {
      this.painting = true;
      requestAnimationFrame(() => {
        this.painting = false;
        this.draw();
      });
    }
  }

  // Sharp at 4:3: each picture pixel a block of whole device pixels, then
  // one smooth step to the largest 4:3 box the page has, letterboxed.
  draw() {
    const ratio = window.devicePixelRatio || 1;
    const w = this.stage.clientWidth, h = this.stage.clientHeight;
    let bw = w, bh = Math.round(w * 3 / 4);
    if (bh > h) { bh = h; bw = Math.round(h * 4 / 3); }
    const kx = Math.max(1, Math.floor(bw * ratio / 320)), ky = Math.max(1, Math.floor(bh * ratio / 200));
    if (this.screen.width !== 320 * kx || this.screen.height !== 200 * ky) {
      this.screen.width = 320 * kx;
      this.screen.height = 200 * ky;
    }
    this.screen.style.width = bw + "px";
    this.screen.style.height = bh + "px";
    const c = this.screen.getContext("2d");
    c.imageSmoothingEnabled = false;
    c.drawImage(this.picture, 0, 0, this.screen.width, this.screen.height);
  }

  keydown(e) {
    if (this.status !== null || e.metaKey) return;
    if (e.code === "F11" || (e.code === "Enter" && e.altKey)) {
      e.preventDefault();
      this.fullScreen();
      return;
    }
    if (e.code === "F12") {
      e.preventDefault();
      this.screenshot();
      return;
    }
    const usage = USAGES[e.code];
    if (usage === undefined) return;
    // The PC gets the key; with Ctrl the browser's own shortcut works too
    // (reload, new tab), otherwise the page keeps it (F5, Backspace, Tab).
    if (!e.ctrlKey) e.preventDefault();
    this.keys.push(usage | (e.shiftKey ? 1 << 9 : 0) | (e.ctrlKey ? 1 << 10 : 0));
  }

  nextKey() { return this.keys.length ? this.keys.shift() : -1; }

  // The pointer's motion in mickeys: two a picture pixel, as in the window.
  move(e) {
    const r = this.screen.getBoundingClientRect();
    this.pointer.restX += e.movementX * 320 / r.width * 2;
    this.pointer.restY += e.movementY * 200 / r.height * 2;
    const mx = Math.trunc(this.pointer.restX), my = Math.trunc(this.pointer.restY);
    this.pointer.restX -= mx;
    this.pointer.restY -= my;
    this.pointer.dx += mx;
    this.pointer.dy += my;
  }

  press(e) { this.pointer.buttons = e.buttons & 7; }

  takePointer() {
    const p = {dx: this.pointer.dx, dy: this.pointer.dy, buttons: this.pointer.buttons};
    this.pointer.dx = this.pointer.dy = 0;
    this.pointer.buttons = -1;
    return p;
  }

  text(s) {
    this.log.textContent += s;
  }

  fullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else this.stage.requestFullscreen();
  }

  // The indexed picture is asked for only when a screenshot is: the program
  // answers at its next turn with shot(), or has left it with keep() at its end.
  screenshot() {
    if (!this.frames) return;
    if (this.status !== null) this.saveShot();
    else this.shotWanted = true;
  }

  takeShotWanted() {
    const wanted = this.shotWanted;
    this.shotWanted = false;
    return wanted;
  }

  keep(index, rgb) {
    this.index.set(index);
    this.rgb.set(rgb);
  }

  shot(index, rgb) {
    this.keep(index, rgb);
    this.saveShot();
  }

  async saveShot() {
    const blob = await indexedPng(this.index, this.rgb);
    const a = document.createElement("a");
    const t = new Date();
    const p = (n) => String(n).padStart(2, "0");
    a.download = `${this.program}-${t.getFullYear()}${p(t.getMonth() + 1)}${p(t.getDate())}-${p(t.getHours())}${p(t.getMinutes())}${p(t.getSeconds())}.png`;
    a.href = URL.createObjectURL(blob);
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  ended(status) {
    this.status = status;
    this.statusLine.textContent = `${this.program} ended with status ${status}. `;
    const again = document.createElement("button");
    again.id = "again";
    again.textContent = "Start again";
    again.addEventListener("click", () => location.reload());
    this.statusLine.appendChild(again);
  }
}

// The settings for the emscripten module of `program`, which reads `picture`.
function tredici(program, picture) {
  const t = new Tredici(program, picture);
  window.tredici = t;
  return {
    arguments: argumentsFromAddress(),
    tredici: t,
    print: (s) => t.text(s + "\n"),
    printErr: (s) => t.text(s + "\n"),
    onExit: (status) => t.ended(status),
    onRuntimeInitialized: () => t.placePicture(),
  };
}
