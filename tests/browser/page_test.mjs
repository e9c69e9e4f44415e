// The pages in headless chromium, as visitors meet them.
//  - Each program: the picture it holds at retrace 72 on the virtual clock is
//    the native headless frame, shown on the page's canvas (WebGL, and the 2D
//    canvas where WebGL is off), a key ends it with status 0, the end is said
//    in the live status line, Start again takes focus, nothing is logged.
//  - Keys: browser shortcuts and history keys stay the browser's, Tab leaves
//    the picture for the buttons, Enter on a button is the button's, the keypad
//    is a key; a phone's tap on the on-screen End ends razir; the game
//    squash played by touch from its start to its end.
//  - A picture of one's own (PCX and PNG) gives the frame the native program
//    shows over what the picture tool makes of it; a file that is not a
//    picture, or is too large, is said.
//  - The pointer: the program's follows the page's, the desktop arrow hidden.
//  - Failures said in words: file://, no WebAssembly, a blocking CSP, a file
//    missing; another site's frame without full screen; the embed mode.
//  - On the real clock: time to the first picture (also on a slow link), the
//    CPU at device-pixel ratios 1, 2 and 3, retraces handled on time, a
//    hidden tab paused.
//     node page_test.mjs URL OTHER-ORIGIN STRICT-CSP-URL BROKEN-URL PLAIN-SERVER-URL WORK REFERENCES
import {readFile} from "node:fs/promises";
import {devices} from "playwright-core";
import {compare, ended, held, held72, launch, openPage} from "./page_helpers.mjs";

