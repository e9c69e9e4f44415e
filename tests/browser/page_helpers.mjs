// What the browser tests share: chromium launched as the tests run it, a
// page opened with its console errors kept, waiting for a held picture, and
// the held picture compared with the native frame.
import {chromium} from "playwright-core";

const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
export const launch = (args = []) => chromium.launch({executablePath, args: ["--no-sandbox", ...args]});
export const held72 = `clock=virtual&time=1000000&hold=72`;

export async function openPage(b, url, options = {}) {
  const context = await b.newContext({viewport: {width: 1024, height: 800}, ...options});
  const page = await context.newPage();
  page.errors = [];
  page.on("console", (m) => { if (m.type() === "error") page.errors.push(m.text()); });
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await page.goto(url);
  return page;
}

// The frames stop coming once the program is held.
export async function held(page) {
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  let last = -1;
  for (let i = 0; i < 100; ++i) {
    const n = await page.evaluate(() => window.tredici.frames);
    if (n === last) return;
    last = n;
    await page.waitForTimeout(300);
  }
}

export const ended = (page) => page.waitForFunction(() => window.tredici.status !== null, null, {timeout: 30000});

// The held picture against the native frame, and the canvas's own pixels,
// drawn afresh, against the picture at the centre of each of its pixels.
export async function compare(page, ref) {
  return page.evaluate(async (ref) => {
    const img = await createImageBitmap(await (await fetch(ref)).blob());
    const c = document.createElement("canvas");
    c.width = 320;
    c.height = 200;
    c.getContext("2d").drawImage(img, 0, 0);
    const want = c.getContext("2d").getImageData(0, 0, 320, 200).data;
    const t = window.tredici, shown = t.rgba;
    let differ = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== shown[i] || want[i + 1] !== shown[i + 1] || want[i + 2] !== shown[i + 2]) ++differ;
    // Read back in the task that drew it (a WebGL canvas keeps no buffer after).
    const s = t.screen, copy = document.createElement("canvas");
    copy.width = s.width;
    copy.height = s.height;
    t.paint();
    copy.getContext("2d").drawImage(s, 0, 0);
    const sc = copy.getContext("2d").getImageData(0, 0, s.width, s.height).data;
    let sum = 0, n = 0;
    for (let y = 0; y < 200; y += 7)
      for (let x = 0; x < 320; x += 7) {
        const sx = Math.floor((x + 0.5) * s.width / 320), sy = Math.floor((y + 0.5) * s.height / 200);
        for (let k = 0; k < 3; ++k) sum += Math.abs(sc[(sy * s.width + sx) * 4 + k] - want[(y * 320 + x) * 4 + k]);
        n += 3;
      }
    return {differ, scaled: sum / n, kind: t.screenView.kind, size: [s.width, s.height, s.style.width, s.style.height]};
  }, ref);
}
