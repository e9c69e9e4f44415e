// The page's side of the browser host: the picture, the keys, the pointer,
// Pause, full screen, screenshots, a picture of one's own and the program's
// end, and the program loaded only where it can run. The program calls
// configure(), show(), nextKey(), takePointer(), paused(), wait(),
// takeShotWanted(), shot(), keep() and text() (pc/display/page/page.cpp),
// takeLogWanted() and logCame() (pc/replay/page_log.cpp).
// Page-only settings in the address: embed=1 (the picture alone, for another
// site's frame), touch-keys=on|off, webgl=on|off (the picture by WebGL even
// where it runs on the CPU, or never).
"use strict";

const PAGE_SETTINGS = ["embed", "touch-keys", "webgl"];

// The page's address as the program's settings: ?clock=virtual&time=1000000 is
// --clock=virtual --time=1000000.
function argumentsFromAddress() {
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search))
    if (!PAGE_SETTINGS.includes(name)) args.push(value === "" ? "--" + name : `--${name}=${value}`);
  return args;
}

const address = new URLSearchParams(location.search);

// A saved run: an input log's first bytes, and where a replay reads it.
const LOG_MAGIC = "tredici input log\n";
const REPLAY_PATH = "/replay.log";
const MAX_REPLAY_BYTES = 3 * 1024 * 1024;  // what the tab keeps: some three hours of play

// Waits that keep time: a message task first, then a timer from it, so that
// a wait is never a timer set from a timer (those are held to 4 ms at least).
const yieldChannel = new MessageChannel();
const yielded = [];
yieldChannel.port1.onmessage = () => yielded.shift()();
function afterMessage(f) {
  yielded.push(f);
  yieldChannel.port2.postMessage(0);
}

// The tab's storage, or null where the browser denies it (another site's
// frame with third-party storage blocked).
function tabStorage() {
  try {
    return window.sessionStorage;
  } catch (e) {
    return null;
  }
}