const [base, otherOrigin, strictBase, brokenBase, plainBase, work, refs] = process.argv.slice(2);
const programs = [["razir", "KeyQ"], ["urti", "KeyQ"], ["davuz", "KeyQ"], ["showcase", "Escape"]];
// WebGL through SwiftShader (the machine has no GPU), and without WebGL at all.
const browsers = {webgl: await launch(["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]),
                  flat: await launch(["--disable-gpu"])};
const browser = browsers.webgl;
let failed = false;
const fail = (what) => { console.log("FAIL " + what); failed = true; };

const open = (url, options = {}, b = browser) => openPage(b, url, options);

// --- each program, its picture, its end -----------------------------------
for (const [kind, b] of Object.entries(browsers)) {
  for (const [program, key] of kind === "webgl" ? programs : programs.slice(0, 1)) {
    // WebGL asked for where it runs on the CPU; the 2D canvas is what such a browser gets by itself.
    const page = await open(`${base}/${program}.html?${held72}${kind === "webgl" ? "&webgl=on" : ""}`, {}, b);
    await held(page);
    const result = await compare(page, `${refs}/${program}.png`);
    console.log(`${program} (${result.kind}): ${result.differ} of 64000 pixels differ from the native frame; ` +
                `canvas ${result.size.slice(0, 2).join(" x ")} shown at ${result.size.slice(2).join(" x ")}, ` +
                `mean difference ${result.scaled.toFixed(2)}`);
    if (result.kind !== (kind === "webgl" ? "webgl" : "2d")) fail(`${program}: drawn by ${result.kind}, not ${kind}`);
    if (result.differ !== 0) fail(`${program}: not the native frame`);
    if (result.scaled > 2) fail(`${program}: the canvas does not show the picture`);
    const focused = await page.evaluate(() => document.activeElement.id);
    if (focused !== "screen") fail(`${program}: the picture does not have focus on load (${focused})`);
    if (program === "razir" && kind === "webgl") await screenshot(page, program);
    await page.keyboard.press(key);
    await ended(page);
    const [status, said, live, again] = await page.evaluate(() => [window.tredici.status,
      document.getElementById("status").textContent, document.getElementById("status").getAttribute("aria-live"),
      document.activeElement.id]);
    console.log(`${program}: "${said}"`);
    if (status !== 0) fail(`${program}: status ${status}`);
    if (!said.startsWith(`${program} has ended.`) || live !== "polite") fail(`${program}: the end is not said`);
    if (again !== "again") fail(`${program}: Start again does not take focus (${again})`);
    if (page.errors.length) fail(`${program}: errors in the console: ${page.errors.join(" | ")}`);
    await page.context().close();
  }
}

// --- the picture survives its GPU: a lost WebGL context, then given back -----
{
  const page = await open(`${base}/razir.html?${held72}&webgl=on`);
  await held(page);
  await page.evaluate(() => {
    window.lose = document.getElementById("screen").getContext("webgl").getExtension("WEBGL_lose_context");
    window.lose.loseContext();
  });
  await page.waitForFunction(() => window.tredici.screenView.kind === "2d", null, {timeout: 5000}).catch(() => {});
  const lost = await compare(page, `${refs}/razir.png`);
  await page.evaluate(() => window.lose.restoreContext());
  await page.waitForFunction(() => window.tredici.screenView.kind === "webgl", null, {timeout: 5000}).catch(() => {});
  const back = await compare(page, `${refs}/razir.png`);
  const [log, focused] = await page.evaluate(() => [document.getElementById("log").textContent, document.activeElement.id]);
  console.log(`razir, WebGL context lost: drawn by ${lost.kind}, mean difference ${lost.scaled.toFixed(2)}; ` +
              `given back: drawn by ${back.kind}, mean difference ${back.scaled.toFixed(2)}; focus on #${focused}`);
  if (lost.kind !== "2d" || lost.scaled > 2 || lost.differ !== 0) fail("razir: a lost WebGL context leaves no picture");
  if (back.kind !== "webgl" || back.scaled > 2) fail("razir: the picture does not come back to WebGL");
  if (!/without WebGL/.test(log) || !/WebGL again/.test(log) || focused !== "screen") fail("razir: the lost context is not said, or the keys are lost");
  await page.keyboard.press("KeyQ");
  await ended(page);
  await page.context().close();
}

// --- exact on every screen: each device pixel the canvas's own -------------
// At each device-pixel ratio, in an odd window size, by WebGL and by the 2D
// canvas: the screen's pixels over the picture are the canvas's buffer, one
// to one (WebGL), or each exactly one picture pixel's colour (2D, scaled
// without blending).
for (const [ratio, width, height] of [[1, 777, 555], [1.25, 777, 555], [1.5, 1001, 667], [2, 643, 411], [3, 511, 377]]) {
  for (const kind of ["webgl", "2d"]) {
    const page = await open(`${base}/razir.html?${held72}&webgl=${kind === "webgl" ? "on" : "off"}`,
                            {viewport: {width, height}, deviceScaleFactor: ratio, bypassCSP: true});
    await held(page);
    await page.evaluate(() => document.activeElement.blur());  // no focus ring over the edge
    const box = await page.evaluate(() => { const r = document.getElementById("screen").getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
    const shot = (await page.screenshot()).toString("base64");
    const result = await page.evaluate(async ([shot, ratio, box, kind]) => {
      const img = await createImageBitmap(await (await fetch(`data:image/png;base64,${shot}`)).blob());
      const all = document.createElement("canvas");
      all.width = img.width;
      all.height = img.height;
      all.getContext("2d").drawImage(img, 0, 0);
      const [x0, y0, W, H] = box.map((v) => Math.round(v * ratio));
      const aligned = box.every((v) => Math.abs(v * ratio - Math.round(v * ratio)) < 0.01);
      const t = window.tredici;
      let want = null;
      if (kind === "webgl") {
        const copy = document.createElement("canvas");
        copy.width = W;
        copy.height = H;
        t.paint();
        copy.getContext("2d").drawImage(t.screen, 0, 0);
        want = copy.getContext("2d").getImageData(0, 0, W, H).data;
      }
      // Where the browser put it, to the device pixel: the best of the
      // places a device pixel around the box's (its snapping may differ).
      const shotW = all.width, everything = all.getContext("2d").getImageData(0, 0, all.width, all.height).data;
      const p = t.rgba;
      let best = 0;
      for (const [ox, oy] of [[0, 0], [0, 1], [1, 0], [1, 1], [0, -1], [-1, 0], [-1, -1], [1, -1], [-1, 1]]) {
        let exact = 0;
        for (let y = 0; y < H; ++y)
          for (let x = 0; x < W; ++x) {
            const i = ((y0 + oy + y) * shotW + x0 + ox + x) * 4, j = (y * W + x) * 4;
            if (want) {
              exact += everything[i] === want[j] && everything[i + 1] === want[j + 1] && everything[i + 2] === want[j + 2] ? 1 : 0;
              continue;
            }
            // The picture pixels this device pixel overlaps: it must be one of them, unblended.
            const xs = [Math.floor(x * 320 / W), Math.floor(((x + 1) * 320 - 1) / W)];
            const ys = [Math.floor(y * 200 / H), Math.floor(((y + 1) * 200 - 1) / H)];
            let one = false;
            for (const px of xs)
              for (const py of ys) {
                const k = (py * 320 + px) * 4;
                one = one || (everything[i] === p[k] && everything[i + 1] === p[k + 1] && everything[i + 2] === p[k + 2]);
              }
            exact += one ? 1 : 0;
          }
        best = Math.max(best, exact);
        if (best === W * H) break;
      }
      const exact = best;
      return {share: exact / (W * H), aligned, size: [W, H]};
    }, [shot, ratio, box, kind]);
    console.log(`DPR ${ratio}, ${width} x ${height}, ${kind}: picture ${result.size.join(" x ")} device pixels at whole ones: ` +
                `${result.aligned}; ${(100 * result.share).toFixed(2)} % exact`);
    if (!result.aligned || result.share !== 1) fail(`DPR ${ratio} ${kind}: the picture is resampled`);
    await page.context().close();
  }
}

// --- the examples: each page shows the native frame, then ends on Esc -------
const examples = process.env.EXAMPLES.trim().split(/\s+/);  // every example, from run.sh
for (const example of examples) {
  const page = await open(`${base}/${example}.html?${held72}&mouse=on`);
  await held(page);
  const result = await compare(page, `${refs}/${example}.png`);
  const chooser = await page.evaluate(() => !document.getElementById("choose").hidden && document.getElementById("choose").textContent);
  console.log(`${example}: ${result.differ} of 64000 pixels differ from the native frame; ` +
              `the chooser ${chooser ? `shown as "${chooser}"` : "hidden"}`);
  // paint shows the mouse pointer, which the page draws over the picture and a recording leaves out.
  if (result.differ > (example === "paint" ? 256 : 0)) fail(`${example}: not the native frame`);
  // Only a program that reads a picture has one to replace; any takes a saved run.
  const reads = ["scroller", "rotozoom", "crossfade", "walker"].includes(example);
  if (chooser !== (reads ? "Your picture…" : "A saved run…")) fail(`${example}: the chooser is wrong`);
  await page.keyboard.press("Escape");
  await ended(page);
  const status = await page.evaluate(() => window.tredici.status);
  if (status !== 0) fail(`${example}: status ${status}`);
  if (page.errors.length) fail(`${example}: errors in the console: ${page.errors.join(" | ")}`);
  await page.context().close();
}
// The index page lists them, each with its still.
{
  const page = await open(`${base}/index.html`);
  const listed = await page.evaluate(() => [...document.querySelectorAll("#examples-title ~ ul a")].map((a) =>
    [a.getAttribute("href"), a.querySelector("img").naturalWidth]));
  for (const example of examples)
    if (!listed.some(([href, w]) => href === `${example}.html` && w > 0)) fail(`index: ${example} is not listed with its still`);
  await page.context().close();
}

async function screenshot(page, program) {
  // The screenshot: an indexed PNG of 320 x 200 that shows the same picture.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
  await page.focus("#screen");
  const png = await readFile(await download.path());
  const indexed = png.readUInt32BE(16) === 320 && png.readUInt32BE(20) === 200 && png[24] === 8 && png[25] === 3;
  const same = await page.evaluate(async (b64) => {
    const img = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], {type: "image/png"}));
    const c = document.createElement("canvas");
    c.width = 320;
    c.height = 200;
    c.getContext("2d").drawImage(img, 0, 0);
    const a = c.getContext("2d").getImageData(0, 0, 320, 200).data, b = window.tredici.rgba;
    return a.every((v, i) => v === b[i]);
  }, png.toString("base64"));
  console.log(`${program}: screenshot ${download.suggestedFilename()}, ${png.length} bytes, ` +
              `${indexed ? "indexed 320 x 200" : "not indexed 320 x 200"}, ${same ? "the same picture" : "another picture"}`);
  if (!indexed || !same) fail(`${program}: the screenshot is not the indexed picture`);
}

// --- keys that are the browser's, focus, the keypad -------------------------
{
  const page = await open(`${base}/razir.html?${held72}`);
  await held(page);
  for (const combo of ["Control+Equal", "Control+KeyF", "Alt+ArrowLeft", "Meta+KeyC"]) {
    await page.focus("#screen");
    await page.keyboard.press(combo);
  }
  await page.waitForTimeout(1000);
  let state = await page.evaluate(() => [window.tredici.status, window.tredici.keys.length]);
  console.log(`razir: after Ctrl+=, Ctrl+F, Alt+Left and Meta+C: ${state[0] === null ? "still running" : "ended"}`);
  if (state[0] !== null) fail("razir: a browser shortcut reached the program");
  await page.focus("#screen");
  await page.keyboard.press("Shift+Tab");
  const focus = await page.evaluate(() => document.activeElement.tagName + "#" + document.activeElement.id);
  console.log(`razir: Shift+Tab from the picture reaches ${focus}`);
  if (focus !== "BUTTON#save-run") fail("razir: Shift+Tab does not leave the picture for the buttons");
  // Enter on the Pause button pauses (and the program gets no key); again, it goes on.
  await page.evaluate(() => document.getElementById("pause").focus());
  await page.keyboard.press("Enter");
  state = await page.evaluate(() => [window.tredici.status, window.tredici.userPaused]);
  await page.keyboard.press("Enter");
  if (state[0] !== null || !state[1]) fail("razir: Enter on the Pause button did not pause, or reached the program");
  const named = await page.evaluate(async () => {
    const index = new DOMParser().parseFromString(await (await fetch("index.html")).text(), "text/html");
    return [document.querySelector("h1") !== null, document.getElementById("screen").getAttribute("aria-label"),
            document.getElementById("choose").tagName, index.querySelector("h1") !== null, index.querySelector("main") !== null];
  });
  console.log(`razir: h1 ${named[0]}, the picture named "${named[1]}", chooser a ${named[2]}; the index: h1 ${named[3]}, main ${named[4]}`);
  if (!named[0] || !named[1] || named[2] !== "BUTTON" || !named[3] || !named[4]) fail("razir: the page is not named for screen readers");
  await page.focus("#screen");
  await page.keyboard.press("Numpad5");
  await ended(page);
  console.log("razir: the keypad's 5 ends it");
  await page.context().close();
}
{
  // A phone: the on-screen keys are there, finger-sized; a tap on End ends razir.
  const page = await open(`${base}/razir.html?${held72}`, devices["Pixel 5"]);
  await held(page);
  const [hidden, height, touch] = await page.evaluate(() => {
    const k = document.getElementById("touch-keys");
    return [k.hidden, k.querySelector("button").getBoundingClientRect().height, getComputedStyle(document.getElementById("screen")).touchAction];
  });
  console.log(`razir on a phone: on-screen keys ${hidden ? "hidden" : "shown"}, ${height} px tall; touch-action ${touch}`);
  if (hidden || height < 44 || touch !== "none") fail("razir: no finger-sized keys on a phone, or the picture pans");
  await page.tap('#touch-keys button[data-key="Escape"]');
  await ended(page);
  console.log("razir on a phone: a tap on End ends it");
  await page.context().close();
}

{
  // The game on a phone, by touch alone: Next serves, and the first return
  // puts the score up; the arrows move the bat; balls missed and served
  // again until the game is over; End ends it.
  const page = await open(`${base}/squash.html`, devices["Pixel 5"]);
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.waitForTimeout(500);  // the start screen drawn whole
  const look = () => page.evaluate(() => {
    const p = window.tredici.rgba, is = (x, y, r, g, b) => p[(y * 320 + x) * 4] === r && p[(y * 320 + x) * 4 + 1] === g && p[(y * 320 + x) * 4 + 2] === b;
    const text = (x0, y0, x1, y1) => { let n = 0; for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) n += is(x, y, 81, 255, 121); return n; };
    let ball = null;
    for (let y = 24; y < 200 && !ball; ++y) for (let x = 4; x < 316; ++x) if (is(x, y, 255, 255, 255)) { ball = [x, y]; break; }
    let bat = -1;
    for (let x = 4; x < 316 && bat < 0; ++x) if (is(x, 187, 255, 210, 40)) bat = x;
    let score = "";
    for (let y = 4; y < 14; ++y) for (let x = 6; x < 90; ++x) score += is(x, y, 81, 255, 121) ? 1 : 0;
    return {ball, bat, score, space: text(110, 110, 210, 145), over: text(80, 75, 240, 105)};
  });
  const tap = (key) => page.tap(`#touch-keys button[data-key="${key}"]`);
  const first = await look();
  if (first.space < 100) fail("squash: no SPACE on the start screen");
  await tap("Enter");
  let scored = false;
  for (let i = 0; i < 100 && !scored; ++i) { await page.waitForTimeout(100); scored = (await look()).score !== first.score; }
  if (!scored) fail("squash: a serve by touch, and the score never went up");
  const before = (await look()).bat;
  for (let i = 0; i < 3; ++i) await tap("ArrowLeft");
  await page.waitForTimeout(200);
  const after = (await look()).bat;
  if (!(after < before)) fail(`squash: the bat did not go left by touch (${before} to ${after})`);
  let over = false, serves = 1;
  for (let i = 0; i < 600 && !over; ++i) {
    await page.waitForTimeout(100);
    const now = await look();
    over = now.over > 200;
    if (!over && now.ball && now.ball[1] === 182 && now.space > 100) { await tap("Enter"); ++serves; }
  }
  console.log(`squash on a phone: served ${serves} times by touch, the score went up, ${over ? "the game ended" : "no end"}`);
  if (!over) fail("squash: the game never ended");
  await tap("Escape");
  await ended(page);
  if (await page.evaluate(() => window.tredici.status) !== 0) fail("squash: End did not end it with status 0");
  if (page.errors.length) fail(`squash: errors in the console: ${page.errors.join(" | ")}`);
  await page.context().close();
}

