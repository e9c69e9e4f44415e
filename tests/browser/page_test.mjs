// Each page in headless chromium: the program runs on the page's canvas, the
// picture it holds at retrace 72 on the virtual clock is the native headless
// frame, a key ends it with status 0, and nothing is logged as an error.
// Then, on the real clock, the time to the first frame and the CPU a second.
// A picture of one's own, chosen on razir's page, is the one it shows.
//     node page_test.mjs URL REFERENCES PICTURE
// URL: where the pages are served; REFERENCES: a path under it holding
// PROGRAM.png, each program's native frame, and razir-own.png, razir's over
// PICTURE.
import {readFile} from "node:fs/promises";
import {chromium} from "playwright-core";

const [base, refs, ownPicture] = process.argv.slice(2);
const programs = [["razir", "KeyQ"], ["urti", "KeyQ"], ["davuz", "KeyQ"], ["showcase", "Escape"]];
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                       args: ["--no-sandbox", "--disable-gpu"]});
let failed = false;
const fail = (what) => { console.log("FAIL " + what); failed = true; };

for (const [program, key] of programs) {
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`${base}/${program}.html?clock=virtual&time=1000000&hold=72`);
  await held(page);  // at retrace 72: the picture stays until a key
  const result = await compare(page, `${refs}/${program}.png`);
  console.log(`${program}: ${result.differ} of 64000 pixels differ from the native frame; ` +
              `the page's canvas ${result.size.join(" x ")}, mean difference ${result.scaled.toFixed(2)}`);
  if (result.differ !== 0) fail(`${program}: not the native frame`);
  if (result.scaled > 2) fail(`${program}: the scaled canvas is not the picture`);
  if (program === "razir") await screenshot(page, program);
  await page.keyboard.press(key);
  await page.waitForFunction(() => window.tredici.status !== null, null, {timeout: 30000});
  const status = await page.evaluate(() => [window.tredici.status, document.getElementById("status").textContent]);
  console.log(`${program}: ${status[1]}`);
  if (status[0] !== 0) fail(`${program}: status ${status[0]}`);
  if (errors.length) fail(`${program}: errors in the console: ${errors.join(" | ")}`);
  await page.close();
}

// The frames stop coming once the program is held.
async function held(page) {
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  let last = -1;
  for (let i = 0; i < 100; ++i) {
    const n = await page.evaluate(() => window.tredici.frames);
    if (n === last) return;
    last = n;
    await page.waitForTimeout(300);
  }
}

async function compare(page, ref) {
  return page.evaluate(async (ref) => {
    const t = window.tredici;
    const shown = t.pictureContext.getImageData(0, 0, 320, 200).data;
    const img = await createImageBitmap(await (await fetch(ref)).blob());
    const c = document.createElement("canvas");
    c.width = 320;
    c.height = 200;
    const cx = c.getContext("2d");
    cx.drawImage(img, 0, 0);
    const want = cx.getImageData(0, 0, 320, 200).data;
    let differ = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== shown[i] || want[i + 1] !== shown[i + 1] || want[i + 2] !== shown[i + 2]) ++differ;
    // The page's canvas, scaled, against the picture sampled at its centre pixels.
    const s = t.screen, sc = s.getContext("2d").getImageData(0, 0, s.width, s.height).data;
    let sum = 0, n = 0;
    for (let y = 0; y < 200; y += 7)
      for (let x = 0; x < 320; x += 7) {
        const sx = Math.floor((x + 0.5) * s.width / 320), sy = Math.floor((y + 0.5) * s.height / 200);
        for (let k = 0; k < 3; ++k) sum += Math.abs(sc[(sy * s.width + sx) * 4 + k] - want[(y * 320 + x) * 4 + k]);
        n += 3;
      }
    return {differ, scaled: sum / n, size: [s.width, s.height, s.style.width, s.style.height]};
  }, ref);
}

async function screenshot(page, program) {
  // The screenshot: an indexed PNG of 320 x 200 that shows the same picture.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
  const png = await readFile(await download.path());
  const indexed = png.readUInt32BE(16) === 320 && png.readUInt32BE(20) === 200 && png[24] === 8 && png[25] === 3;
  const same = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
    const c = document.createElement("canvas");
    c.width = 320;
    c.height = 200;
    c.getContext("2d").drawImage(img, 0, 0);
    const a = c.getContext("2d").getImageData(0, 0, 320, 200).data;
    const b = window.tredici.pictureContext.getImageData(0, 0, 320, 200).data;
    return a.every((v, i) => v === b[i]);
  }, png.toString("base64"));
  console.log(`${program}: screenshot ${download.suggestedFilename()}, ${png.length} bytes, ` +
              `${indexed ? "indexed 320 x 200" : "not indexed 320 x 200"}, ${same ? "the same picture" : "another picture"}`);
  if (!indexed || !same) fail(`${program}: the screenshot is not the indexed picture`);
}

{
  // A picture of one's own on razir's page: the page starts again with it.
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  await page.goto(`${base}/razir.html?clock=virtual&time=1000000&hold=72`);
  await held(page);
  await Promise.all([page.waitForNavigation(), page.setInputFiles("#picture", ownPicture)]);
  await held(page);
  const result = await compare(page, `${refs}/razir-own.png`);
  const log = await page.evaluate(() => document.getElementById("log").textContent.trim());
  console.log(`razir, a picture of one's own: ${result.differ} of 64000 pixels differ from the native frame (${log})`);
  if (result.differ !== 0) fail("razir: not the picture chosen");
  // A file far too large is refused before it is read, and the page stays.
  const said = await page.evaluate(async () => {
    await window.tredici.usePicture(new File([new Uint8Array(60 * 1024 * 1024)], "huge.pcx"));
    return document.getElementById("log").textContent;
  });
  if (!said.includes("huge.pcx is too large to keep (62914560 bytes; 50 MB at most)"))
    fail(`razir: a 60 MB picture was not refused: ${said}`);
  await page.close();
}

{
  // The pointer: the page's moves reach the mouse driver, and the picture
  // shows its pointer where they take it (showcase's last scene, held).
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  await page.goto(`${base}/showcase.html?clock=virtual&time=1000000&hold=2300`);
  await held(page);
  const picture = () => page.evaluate(() => Array.from(window.tredici.pictureContext.getImageData(0, 0, 320, 200).data));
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
  console.log(`showcase, the pointer: the picture changed from column ${left} to ${right} as the pointer moved`);
  if (right - left < 30) fail("showcase: the pointer did not follow the page's pointer");
  await page.close();
}

// The real clock: time from navigation to the first frame, and the CPU the
// page's main thread spends a second.
for (const [program] of programs) {
  const page = await browser.newPage({viewport: {width: 1024, height: 800}});
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(`${base}/${program}.html?time=1000000`);
  await page.waitForFunction(() => window.tredici && window.tredici.firstFrame !== null, null, {timeout: 30000});
  const first = await page.evaluate(() => window.tredici.firstFrame);
  const metric = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const a = await metric();
  await page.waitForTimeout(5000);
  const b = await metric();
  const cpu = (b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp);
  console.log(`${program}: first frame ${first.toFixed(0)} ms after navigation; ` +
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
  await page.close();
}
await browser.close();
process.exit(failed ? 1 : 0);