class Tredici {
  constructor(body) {
    this.program = body.dataset.program;
    this.pictureName = body.dataset.picture;  // the file the program reads
    this.files = body.dataset;
    this.ownKey = `tredici-picture-${this.program}`;
    this.replayKey = `tredici-replay-${this.program}`;
    // A saved run chosen before this start: replayed now, once.
    this.replay = null;
    const store = tabStorage(), kept = store && store.getItem(this.replayKey);
    if (kept) {
      store.removeItem(this.replayKey);
      this.replay = JSON.parse(kept);
    }
    this.runLog = null;  // the run's log, as the program left it at its end
    this.logWanted = false;
    this.embed = address.get("embed") === "1";
    // In another page's frame the keys stay where the visitor is typing
    // until the picture is clicked or tapped, or the page around asks.
    this.inFrame = window.parent !== window;
    this.focusHint = document.getElementById("focus-hint");
    this.touches = new Map();  // each finger on the picture: where it was last
    this.twoFingers = false;
    this.stage = document.getElementById("stage");
    this.statusLine = document.getElementById("status");
    this.log = document.getElementById("log");
    this.loading = document.getElementById("loading");
    this.progress = document.getElementById("progress");
    this.screenView = makeScreen(document.getElementById("screen"), address.get("webgl"));
    this.screen = this.screenView.canvas;
    this.rgba = new Uint8Array(256000);  // the last picture's colours
    this.keys = [];
    this.pointer = {dx: 0, dy: 0, buttons: -1, restX: 0, restY: 0, driver: false, visible: false};
    this.frames = 0;
    this.firstFrame = null;
    this.index = new Uint8Array(64000);
    this.rgb = new Uint8Array(768);
    this.status = null;
    this.shotWanted = false;
    this.painting = false;
    this.userPaused = false;
    this.options = {scale: 0, integer: false, square: false, pauseUnfocused: false, crt: false};
    if (this.embed) document.body.classList.add("embed");
    this.bindScreen(this.screen);
    this.screenView.onSwap = (canvas, why, focused) => {
      this.screen = canvas;
      this.bindScreen(canvas);
      if (focused) canvas.focus();
      this.text(why === "lost" ? "The browser took the graphics context back: the picture is drawn without WebGL for now.\n"
                               : "The graphics context is back: the picture is drawn by WebGL again.\n");
      this.draw();
    };
    window.addEventListener("message", (e) => {
      if (e.source === window.parent && e.data && e.data.tredici === "focus") this.screen.focus();
    });
    window.addEventListener("resize", () => this.draw());
    for (const [target, event] of [[document, "visibilitychange"], [window, "focus"], [window, "blur"]])
      target.addEventListener(event, () => this.sayRunning());
    // The stage changes size with the keys beside it, full screen and turns.
    // (At the next frame: drawing moves the stage by its shift, which would
    // be a size change inside the observer's own notice.)
    if (window.ResizeObserver) new ResizeObserver(() => requestAnimationFrame(() => this.draw())).observe(this.stage);
    document.addEventListener("fullscreenchange", () => this.draw());
    this.button("fullscreen", () => this.fullScreen());
    this.button("screenshot", () => this.screenshot());
    this.button("save-run", () => this.saveRun());
    this.button("pause", () => this.togglePause());
    this.button("touch-fullscreen", () => this.fullScreen());
    if (!document.fullscreenEnabled) document.getElementById("fullscreen").hidden = document.getElementById("touch-fullscreen").hidden = true;
    // A picture of one's own, chosen or dropped: kept for this tab and read
    // by the program in place of the sample, from the start.
    const chooser = document.getElementById("picture");
    this.button("choose", () => chooser.click());
    chooser.addEventListener("change", (e) => this.usePicture(e.target.files[0]));
    // Nowhere to keep one; a program that reads no picture takes a saved run only.
    if (!tabStorage()) document.getElementById("choose").hidden = true;
    if (!this.pictureName) {
      document.getElementById("choose").textContent = "A saved run…";
      document.getElementById("choose").title = "A run saved with Save the run, to replay; or drop one on the picture";
      chooser.accept = ".log";
    }
    if (this.replay) {
      document.getElementById("replay-badge").hidden = false;
      document.getElementById("replay-badge").textContent = `Replay of ${this.replay.name}`;
      document.getElementById("save-run").hidden = true;
    }
    this.button("sample", () => {
      tabStorage().removeItem(this.ownKey);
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
    this.touchKeys();
    this.draw();
  }

  button(id, f) { document.getElementById(id).addEventListener("click", f); }

  // The picture's canvas takes the keys and the pointer (again, for the one
  // that draws while a lost WebGL context is away).
  bindScreen(canvas) {
    if (canvas.trediciBound) return;
    canvas.trediciBound = true;
    canvas.addEventListener("keydown", (e) => this.keydown(e));
    canvas.addEventListener("focus", () => { this.focusHint.hidden = true; });
    canvas.addEventListener("blur", () => { this.focusHint.hidden = !this.inFrame || this.status !== null || !this.frames; });
    canvas.addEventListener("pointermove", (e) => this.move(e));
    canvas.addEventListener("pointerdown", (e) => this.press(e));
    canvas.addEventListener("pointerup", (e) => this.press(e));
    canvas.addEventListener("pointercancel", (e) => this.press(e));
    canvas.addEventListener("click", () => this.lockPointer());
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  }

  // The on-screen keys: shown on touch screens and on request; each press is
  // the key a keyboard would give, into the same queue.
  touchKeys() {
    const keys = document.getElementById("touch-keys");
    const wanted = address.get("touch-keys");
    keys.hidden = wanted === "off" || (wanted !== "on" && !matchMedia("(pointer: coarse)").matches);
    for (const b of keys.querySelectorAll("button[data-key]")) {
      b.addEventListener("click", () => {
        if (b.dataset.key === "Pause") this.togglePause();
        else this.give(keyForName(b.dataset.key));
      });
    }
    // Keyboard opens the phone's own keyboard: what it types goes to the
    // program as characters (a phone's keyboard says little in its key
    // events), the keys without a character as keys.
    const typing = document.getElementById("typing");
    this.button("keyboard", () => typing.focus());
    typing.addEventListener("input", () => {
      for (const c of typing.value) this.give(CHARACTER | c.codePointAt(0));
      typing.value = "";
    });
    typing.addEventListener("keydown", (e) => {
      const k = keyFor(e);
      if (!k || !k.key || k.key & CHARACTER) return;  // a character comes by input
      e.preventDefault();
      this.give(k.key);
    });
  }

  // A key for the program, unless it has ended or is paused.
  give(key) {
    if (this.status === null && !this.userPaused) this.keys.push(key);
  }

  configure(o) {
    this.options = o;
    this.screenView.crt = o.crt;
    if (o.crt && this.screenView.kind !== "webgl")
      this.text("The CRT look is drawn by WebGL, which the page does not use here: the picture is shown sharp.\n");
    this.draw();
  }

  say(s) { this.statusLine.textContent = s; }

  async usePicture(file) {
    if (!file) return;
    if (await isLog(file)) return this.useLog(file);
    if (!this.pictureName) {
      this.say(`${file.name} is not a saved run (${this.program} reads no picture)`);
      return;
    }
    let pcx;
    this.say(`Reading ${file.name}…`);
    try {
      pcx = await pictureToPcx(file, this.files.converter, this.files.converterWasm);
    } catch (e) {
      this.say(e.message);
      return;
    }
    this.keepAndRestart(this.ownKey, file.name, pcx);
  }

  // A file's bytes kept for the tab under `key`, read at the next start.
  keepAndRestart(key, name, bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    try {
      tabStorage().setItem(key, JSON.stringify({name, data: btoa(text)}));
    } catch (e) {
      this.say(`${name} could not be kept for this tab (${e.message})`);
      return;
    }
    location.reload();
  }

  // A saved run: kept for the tab and replayed from the next start.
  async useLog(file) {
    if (file.size > MAX_REPLAY_BYTES) {
      this.say(`${file.name} is too long to replay here (${file.size} bytes; 3 MB at most): ` +
               `replay it with ${this.program} --replay`);
      return;
    }
    this.keepAndRestart(this.replayKey, file.name, new Uint8Array(await file.arrayBuffer()));
  }

  // The program's settings: the address's, and the saved run it replays.
  arguments() {
    const args = argumentsFromAddress();
    if (this.replay) args.push(`--replay=${REPLAY_PATH}`);
    return args;
  }

  // Before the program starts: the saved run it replays, the picture of
  // one's own, if there is one.
  placePicture() {
    if (this.replay) FS.writeFile(REPLAY_PATH, Uint8Array.from(atob(this.replay.data), (c) => c.charCodeAt(0)));
    const store = tabStorage(), own = store && this.pictureName && store.getItem(this.ownKey);
    if (!own) return;
    const {name, data} = JSON.parse(own);
    FS.writeFile("/" + this.pictureName, Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    this.text(`${this.program} reads ${name} as ${this.pictureName}\n`);
    document.getElementById("sample").hidden = false;
  }

  // The picture's colours, a view of the program's memory: copied, and
  // painted at the page's own pace, once however many pictures came.
  show(rgba) {
    this.rgba.set(rgba);
    this.frames++;
    if (this.firstFrame === null) {
      this.firstFrame = performance.now();
      this.loading.hidden = true;
      this.sayRunning();
      if (this.inFrame) this.focusHint.hidden = document.activeElement === this.screen;
      else if (document.activeElement === document.body || !document.activeElement) this.screen.focus();
    }
    if (!this.painting) {
      this.painting = true;
      requestAnimationFrame(() => {
        this.painting = false;
        this.paint();
      });
    }
  }

  paint() { this.screenView.draw(this.rgba); }

  // The picture's box: the settings' shape and fit, in whole device pixels,
  // the canvas's own pixels those of the box (WebGL) or 320 x 200 (2D).
  draw() {
    const ratio = window.devicePixelRatio || 1;
    let w = Math.floor(this.stage.clientWidth * ratio), h = Math.floor(this.stage.clientHeight * ratio);
    const o = this.options;
    if (o.scale > 0) {
      w = Math.min(w, Math.round(320 * o.scale * ratio));
      h = Math.min(h, Math.round((o.square ? 200 : 240) * o.scale * ratio));
    }
    const r = fitPicture(w, h, o.integer, o.square);
    // On whole device pixels both ways, or the browser resamples the canvas
    // and blends the picture's pixels. Layout places boxes in 64ths of a CSS
    // pixel, so at a ratio such as 1.25 only every few device pixels is a
    // place a box can start or end on exactly: the grid `g`. The canvas's
    // size and place keep to that grid, and the stage is moved down by less
    // than a grid step to start on it.
    let g = 1;
    while (g < 8 && Math.abs(g / ratio * 64 - Math.round(g / ratio * 64)) > 1e-6) ++g;
    if (!o.integer) {  // (whole multiples stay whole: the grid gives way)
      r.w -= r.w % g;
      r.h -= r.h % g;
    }
    let stage = this.stage.getBoundingClientRect();
    const shift = this.stageShift || 0, unshifted = Math.round((stage.top - shift) * ratio * 64) / 64;
    const wanted = (Math.ceil(unshifted / g - 0.001) * g - unshifted) / ratio;
    if (Math.abs(wanted - shift) > 0.001) {
      this.stageShift = wanted;
      this.stage.style.marginTop = wanted + "px";
      stage = this.stage.getBoundingClientRect();
    }
    const left = Math.round((w - r.w) / 2 / g) * g, top = Math.round((h - r.h) / 2 / g) * g;
    this.screen.style.left = left / ratio + "px";
    this.screen.style.top = top / ratio + "px";
    // A replay's mark in the picture's corner, wherever the picture sits.
    const badge = document.getElementById("replay-badge");
    badge.style.left = left / ratio + 8 + "px";
    badge.style.top = top / ratio + 8 + "px";
    this.screenView.size(r.w, r.h);
    this.screen.style.width = r.w / ratio + "px";
    this.screen.style.height = r.h / ratio + "px";
    if (this.frames) this.paint();
  }

  keydown(e) {
    if (this.status !== null) return;
    const k = keyFor(e);
    if (!k) return;  // the browser's: focus, shortcuts, history
    e.preventDefault();
    if (k.page === "fullscreen") this.fullScreen();
    else if (k.page === "screenshot") this.screenshot();
    else if (k.page === "pause") this.togglePause();
    else this.give(k.key);
  }

  nextKey() { return this.keys.length ? this.keys.shift() : -1; }

  // Pause is a toggle button: pressed while paused, its name the same.
  togglePause() {
    if (this.status !== null) return;
    this.userPaused = !this.userPaused;
    document.getElementById("pause").setAttribute("aria-pressed", String(this.userPaused));
    this.screen.classList.toggle("paused", this.userPaused);
    this.sayRunning();
  }

  // Whether the program runs, and if not why, in the live status line.
  sayRunning() {
    if (this.status !== null || !this.frames) return;
    const p = this.program;
    const r = this.replay;
    const said = r && this.userPaused ? `The replay of ${r.name} is paused. Press Pause again to go on.`
      : r && !document.hidden ? `${p} is replaying ${r.name}, a saved run: what you type does not reach it. Pause pauses it.`
      : this.userPaused ? `${p} is paused. Press Pause again to go on.`
      : document.hidden ? `${p} is paused while its tab is hidden.`
      : this.options.pauseUnfocused && !document.hasFocus() ? `${p} is paused while the page is not in use.`
      : `${p} is running. ${this.files.keys}`;
    if (this.statusLine.textContent !== said) this.say(said);
  }

  paused() {
    return document.hidden || this.userPaused || (this.options.pauseUnfocused && !document.hasFocus());
  }

  wait(ms) {
    return new Promise((resolve) => afterMessage(() => setTimeout(resolve, ms)));
  }

  // The pointer's motion in mickeys: two a picture pixel, as in the window.
  // A finger moves it as on a touchpad, from where it is, by how far the
  // finger goes (one finger only: two are a press of the right button).
  move(e) {
    let moveX = e.movementX, moveY = e.movementY;
    if (e.pointerType === "touch") {
      const last = this.touches.get(e.pointerId);
      if (!last || this.touches.size > 1) return;
      [moveX, moveY] = [e.clientX - last[0], e.clientY - last[1]];
      this.touches.set(e.pointerId, [e.clientX, e.clientY]);
    }
    const r = this.screen.getBoundingClientRect();
    this.pointer.restX += moveX * 320 / r.width * 2;
    this.pointer.restY += moveY * 200 / r.height * 2;
    const mx = Math.trunc(this.pointer.restX), my = Math.trunc(this.pointer.restY);
    this.pointer.restX -= mx;
    this.pointer.restY -= my;
    this.pointer.dx += mx;
    this.pointer.dy += my;
  }

  // The buttons. A finger is the left button; a second finger on the
  // picture makes the touch the right button until every finger is lifted.
  press(e) {
    if (e.pointerType !== "touch") {
      this.pointer.buttons = e.buttons & 7;
      return;
    }
    e.preventDefault();
    if (e.type === "pointerdown") this.touches.set(e.pointerId, [e.clientX, e.clientY]);
    else this.touches.delete(e.pointerId);
    if (this.touches.size >= 2) this.twoFingers = true;
    else if (this.touches.size === 0) this.twoFingers = false;
    this.pointer.buttons = this.touches.size === 0 ? 0 : this.twoFingers ? 2 : 1;
  }

  // A program with a mouse gets the pointer itself (the desktop's arrow gone
  // while the program shows its own); Esc gives it back.
  lockPointer() {
    if (!this.pointer.driver || this.status !== null || document.pointerLockElement === this.screen) return;
    try {
      const p = this.screen.requestPointerLock();
      if (p && p.catch) p.catch(() => {});
    } catch (e) {
      // Refused (an iframe without allow-pointer-lock): the arrow stays, hidden over the picture.
    }
  }

  takePointer(driver, visible) {
    if (driver !== this.pointer.driver || visible !== this.pointer.visible) {
      this.pointer.driver = driver;
      this.pointer.visible = visible;
      this.screen.classList.toggle("own-pointer", driver && visible);
      document.getElementById("two-fingers").hidden = !driver;
    }
    const p = {dx: this.pointer.dx, dy: this.pointer.dy, buttons: this.pointer.buttons};
    this.pointer.dx = this.pointer.dy = 0;
    this.pointer.buttons = -1;
    return p;
  }

  text(s) {
    // emscripten's note that a server sent .wasm with another type is for
    // whoever runs the server, not for the visitor.
    // Nor are its words when it gives up (the page says what happened).
    if (/wasm streaming compile failed|falling back to ArrayBuffer instantiation|^Aborted\(|failed to asynchronously prepare wasm|ASSERTIONS=1/.test(s)) {
      console.warn(s);
      return;
    }
    this.log.textContent += s;
  }

  fullScreen() {
    if (!document.fullscreenEnabled) return;
    // The picture and its keys together: a phone in full screen keeps them.
    const done = document.fullscreenElement ? document.exitFullscreen() : document.getElementById("player").requestFullscreen();
    if (done && done.catch) done.catch((e) => this.say(`Full screen was refused (${e.message})`));
  }

  // The indexed picture is asked for only when a screenshot is: the program
  // answers at its next turn with shot(), or has left it with keep() at its end.
  screenshot() {
    if (!this.frames) return;
    if (this.status !== null) this.saveShot();
    else this.shotWanted = true;
  }

  // The run's log: asked for while it goes on (the program answers at its
  // next turn with logCame()), or the one it left at its end.
  saveRun() {
    if (this.replay || !this.frames) return;
    if (this.status === null) this.logWanted = true;
    else if (this.runLog) download(new Blob([this.runLog], {type: "application/octet-stream"}), this.fileName("log"));
  }

  takeLogWanted() {
    const wanted = this.logWanted;
    this.logWanted = false;
    return wanted;
  }

  logCame(bytes, whole) {
    if (whole) this.runLog = bytes;
    else download(new Blob([bytes], {type: "application/octet-stream"}), this.fileName("log"));
  }

  // program-YYYYMMDD-HHMMSS.ext, at this moment.
  fileName(ext) {
    const t = new Date();
    const p = (n) => String(n).padStart(2, "0");
    return `${this.program}-${t.getFullYear()}${p(t.getMonth() + 1)}${p(t.getDate())}-${p(t.getHours())}${p(t.getMinutes())}${p(t.getSeconds())}.${ext}`;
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
    download(await indexedPng(this.index, this.rgb), this.fileName("png"));
  }

  ended(status) {
    this.status = status;
    if (document.pointerLockElement) document.exitPointerLock();
    this.loading.hidden = true;
    // What an end other than the usual one means, in the page's words.
    const p = this.program, log = this.log.textContent, hasSettings = location.search.length > 1;
    let said = status === 0 ? `${p} has ended.` : `${p} has ended with status ${status}.`;
    let again = () => location.reload(), againText = "Start again";
    const lastLine = log.trim().split("\n").pop() || "";
    if (this.replay) {
      const name = this.replay.name;
      const diverged = /diverged from the recorded run (at retrace \d+): (.*)$/.exec(lastLine);
      const refused = /--replay=\S+ cannot be used: (.*)$/.exec(lastLine);
      said = diverged ? `The replay of ${name} went another way than the recorded run ${diverged[1]}: ${diverged[2]}.`
        : refused && /the picture .* differs/.test(refused[1])
          ? `${name} cannot be replayed with this picture: the run was recorded with another one. Choose that ` +
            `picture (or The sample picture), then load ${name} again.`
        : refused ? `${name} cannot be replayed here: ${refused[1].replace(/ \(.*\)$/, "")}.`
        : status === 0 ? `The replay of ${name} has ended as the recorded run did.`
        : `The replay of ${name} has ended with status ${status}, as the recorded run did.`;
    } else if (status === 2 && /--help/.test(log)) {
      const why = log.trim().split("\n").pop().replace(/;?\s*try '[^']*--help'\.?$/, "").replace(/^[^:]*: /, "")
        .replace(/--([a-z][a-z-]*)="?([^"\s]*)"?/g, "$1=$2");  // the address's form of a setting
      said = `${p} could not start with the settings in the page's address: ${why}. The address takes ${p}'s ` +
             `settings as name=value (${p}.html?help lists them).`;
      againText = "Start without settings";
      again = () => location.assign(location.pathname);
    } else if (status !== 0 && !log.trim()) {
      said = `${p} could not start (status ${status}) and said nothing: ` +
             (address.has("heap") ? "it could not get the memory it needs within the heap the address allows." :
                                    "it may not have got the memory or a file it needs.");
      if (hasSettings) {
        againText = "Start without settings";
        again = () => location.assign(location.pathname);
      }
    }
    this.say(said);
    for (const id of ["pause", "choose"]) document.getElementById(id).disabled = true;
    document.getElementById("save-run").disabled = !this.runLog;
    for (const b of document.querySelectorAll("#touch-keys button")) b.disabled = true;
    this.focusHint.hidden = true;
    // Said over the picture too (an embed or a phone held sideways shows no
    // status line), with the way to start again.
    const over = document.createElement("div");
    over.id = "ended";
    const text = document.createElement("p");
    text.textContent = said;
    const button = document.createElement("button");
    button.id = "again";
    button.type = "button";
    button.textContent = againText;
    button.addEventListener("click", again);
    over.append(text, button);
    this.stage.appendChild(over);
    // Focus moves only within a page that has it: a frame does not take it from the page around.
    if (!this.inFrame || document.hasFocus()) button.focus();
    if (this.embed && window.parent !== window)
      window.parent.postMessage({tredici: "ended", program: this.program, status}, "*");
  }

  // Why the program cannot run, said where the picture would be.
  failed(why) {
    if (this.status === null) this.status = -1;
    this.loading.hidden = true;
    this.stage.classList.add("failed");
    const p = document.createElement("p");
    p.className = "message";
    p.textContent = why;
    this.stage.replaceChildren(p);
    this.say(why);
  }
}

// A file for the visitor, saved by the browser.
function download(blob, name) {
  const a = document.createElement("a");
  a.download = name;
  a.href = URL.createObjectURL(blob);
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// Whether a chosen file is a saved run (an input log) rather than a picture.
async function isLog(file) {
  const head = new Uint8Array(await file.slice(0, LOG_MAGIC.length).arrayBuffer());
  return String.fromCharCode(...head) === LOG_MAGIC;
}

// Loads the program where it can run; says why where it cannot.
function start() {
  const body = document.body;
  const t = new Tredici(body);
  window.tredici = t;
  if (location.protocol === "file:") {
    t.failed(`${t.program} cannot run from a file:// address: the browser does not load WebAssembly from files. ` +
             "Serve the folder (for example with scripts/serve-web.sh) and open its http:// address.");
    return;
  }
  const watcher = window.trediciLoading;
  // A file that could not be loaded, said once in plain words: by the
  // watcher where it ran, else here.
  const couldNotLoad = (file) => {
    if (watcher) watcher.fail(file);
    else t.failed(`${file} could not be loaded from the site, so ${t.program} cannot start. ` +
                  "Reload the page to try again; if it happens again, the site is missing the file.");
  };
  if (watcher && watcher.failed) return;  // already said
  if (!watcher) t.text("loading.js could not be loaded from the site: a file missing later would not be said at once.\n");
  if (!getComputedStyle(document.documentElement).getPropertyValue("--tredici-style"))
    t.text(`tredici.css could not be loaded from the site: the page looks plain, but ${t.program} runs.\n`);
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    t.failed(`${t.program} needs WebAssembly, which this browser has turned off or does not have.`);
    return;
  }
  document.addEventListener("securitypolicyviolation", (e) => {
    if (e.effectiveDirective === "script-src" || e.effectiveDirective === "script-src-elem" || e.effectiveDirective === "wasm-eval")
      t.failed(`The site's Content-Security-Policy stops ${t.program} (${e.effectiveDirective} refuses ` +
               `${e.blockedURI || "it"}); it needs script-src 'self' 'wasm-unsafe-eval'.`);
  });
  const files = body.dataset;
  // Anything thrown before the program runs (its pictures' file refused by
  // the site, say) is a failure to start, said in words.
  window.addEventListener("error", (e) => {
    if (t.status !== null || t.frames) return;
    const why = String(e.message || e.error || "");
    if (/ResizeObserver loop/.test(why)) return;  // the browser's note on layout, not a failure
    if (files.data && why.includes(files.data)) couldNotLoad(files.data);
    else t.failed(`${t.program} could not start (${why}). Reload the page to try again.`);
  });
  window.Module = {
    arguments: t.arguments(),
    tredici: t,
    print: (s) => t.text(s + "\n"),
    printErr: (s) => t.text(s + "\n"),
    onExit: (status) => t.ended(status),
    onRuntimeInitialized: () => t.placePicture(),
    // emscripten's words are for whoever builds the program: the visitor
    // hears which file, and what to try.
    onAbort: (what) => {
      if (/fetching of the wasm failed|failed to asynchronously prepare wasm|wasm.*(404|Not Found)/i.test(String(what)))
        couldNotLoad(files.wasm);
      else t.failed(`${t.program} stopped before it could start. Reload the page to try again.`);
    },
    locateFile: (path) => (path.endsWith(".wasm") ? files.wasm : path.endsWith(".data") ? files.data : path),
    setStatus: (s) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(s);
      if (m) {
        t.progress.max = Number(m[2]);
        t.progress.value = Number(m[1]);
      }
    },
  };
  const script = document.createElement("script");
  script.src = files.script;
  script.onerror = () => couldNotLoad(files.script);
  document.body.appendChild(script);
}

if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