// --- the smaller things a visitor sees ---------------------------------------
{
  // Without JavaScript: the words in the picture's place, nothing that seems to load or work.
  const context = await browser.newContext({javaScriptEnabled: false, viewport: {width: 1024, height: 800}});
  const page = await context.newPage();
  await page.goto(`${base}/razir.html`);
  const [inStage, loading, buttons] = await page.evaluate(() => {
    const m = document.querySelector("#stage .message"), s = document.getElementById("stage").getBoundingClientRect();
    const r = m ? m.getBoundingClientRect() : null;
    return [!!r && r.height > 0 && r.top >= s.top && r.bottom <= s.bottom, document.getElementById("loading").offsetHeight,
            document.querySelector(".buttons").offsetHeight];
  });
  console.log(`razir without JavaScript: the words ${inStage ? "in the picture's place" : "elsewhere"}, ` +
              `loading ${loading ? "shown" : "hidden"}, buttons ${buttons ? "shown" : "hidden"}`);
  if (!inStage || loading || buttons) fail("razir without JavaScript looks as if it loads");
  await context.close();
}
{
  // The focus ring against what is around the picture: 3:1 at least.
  const page = await open(`${base}/razir.html?${held72}`);
  await held(page);
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  const ratio = await page.evaluate(() => {
    const rgb = (c) => c.match(/\d+/g).slice(0, 3).map(Number);
    const lum = (c) => { const v = rgb(c).map((x) => { x /= 255; return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4; }); return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; };
    const ring = getComputedStyle(document.getElementById("screen")).outlineColor;
    return Math.min(...[getComputedStyle(document.getElementById("stage")).backgroundColor, getComputedStyle(document.body).backgroundColor]
      .map((b) => { const [a, c] = [lum(ring), lum(b)].sort((x, y) => y - x); return (a + 0.05) / (c + 0.05); }));
  });
  console.log(`razir: the focus ring's contrast ${ratio.toFixed(1)}:1`);
  if (ratio < 3) fail("razir: the focus ring is hard to see");
  // The live region's words: paused, and the end, without a button's name in them.
  await page.click("#pause");
  const [paused, name, pressed] = await page.evaluate(() => [document.getElementById("status").textContent,
    document.getElementById("pause").textContent, document.getElementById("pause").getAttribute("aria-pressed")]);
  await page.click("#pause");
  await page.focus("#screen");
  await page.keyboard.press("KeyQ");
  await ended(page);
  const [end, disabled] = await page.evaluate(() => [document.getElementById("status").textContent, document.getElementById("pause").disabled]);
  console.log(`razir's live region: "${paused}" (the button "${name}", pressed ${pressed}); "${end}"; Pause ${disabled ? "off" : "on"} after the end`);
  if (paused !== "razir is paused. Press Pause again to go on." || name !== "Pause" || pressed !== "true") fail("razir: the pause is said badly");
  if (end !== "razir has ended." || !disabled) fail("razir: the end is said badly, or Pause stays on");
  await page.context().close();
}
for (const [query, pattern, button] of [["clock=sundial", /settings in the page's address: .*sundial.*\?help/, "Start without settings"],
                                        ["heap=1000", /could not get the memory/, "Start without settings"],
                                        ["look=crt&webgl=off&time=1000000&keys=5", /CRT look is drawn by WebGL/, "Start again"]]) {
  // Bad settings, too little memory, a look this page cannot draw: said in the page's words.
  const page = await open(`${base}/razir.html?${query}`);
  await ended(page);
  const [said, again] = await page.evaluate(() => [document.getElementById("status").textContent + " " + document.getElementById("log").textContent,
                                                   document.getElementById("again").textContent]);
  console.log(`razir.html?${query}: "${said.trim().replace(/\s+/g, " ")}", then "${again}"`);
  if (!pattern.test(said) || again !== button) fail(`razir.html?${query}: not said in the page's words`);
  await page.context().close();
}
{
  // The index: the Examples heading and its text padded as the rest are.
  const page = await open(`${base}/index.html`);
  const [h2, list] = await page.evaluate(() => [document.getElementById("examples-title").getBoundingClientRect().x,
                                                document.querySelector(".examples .stills img").getBoundingClientRect().x]);
  console.log(`index: the Examples heading at x = ${h2}, its stills at x = ${list}`);
  if (h2 < 12) fail("index: the Examples heading sits at the edge");
  await page.context().close();
}

// --- a guest on another site's page ------------------------------------------
for (const how of ["click", "message"]) {
  // The visitor types in the page's box while the demo loads in a frame from
  // another origin: every letter stays in the box, the demo says a click
  // gives it the keys, and takes them only when clicked (or asked).
  const src = encodeURIComponent(`${base}/razir.html?embed=1&${held72}`);
  const page = await open(`${otherOrigin}/${refs}/embed-box.html?src=${src}`);
  await page.waitForSelector("#box:focus");
  await page.keyboard.type("abc", {delay: 200});
  const frame = await (await page.waitForSelector("#frame")).contentFrame();
  await frame.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.keyboard.type("de", {delay: 100});
  const [box, status, hint] = await Promise.all([page.inputValue("#box"), frame.evaluate(() => window.tredici.status),
    frame.evaluate(() => !document.getElementById("focus-hint").hidden)]);
  console.log(`embedded beside a search box: the box has "${box}", the demo ${status === null ? "runs" : "ended"}, ` +
              `the hint ${hint ? "shown" : "hidden"}`);
  if (box !== "abcde" || status !== null || !hint) fail("embedded: the demo took keys it was not given");
  if (how === "click") await page.click("#frame");
  else await page.evaluate(() => window.askForKeys());
  await frame.waitForFunction(() => document.activeElement && document.activeElement.id === "screen", null, {timeout: 5000})
    .catch(() => fail(`embedded: a ${how} does not give the demo the keys`));
  await page.keyboard.press("KeyQ");
  await page.waitForFunction(() => window.messages.length > 0, null, {timeout: 20000});
  const over = await frame.evaluate(() => { const e = document.getElementById("ended"); return e && e.offsetHeight > 0 ? e.textContent : ""; });
  console.log(`embedded, given the keys by a ${how}: ended, and says "${over}" over the picture`);
  if (!over.includes("razir has ended.") || !over.includes("Start again")) fail("embedded: the end is not shown");
  if (page.errors.length) fail(`embedded: errors ${page.errors.join(" | ")}`);
  await page.context().close();
}

// --- phones: sideways, in full screen, every program's keys ------------------
for (const phone of ["Pixel 5 landscape", "iPhone 12 landscape"]) {
  const page = await open(`${base}/razir.html?${held72}`, devices[phone]);
  await held(page);
  const [h, vh, keysBeside] = await page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect(), k = document.getElementById("touch-keys").getBoundingClientRect();
    return [c.height, window.innerHeight, !document.getElementById("touch-keys").hidden && k.left >= c.right - 1];
  });
  console.log(`${phone}: the picture ${Math.round(100 * h / vh)} % of the height, the keys ${keysBeside ? "beside it" : "elsewhere"}`);
  if (h < 0.6 * vh || !keysBeside) fail(`${phone}: the picture is small, or the keys are not beside it`);
  await page.context().close();
}
{
  // Full screen on a phone held sideways: the keys go with the picture and work.
  const page = await open(`${base}/razir.html?${held72}`, devices["Pixel 5 landscape"]);
  await held(page);
  await page.tap("#touch-fullscreen");
  await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000});
  const [full, shown] = await page.evaluate(() => {
    const b = document.querySelector('#touch-keys button[data-key="Escape"]').getBoundingClientRect();
    return [document.fullscreenElement.id, b.width > 0 && b.bottom <= window.innerHeight && b.right <= window.innerWidth];
  });
  await page.tap('#touch-keys button[data-key="Pause"]');
  const paused = await page.evaluate(() => window.tredici.userPaused);
  await page.tap('#touch-keys button[data-key="Pause"]');
  await page.tap('#touch-keys button[data-key="Escape"]');
  await ended(page);
  console.log(`Pixel 5 landscape in full screen: #${full}, the keys ${shown ? "shown" : "gone"}, Pause ${paused ? "pauses" : "does nothing"}, End ends`);
  if (full !== "player" || !shown || !paused) fail("full screen on a phone leaves no keys");
  await page.context().close();
}
{
  // paint by touch: a finger drawn across paints, two fingers are the right button (the
  // next colour, in the corner), and the phone's keyboard types C, which clears.
  const page = await open(`${base}/paint.html?${held72}&mouse=on`, devices["Pixel 5"]);
  await held(page);
  await page.keyboard.press("Space");  // past the hold
  const look = () => page.evaluate(() => {
    const p = window.tredici.rgba;
    let painted = 0;
    for (let y = 10; y < 200; ++y) for (let x = 10; x < 320; ++x) painted += p[(y * 320 + x) * 4] > 60 ? 1 : 0;
    return {painted, corner: [p[4 * 321], p[4 * 321 + 1], p[4 * 321 + 2]].join(",")};
  });
  const before = await look();
  const r = await page.evaluate(() => { const c = document.getElementById("screen").getBoundingClientRect(); return [c.x + c.width / 2, c.y + c.height / 2]; });
  const cdp = await page.context().newCDPSession(page);
  const touch = (points) => cdp.send("Input.dispatchTouchEvent", {type: points.length ? "touchStart" : "touchEnd", touchPoints: points});
  await touch([{x: r[0], y: r[1]}]);
  for (let i = 1; i <= 10; ++i) {
    await cdp.send("Input.dispatchTouchEvent", {type: "touchMove", touchPoints: [{x: r[0] + 8 * i, y: r[1] + 4 * i}]});
    await page.waitForTimeout(30);
  }
  await touch([]);
  await page.waitForTimeout(300);
  const stroke = await look();
  await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x: r[0], y: r[1], id: 1}]});
  await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x: r[0], y: r[1], id: 1}, {x: r[0] + 60, y: r[1], id: 2}]});
  await page.waitForTimeout(300);
  await touch([]);
  await page.waitForTimeout(300);
  const next = await look();
  await page.tap("#keyboard");
  await page.keyboard.insertText("c");
  await page.waitForTimeout(500);
  const cleared = await look();
  console.log(`paint by touch: a finger painted ${stroke.painted} pixels; two fingers took the colour ${next.corner} ` +
              `after ${stroke.corner}; the keyboard's C left ${cleared.painted}`);
  if (stroke.painted <= before.painted) fail("paint: a finger does not paint");
  if (next.corner === stroke.corner) fail("paint: two fingers are not the right button");
  if (cleared.painted !== before.painted) fail("paint: C from the phone's keyboard does not clear");
  await page.context().close();
}

