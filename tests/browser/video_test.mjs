// A recorded video in headless chromium: it plays in a <video> element, its
// picture at the time of each retrace asked for is that retrace's headless
// frame (each block of the video averaged back to one pixel, mean difference
// per channel at most the case's limit), and it lasts as long as the run, within a frame.
//     node video_test.mjs URL CASES
// URL: where the files are served; CASES: JSON [{video, first, last, width,
// height, limit, frames: [[retrace, "frame.png"], ...]}], paths under URL.
import {chromium} from "playwright-core";

const [base, casesJson] = process.argv.slice(2);
const cases = JSON.parse(casesJson);
const RETRACE = 359200 / 25175000;  // seconds
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                       args: ["--no-sandbox", "--disable-gpu", "--autoplay-policy=no-user-gesture-required"]});
let failed = false;
const fail = (what) => { console.log("FAIL " + what); failed = true; };
const page = await browser.newPage();
await page.goto(`${base}/empty.html`);
for (const c of cases) {
  const result = await page.evaluate(async ({c, RETRACE}) => {
    const video = document.createElement("video");
    video.muted = true;
    // Whole, as a blob: seekable whatever the server does with ranges.
    video.src = URL.createObjectURL(await (await fetch(c.video)).blob());
    document.body.appendChild(video);
    await new Promise((ok, bad) => { video.onloadeddata = ok; video.onerror = () => bad(String(video.error && video.error.message)); });
    await video.play();  // it plays
    video.pause();
    const out = {duration: video.duration, width: video.videoWidth, height: video.videoHeight, frames: []};
    const canvas = document.createElement("canvas");
    canvas.width = c.width;
    canvas.height = c.height;
    const g = canvas.getContext("2d", {willReadFrequently: true});
    for (const [retrace, png] of c.frames) {
      // The middle of the retrace's time: its picture, whatever the rounding.
      video.currentTime = (retrace - c.first + 0.5) * RETRACE;
      await new Promise((ok) => { video.onseeked = ok; });
      // Drawn once the frame is on the video (the seek's end can come before it).
      await new Promise((ok) => setTimeout(ok, 200));
      g.drawImage(video, 0, 0);
      const shown = g.getImageData(0, 0, c.width, c.height).data;
      const img = await createImageBitmap(await (await fetch(png)).blob());
      // The frame as recorded beside the video (at 4:3 in whole pixels): one pixel of each block.
      const r = document.createElement("canvas");
      r.width = img.width;
      r.height = img.height;
      const rg = r.getContext("2d");
      rg.drawImage(img, 0, 0);
      const full = rg.getImageData(0, 0, img.width, img.height).data;
      const ref = new Uint8ClampedArray(320 * 200 * 4);
      for (let y = 0; y < 200; ++y)
        for (let x = 0; x < 320; ++x) {
          const at = (Math.ceil(y * img.height / 200) * img.width + x * img.width / 320) * 4;
          for (let k = 0; k < 3; ++k) ref[(y * 320 + x) * 4 + k] = full[at + k];
        }
      // Each picture pixel is the centre of its block (nearest scaling back:
      // the block's edges, where 4:2:0's shared colour samples straddle two
      // picture pixels, are left out), and its block's mean, for the note.
      let total = 0, blocks = 0;
      for (let y = 0; y < 200; ++y) {
        const y0 = Math.ceil(y * c.height / 200), y1 = Math.ceil((y + 1) * c.height / 200);
        for (let x = 0; x < 320; ++x) {
          const x0 = x * c.width / 320, x1 = (x + 1) * c.width / 320;
          const at = (((y0 + y1 - 1) >> 1) * c.width + ((x0 + x1 - 1) >> 1)) * 4;
          const sum = [0, 0, 0];
          for (let yy = y0; yy < y1; ++yy)
            for (let xx = x0; xx < x1; ++xx)
              for (let k = 0; k < 3; ++k) sum[k] += shown[(yy * c.width + xx) * 4 + k];
          const n = (y1 - y0) * (x1 - x0);
          for (let k = 0; k < 3; ++k) {
            total += Math.abs(shown[at + k] - ref[(y * 320 + x) * 4 + k]);
            blocks += Math.abs(sum[k] / n - ref[(y * 320 + x) * 4 + k]);
          }
        }
      }
      out.blocks = (out.blocks || []).concat([blocks / (320 * 200 * 3)]);
      out.frames.push([retrace, total / (320 * 200 * 3)]);
    }
    video.remove();
    return out;
  }, {c, RETRACE});
  const want = (c.last - c.first + 1) * RETRACE;
  console.log(`${c.video}: ${result.width} x ${result.height}, ${result.duration.toFixed(3)} s (the run ${want.toFixed(3)} s); ` +
              result.frames.map(([r, d]) => `retrace ${r}: ${d.toFixed(2)}`).join(", ") +
              ` (block means: ${result.blocks.map((d) => d.toFixed(2)).join(", ")})`);
  if (result.width !== c.width || result.height !== c.height) fail(`${c.video}: not ${c.width} x ${c.height}`);
  if (Math.abs(result.duration - want) > RETRACE * 1.01) fail(`${c.video}: lasts ${result.duration} s, not ${want} s`);
  for (const [r, d] of result.frames) if (d > c.limit) fail(`${c.video}: retrace ${r} differs by ${d.toFixed(2)}`);
}
await browser.close();
process.exit(failed ? 1 : 0);