// --- axe-core on every page, in each of its modes ----------------------------
{
  const axeSource = await readFile(new URL("./node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
  const audit = async (page, what) => {
    await page.evaluate(axeSource);
    const found = await page.evaluate(async () => (await window.axe.run(document)).violations.map((v) => `${v.id} (${v.nodes.length})`));
    if (found.length) fail(`axe, ${what}: ${found.join(", ")}`);
    return found.length;
  };
  let audits = 0;
  const pages = ["razir", "urti", "davuz", "showcase", ...examples];
  for (const program of pages) {
    const embed = await open(`${base}/${program}.html?embed=1&${held72}`);
    await held(embed);
    await audit(embed, `${program} embedded`);
    await embed.context().close();
    const page = await open(`${base}/${program}.html?touch-keys=on&${held72}`);
    await held(page);
    await audit(page, `${program} with the on-screen keys`);
    await page.click("#pause");
    await audit(page, `${program} paused`);
    await page.click("#pause");
    await page.click('#touch-keys button[data-key="Escape"]');
    await ended(page);
    await audit(page, `${program} ended`);
    await page.context().close();
    audits += 4;
  }
  const index = await open(`${base}/index.html`);
  await audit(index, "the index");
  await index.context().close();
  console.log(`axe-core: ${audits + 1} audits (each page embedded, with the on-screen keys, paused, ended; the index)`);
}

// --- a picture of one's own -------------------------------------------------
for (const own of ["own.pcx", "own.png"]) {
  const page = await open(`${base}/razir.html?${held72}`);
  await held(page);
  await Promise.all([page.waitForNavigation(), page.setInputFiles("#picture", `${work}/${own}`)]);
  await held(page);
  const result = await compare(page, `${refs}/razir-${own}.png`);
  const log = await page.evaluate(() => document.getElementById("log").textContent.trim());
  console.log(`razir over ${own}: ${result.differ} of 64000 pixels differ from the native frame over the tool's PCX (${log})`);
  if (result.differ !== 0) fail(`razir: not the picture ${own} as the tool makes it`);
  if (own === "own.png") {
    await page.setInputFiles("#picture", `${work}/notes.png`);
    await page.waitForFunction(() => /cannot be read/.test(document.getElementById("status").textContent));
    const said = await page.evaluate(async () => {
      const first = document.getElementById("status").textContent;
      await window.tredici.usePicture(new File([new Uint8Array(60 * 1024 * 1024)], "huge.png"));
      return [first, document.getElementById("status").textContent];
    });
    console.log(`razir: "${said[0]}"; "${said[1]}"`);
    if (!said[0].includes("notes.png cannot be read as a picture")) fail("razir: a file that is no picture was not said");
    if (!said[1].includes("huge.png is too large to read (62914560 bytes; 50 MB at most)")) fail("razir: 60 MB not refused");
  }
  await page.context().close();
}

// --- the pointer ------------------------------------------------------------
{
  // showcase's last scene, held: the page's moves reach the mouse driver, the
  // picture shows the program's pointer where they take it, the desktop
  // arrow is hidden over it, and a click asks for the pointer.
  const page = await open(`${base}/showcase.html?clock=virtual&time=1000000&hold=2300`);
  await held(page);
  await page.evaluate(() => {
    window.lockAsked = 0;
    const s = document.getElementById("screen");
    s.requestPointerLock = () => { window.lockAsked++; };
  });
  const picture = () => page.evaluate(() => Array.from(window.tredici.rgba));
  const box = await page.locator("#screen").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const before = await picture();
  await page.mouse.move(box.x + box.width / 2 + 150, box.y + box.height / 2 + 60, {steps: 10});
  await page.waitForTimeout(500);
  const after = await picture();
  let left = 320, right = -1;
  for (let i = 0; i < 64000; ++i)
    if (before[4 * i] !== after[4 * i] || before[4 * i + 1] !== after[4 * i + 1] || before[4 * i + 2] !== after[4 * i + 2]) {
      left = Math.min(left, i % 320);
      right = Math.max(right, i % 320);
    }
  await page.mouse.click(box.x + 20, box.y + 20);
  const [cursor, asked] = await page.evaluate(() => [getComputedStyle(document.getElementById("screen")).cursor, window.lockAsked]);
  console.log(`showcase, the pointer: the picture changed from column ${left} to ${right}; desktop cursor "${cursor}", ` +
              `pointer lock asked ${asked} time(s)`);
  if (right - left < 30) fail("showcase: the pointer did not follow the page's pointer");
  if (cursor !== "none" || asked < 1) fail("showcase: two pointers over the picture");
  await page.context().close();
}

// --- the settings the page honours ------------------------------------------
{
  // The address, and the picture's box in CSS pixels (the stage is 1024 x 680: whole rows of 3 device pixels for integer).
  const cases = [["aspect=square", 1024, 640], ["fit=integer", 800, 600], ["scale=2", 640, 480], ["", 906, 680]];
  for (const [setting, w, h] of cases) {
    const page = await open(`${base}/razir.html?${held72}&${setting}`, {viewport: {width: 1024, height: 760}});
    await held(page);
    const box = await page.evaluate(() => [window.tredici.screen.style.width, window.tredici.screen.style.height]);
    console.log(`razir ?${setting || "(none)"}: the picture ${box.join(" x ")}`);
    if (box[0] !== `${w}px` || box[1] !== `${h}px`) fail(`razir: ?${setting} gives ${box.join(" x ")}, not ${w} x ${h}`);
    await page.context().close();
  }
  // ?look=crt: WebGL draws the window's scanlines, once a picture row.
  {
    const page = await open(`${base}/razir.html?${held72}&look=crt&webgl=on`, {viewport: {width: 1024, height: 760}});
    await held(page);
    const rows = await page.evaluate(() => {
      const t = window.tredici, s = t.screen, copy = document.createElement("canvas");
      copy.width = s.width;
      copy.height = s.height;
      t.paint();
      copy.getContext("2d").drawImage(s, 0, 0);
      const d = copy.getContext("2d").getImageData(0, 0, s.width, s.height).data;
      // Each row's light over the picture's own: the shot divided by the picture.
      const ratio = [];
      for (let y = 0; y < s.height; ++y) {
        let sum = 0, n = 0;
        for (let x = 0; x < s.width; x += 5) {
          const q = t.rgba.subarray(((Math.floor(y * 200 / s.height) * 320) + Math.floor(x * 320 / s.width)) * 4);
          if (q[0] + q[1] + q[2] < 120) continue;
          sum += (d[(y * s.width + x) * 4] + d[(y * s.width + x) * 4 + 1] + d[(y * s.width + x) * 4 + 2]) / (q[0] + q[1] + q[2]);
          ++n;
        }
        ratio.push(n ? sum / n : 1);
      }
      // The strongest frequency over the height.
      const mean = ratio.reduce((a, v) => a + v, 0) / ratio.length;
      let best = 0, at = 0;
      for (let f = 100; f <= 300; ++f) {
        let re = 0, im = 0;
        ratio.forEach((v, i) => { re += (v - mean) * Math.cos(2 * Math.PI * f * i / ratio.length); im -= (v - mean) * Math.sin(2 * Math.PI * f * i / ratio.length); });
        if (re * re + im * im > best) { best = re * re + im * im; at = f; }
      }
      return [s.height, at];
    });
    console.log(`razir ?look=crt: ${rows[1]} scanlines over the canvas's ${rows[0]} rows`);
    if (rows[1] !== 200) fail("razir: ?look=crt does not draw a line a picture row");
    await page.context().close();
  }
  // ?focus-pause=on: the PC stops while the page has no focus.
  const page = await open(`${base}/razir.html?time=1000000&focus-pause=on`);
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.evaluate(() => { document.hasFocus = () => false; });
  await page.waitForTimeout(300);
  const before = await page.evaluate(() => window.tredici.frames);
  await page.waitForTimeout(1000);
  const during = await page.evaluate(() => window.tredici.frames);
  console.log(`razir ?focus-pause=on: ${during - before} pictures in 1 s without focus`);
  if (during !== before) fail("razir: ?focus-pause=on does not pause without focus");
  await page.context().close();
  // ?help: the page's own keys, not the window's.
  const help = await open(`${base}/razir.html?help`);
  await ended(help);
  const text = await help.evaluate(() => document.getElementById("log").textContent);
  if (text.includes("Ctrl+F10") || !text.includes("the page's Pause button")) fail(`razir: ?help lists keys the page lacks`);
  else console.log("razir ?help: the page's keys");
  await help.context().close();
  // Without JavaScript: the page says what it needs.
  const bare = await open(`${base}/razir.html`, {javaScriptEnabled: false});
  const said = await bare.evaluate(() => document.body.innerText);
  if (!said.includes("turn JavaScript on")) fail("razir: nothing said without JavaScript");
  await bare.context().close();
}

// --- failures in words, other people's sites --------------------------------
async function says(url, pattern, what, b = browser) {
  const page = await open(url, {}, b);
  try {
    await page.waitForFunction((p) => new RegExp(p).test(document.getElementById("status").textContent), pattern.source,
                               {timeout: 20000});
  } catch (e) {
    // Said below.
  }
  const said = await page.evaluate(() => document.getElementById("status").textContent);
  console.log(`${what}: "${said}"`);
  if (!pattern.test(said)) fail(`${what}: not said`);
  await page.context().close();
}
await says(`file://${work}/site/razir.html`, /cannot run from a file:\/\/ address/, "from file://");
await says(`${strictBase}/razir.html`, /Content-Security-Policy/, "a policy without wasm-unsafe-eval");
await says(`${brokenBase}/razir.html`, /could not be loaded/, "a site without razir's script");
// Each file of a page refused by the site in turn (404): said in the page's
// own words, naming the file, with what to try; never left loading. Without
// the watcher or the style the program still runs, and says what is missing.
for (const [file, runs] of [["loading.js", true], ["tredici.js", false], ["tredici.css", true], ["razir.js", false],
                            ["razir.wasm", false], ["razir.data", false]]) {
  const dot = file.lastIndexOf("."), hashed = new RegExp(`/${file.slice(0, dot)}\\.[0-9a-f]{10}\\${file.slice(dot)}(\\?|$)`);
  const context = await browser.newContext({viewport: {width: 1024, height: 800}});
  await context.route(hashed, (route) => route.fulfill({status: 404, contentType: "text/plain", body: "Not Found"}));
  const page = await context.newPage();
  await page.goto(`${base}/razir.html?${held72}`);
  const stem = file.slice(0, dot);
  await page.waitForFunction(([stem, runs]) => {
    const said = document.getElementById("status").textContent + document.getElementById("log").textContent;
    return runs ? window.tredici && window.tredici.frames > 0 && said.includes(stem) : said.includes(stem) && /could not be loaded/.test(said);
  }, [stem, runs], {timeout: 20000}).catch(() => {});
  const [said, loading] = await page.evaluate(() => [document.getElementById("status").textContent + " " +
    document.getElementById("log").textContent.trim(), !!document.getElementById("loading") && !document.getElementById("loading").hidden]);
  console.log(`${file} refused: "${said.trim()}"`);
  if (!said.includes(stem) || !/could not be loaded/.test(said)) fail(`${file} refused: not said`);
  if (!runs && (loading || !/Reload the page/.test(said))) fail(`${file} refused: still loading, or nothing to try`);
  if (/ASSERTIONS|Aborted\(/.test(said)) fail(`${file} refused: said in emscripten's words`);
  if (runs && !(await page.evaluate(() => window.tredici && window.tredici.status === null && window.tredici.frames > 0)))
    fail(`${file} refused: the program should run without it`);
  await context.close();
}
{
  // A server that sends .wasm as octet-stream: emscripten's note about it is
  // for the console, not the visitor's log.
  const page = await open(`${plainBase}/razir.html?${held72}`);
  await held(page);
  const log = await page.evaluate(() => document.getElementById("log").textContent);
  console.log(`a server without application/wasm: the log says "${log.trim()}"`);
  if (/wasm|instantiation/i.test(log)) fail("razir: the visitor sees the server's wasm type");
  await page.context().close();
}
{
  const jitless = await launch(["--disable-gpu", "--js-flags=--jitless"]);
  await says(`${base}/razir.html`, /needs WebAssembly/, "without WebAssembly (jitless)", jitless);
  await jitless.close();
}
{
  // In another site's 320 x 240 frame, without allow="fullscreen": the picture
  // fills the frame, no Full screen button, and the parent hears of the end.
  const src = encodeURIComponent(`${base}/razir.html?embed=1&${held72}`);
  const page = await open(`${otherOrigin}/${refs}/embed.html?src=${src}`);
  const frame = await (await page.waitForSelector("#frame")).contentFrame();
  await frame.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.waitForTimeout(1500);
  const [w, h, fullscreen] = await frame.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return [r.width, r.height, document.getElementById("fullscreen").hidden];
  });
  await frame.focus("#screen");
  await page.keyboard.press("KeyQ");
  await page.waitForFunction(() => window.messages.length > 0, null, {timeout: 20000});
  const message = await page.evaluate(() => window.messages[0]);
  console.log(`embedded in another site's 320 x 240 frame: picture ${w} x ${h}, Full screen ${fullscreen ? "hidden" : "shown"}; ` +
              `the parent heard ${JSON.stringify(message)}`);
  if (w < 318 || !fullscreen || message.tredici !== "ended" || message.status !== 0) fail("razir: embedded badly");
  if (page.errors.length) fail(`embedded: errors ${page.errors.join(" | ")}`);
  await page.context().close();
}

// --- the real clock -----------------------------------------------------------
// Time to the first picture, and the CPU the page's main thread spends.
for (const [program] of programs) {
  const page = await open(`${base}/${program}.html?time=1000000`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.waitForFunction(() => window.tredici && window.tredici.firstFrame !== null, null, {timeout: 30000});
  const first = await page.evaluate(() => window.tredici.firstFrame);
  const metric = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const a = await metric();
  await page.waitForTimeout(4000);
  const b = await metric();
  const cpu = (b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp);
  console.log(`${program}: first picture ${first.toFixed(0)} ms after navigation; ` +
              `main thread busy ${(cpu * 100).toFixed(1)} % of the time on the real clock`);
  if (program === "razir") {
    // A hidden tab pauses the PC: no pictures meanwhile, and afterwards the
    // clock goes on from where it stopped instead of catching up.
    const hide = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", {value: h, configurable: true});
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await hide(true);
    await page.waitForTimeout(300);
    const before = await page.evaluate(() => window.tredici.frames);
    await page.waitForTimeout(1500);
    const during = await page.evaluate(() => window.tredici.frames);
    await hide(false);
    await page.waitForTimeout(1000);
    const after = await page.evaluate(() => window.tredici.frames);
    console.log(`${program}: hidden, ${during - before} pictures in 1.5 s; shown again, ${after - during} in 1 s`);
    if (during !== before) fail(`${program}: pictures came while the tab was hidden`);
    if (after - during < 5 || after - during > 15) fail(`${program}: not ten pictures a second after the pause`);
  }
  await page.context().close();
}
// Retraces on time: davuz's own count at the end (?stats=on), after 5 s.
// A timer set from a timer, which chromium holds to 4 ms at least, made
// them 2.8 ms late on average; a busy machine can make one run late too,
// so a second run decides.
async function pacing() {
  const page = await open(`${base}/davuz.html?stats=on`);
  await page.waitForFunction(() => window.tredici && window.tredici.firstFrame !== null, null, {timeout: 30000});
  await page.waitForTimeout(5000);
  await page.focus("#screen");
  await page.keyboard.press("KeyQ");
  await ended(page);
  const log = await page.evaluate(() => document.getElementById("log").textContent);
  await page.context().close();
  const m = /handled ([\d.]+) ms late at most, ([\d.]+) ms on average/.exec(log);
  console.log(`davuz, pacing: ${m ? m[0] : log.trim()}`);
  return m ? Number(m[2]) : Infinity;
}
if ((await pacing()) > 2 && (await pacing()) > 2) fail("davuz: retraces handled more than 2 ms late on average");
{
  // The CPU of the page at device-pixel ratios 1, 2 and 3: every renderer and
  // the GPU process together, from the browser's own process list, davuz in a
  // 1024 x 800 window. The machine has no GPU: chromium composites on the CPU,
  // and WebGL (asked for) runs on SwiftShader.
  const system = await browsers.flat.newBrowserCDPSession();
  const cpu = async () => {
    const {processInfo} = await system.send("SystemInfo.getProcessInfo");
    const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
    return {renderer: sum("renderer"), gpu: sum("GPU"), at: performance.now()};
  };
  for (const [ratio, webgl] of [[1, "on"], [2, "on"], [3, "on"], [1, ""], [2, ""], [3, ""]]) {
    const page = await open(`${base}/davuz.html?time=1000000&webgl=${webgl}`, {deviceScaleFactor: ratio}, browsers.flat);
    await page.waitForFunction(() => window.tredici && window.tredici.firstFrame !== null, null, {timeout: 30000});
    await page.waitForTimeout(1000);
    const a = await cpu(), f0 = await page.evaluate(() => window.tredici.frames);
    await page.waitForTimeout(5000);
    const b = await cpu(), f1 = await page.evaluate(() => window.tredici.frames);
    const seconds = (b.at - a.at) / 1000;
    const [kind, w, h] = await page.evaluate(() => [window.tredici.screenView.kind, window.tredici.screen.width, window.tredici.screen.height]);
    console.log(`davuz at DPR ${ratio}: ${kind} canvas ${w} x ${h}; renderer ${((b.renderer - a.renderer) / seconds * 100).toFixed(1)} % ` +
                `+ GPU process ${((b.gpu - a.gpu) / seconds * 100).toFixed(1)} % of a core; ` +
                `${((f1 - f0) / seconds).toFixed(1)} pictures a second`);
    await page.context().close();
  }
}
{
  // A slow link (DevTools' Slow 3G: 400 kbit/s, 2,000 ms a request): the
  // program's name and a bar that moves from the moment the page shows, and
  // the first picture within 6.5 s.
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", {offline: false, latency: 2000, downloadThroughput: 50000,
                                                      uploadThroughput: 50000});
  await page.goto(`${base}/razir.html?time=1000000`, {waitUntil: "commit"});
  await page.waitForSelector("#loading progress", {timeout: 20000});
  const [shown, moving, at] = await page.evaluate(() => {
    const bar = document.getElementById("progress");
    return [!document.getElementById("loading").hidden, !bar.hasAttribute("value") || bar.value > 0, performance.now()];
  });
  await page.waitForFunction(() => window.tredici && window.tredici.firstFrame !== null, null, {timeout: 60000});
  const first = await page.evaluate(() => window.tredici.firstFrame);
  console.log(`razir at Slow 3G: the page shows at ${at.toFixed(0)} ms with ${shown ? "its name and" : "no"} ` +
              `${moving ? "a moving bar" : "a bar standing still"}; first picture ${first.toFixed(0)} ms after navigation`);
  if (!shown || !moving) fail("razir: nothing moves while loading");
  if (first > 6500) fail("razir: the first picture at Slow 3G comes after 6.5 s");
  await page.context().close();
}
for (const b of Object.values(browsers)) await b.close();
process.exit(failed ? 1 : 0);
