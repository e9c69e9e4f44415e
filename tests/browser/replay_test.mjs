// Runs saved on a page replayed natively, and native runs replayed on a
// page, in chromium: razir and showcase played by keys and paint by the
// pointer on their pages, their logs saved with Save the run (during the run
// and after its end) and replayed headless by the native programs, every
// checkpoint passed (each a hash of the page's own picture), the PNG frames
// at the checkpoints hashing to the page's pictures, and the last frame the
// page's last picture; a showcase run recorded natively in a terminal
// replayed on its page, every checkpoint passed and its last picture the
// native one; a log edited, and a log of another program, said in words;
// axe-core on the page replaying and after.
//     node replay_test.mjs BASE WORK NATIVE-BUILD
// WORK holds FOLDER/ for each program with its pictures, and
// showcase-terminal.log with showcase-terminal/frames (run.sh makes them).
import {execFileSync, spawnSync} from "node:child_process";
import {readFileSync, readdirSync} from "node:fs";
import {ended, launch, openPage} from "./page_helpers.mjs";

const [base, work, native] = process.argv.slice(2);
let failed = false;
const fail = (what) => {
  console.log(`FAIL ${what}`);
  failed = true;
};

// The picture the page kept at the end (or at its last screenshot): its
// colours, pixel by pixel.
const pagePicture = (page) => page.evaluate(() => {
  const t = window.tredici, out = [];
  for (let i = 0; i < 64000; ++i) out.push(t.rgb[t.index[i] * 3], t.rgb[t.index[i] * 3 + 1], t.rgb[t.index[i] * 3 + 2]);
  return out;
});

// A PNG frame's colours, decoded by the browser.
const pngPicture = (page, file) => page.evaluate(async (b64) => {
  const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const img = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
  const c = document.createElement("canvas");
  c.width = 320;
  c.height = 200;
  c.getContext("2d").drawImage(img, 0, 0);
  const d = c.getContext("2d").getImageData(0, 0, 320, 200).data, out = [];
  for (let i = 0; i < d.length; i += 4) out.push(d[i], d[i + 1], d[i + 2]);
  return out;
}, readFileSync(file).toString("base64"));

const differing = (a, b) => {
  let n = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
  return n;
};

const lastFrame = (folder) => `${folder}/${readdirSync(folder).filter((f) => f.endsWith(".png")).sort().pop()}`;

// How many records of each kind a log has (tests/host/input_log.py reads it).
const kinds = (log) => JSON.parse(execFileSync("/usr/bin/python3", ["-c",
  "import collections, json, sys; sys.path.insert(0, sys.argv[1]); import input_log; " +
  "print(json.dumps(collections.Counter(r['kind'] for r in input_log.read(open(sys.argv[2], 'rb').read())[1])))",
  `${work}/host`, log]).toString());
const checkpoints = (log) => kinds(log).checkpoint || 0;

// The PNG frames of a folder at the log's checkpoints, each hashed as the
// log hashes a picture (its mode, its pixels, its palette: an indexed PNG
// keeps all three): the retraces whose frame is not the logged picture.
const CHECK_FRAMES = `
import sys
from PIL import Image
sys.path.insert(0, sys.argv[1])
import input_log
def fnv(data, h=0xcbf29ce484222325):
    for c in data:
        h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
differ, checked = [], 0
for r in input_log.read(open(sys.argv[2], "rb").read())[1]:
    if r["kind"] != "checkpoint":
        continue
    im = Image.open(f"{sys.argv[3]}/frame-{r['value']:06d}.png")
    palette = bytes(im.getpalette()[:768]).ljust(768, b"\\0")
    checked += 1
    if fnv(palette, fnv(im.tobytes(), fnv(bytes([0x13])))) != r["hash"]:
        differ.append(r["value"])
print(checked, *differ)
`;
const framesAtCheckpoints = (log, frames) => {
  const [checked, ...differ] = execFileSync("/usr/bin/python3", ["-c", CHECK_FRAMES, `${work}/host`, log, frames])
    .toString().trim().split(" ").map(Number);
  return {checked, differ};
};

// The native program replays the log headless, its frames as PNGs.
function replayNatively(binary, folder, log, frames) {
  execFileSync("mkdir", ["-p", frames]);
  const r = spawnSync(`${native}/${binary}`, [`--replay=${log}`, "--host=headless", `--png-frames=${frames}`],
                      {cwd: folder, env: {PATH: process.env.PATH, HOME: process.env.HOME}, encoding: "utf8"});
  return {status: r.status, said: (r.stderr + r.stdout).trim()};
}

// Save the run: the download the page makes, kept as `file`.
async function saveRun(page, file) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-run")]);
  const name = download.suggestedFilename();
  await download.saveAs(file);
  return name;
}

// axe-core on a page as it stands: what it finds is a failure.
const axeSource = readFileSync(new URL("./node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
async function audit(page, what) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations.map((v) => `${v.id} (${v.nodes.length})`));
  if (found.length) fail(`axe, ${what}: ${found.join(", ")}`);
}

const browser = await launch();

// Played on a page, saved, replayed natively.
const played = [
  {program: "razir", binary: "razir/razir", play: async (page) => {
    await page.waitForTimeout(2500);
    await page.keyboard.press("x");
  }, holds: {key: 1}},
  {program: "showcase", binary: "showcase/showcase", play: async (page) => {
    for (let i = 0; i < 3; ++i) {
      await page.waitForTimeout(1200);
      await page.keyboard.press("Enter");
    }
    await page.waitForTimeout(800);
    await page.keyboard.press("Escape");
  }, during: true, holds: {key: 4}},
  {program: "paint", binary: "examples/paint", play: async (page) => {
    const box = await page.locator("#screen").boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 0; i < 30; ++i) await page.mouse.move(box.x + box.width / 2 + i * 6, box.y + box.height / 2 + i * 2);
    await page.mouse.up();
    await page.waitForTimeout(1000);
    await page.mouse.down({button: "right"});
    await page.mouse.up({button: "right"});
    await page.mouse.down();
    for (let i = 0; i < 20; ++i) await page.mouse.move(box.x + box.width / 3, box.y + box.height / 3 + i * 5);
    await page.mouse.up();
    await page.waitForTimeout(1500);
    await page.keyboard.press("c");
    await page.waitForTimeout(500);
    await page.keyboard.press("Escape");
  }, holds: {motion: 20, buttons: 4, key: 2}},
];
for (const {program, binary, play, during, holds} of played) {
  const page = await openPage(browser, `${base}/${program}.html`, {acceptDownloads: true});
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.waitForTimeout(500);
  await page.locator("#screen").focus();
  let duringLog = null;
  if (during) {
    await page.waitForTimeout(1500);
    duringLog = `${work}/${program}-during.log`;
    await saveRun(page, duringLog);
    await page.locator("#screen").focus();
  }
  await play(page);
  await ended(page);
  const status = await page.evaluate(() => window.tredici.status);
  const log = `${work}/${program}-page.log`;
  const name = await saveRun(page, log);
  if (!new RegExp(`^${program}-\\d{8}-\\d{6}\\.log$`).test(name)) fail(`${program}: the saved run is named ${name}`);
  const has = kinds(log);
  for (const [kind, least] of Object.entries(holds))
    if ((has[kind] || 0) < least) fail(`${program}: the saved run holds ${has[kind] || 0} ${kind} records, not ${least} or more`);
  const shown = await pagePicture(page);
  const r = replayNatively(binary, `${work}/${program}`, log, `${work}/${program}-page-frames`);
  if (r.status !== status) fail(`${program}: the page's run ended with ${status}, its native replay with ${r.status}: ${r.said}`);
  const differ = differing(shown, await pngPicture(page, lastFrame(`${work}/${program}-page-frames`)));
  if (differ) fail(`${program}: the native replay's last frame differs from the page's last picture in ${differ} pixels`);
  const at = framesAtCheckpoints(log, `${work}/${program}-page-frames`);
  if (at.differ.length || !at.checked) fail(`${program}: the native frames at retraces ${at.differ} are not the page's`);
  console.log(`${program}: played on its page (${Object.keys(holds).map((k) => `${has[k] || 0} ${k}`).join(", ")} ` +
              `records), saved (${name}, ${readFileSync(log).length} bytes), replayed natively ` +
              `with status ${r.status}: its PNG frames at the ${at.checked} checkpoints the page's pictures, the last frame ` +
              `${differ ? "differs" : "the page's"}`);
  if (duringLog) {
    const d = replayNatively(binary, `${work}/${program}`, duringLog, `${work}/${program}-during-frames`);
    if (d.status !== 0) fail(`${program}: the run saved while it went on replays natively with ${d.status}: ${d.said}`);
    console.log(`${program}: saved while it went on, replayed natively to where it was saved (status ${d.status}, ` +
                `${checkpoints(duringLog)} checkpoints)`);
  }
  if (page.errors.length) fail(`${program}: the page logged errors: ${page.errors.join("; ")}`);
  await page.context().close();
}

// A native run (showcase in a terminal) replayed on its page, and the same
// log edited, and given to another program's page.
const replayOnPage = async (program, log, name, audited = false) => {
  const page = await openPage(browser, `${base}/${program}.html`);
  await page.waitForFunction(() => window.tredici && window.tredici.frames > 0, null, {timeout: 30000});
  await page.setInputFiles("#picture", {name, mimeType: "application/octet-stream", buffer: readFileSync(log)});
  await page.waitForFunction(() => window.tredici && window.tredici.replay &&
                             (window.tredici.frames > 0 || window.tredici.status !== null), null, {timeout: 30000});
  const badge = await page.evaluate(() => [!document.getElementById("replay-badge").hidden,
                                           document.getElementById("replay-badge").textContent,
                                           document.getElementById("status").textContent,
                                           document.getElementById("save-run").hidden, (() => {
                                             const b = document.getElementById("replay-badge").getBoundingClientRect();
                                             const c = window.tredici.screen.getBoundingClientRect();
                                             return b.left >= c.left && b.top >= c.top && b.right <= c.right && b.bottom <= c.bottom;
                                           })()]);
  if (audited) await audit(page, `${program} replaying`);
  // Typed during the replay: not the program's.
  await page.locator("#screen").focus();
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.tredici.status !== null, null, {timeout: 120000});
  if (audited) await audit(page, `${program}'s replay ended`);
  const [status, said] = await page.evaluate(() => [window.tredici.status, document.getElementById("status").textContent]);
  return {page, badge, status, said};
};
{
  const log = `${work}/showcase-terminal.log`;
  const {page, badge, status, said} = await replayOnPage("showcase", log, "showcase-terminal.log", true);
  if (!badge[0] || badge[1] !== "Replay of showcase-terminal.log") fail(`showcase: the replay is not shown as one: ${badge[1]}`);
  if (!/is replaying showcase-terminal\.log/.test(badge[2])) fail(`showcase: the status line says ${badge[2]}`);
  if (!badge[3]) fail("showcase: Save the run is offered during a replay");
  if (!badge[4]) fail("showcase: the replay's mark is not in the picture");
  if (status !== 0 || !/has ended as the recorded run did/.test(said)) fail(`showcase: the replay ended with ${status}: ${said}`);
  const differ = differing(await pagePicture(page), await pngPicture(page, lastFrame(`${work}/showcase-terminal/frames`)));
  if (differ) fail(`showcase: the page's last picture differs from the terminal run's last frame in ${differ} pixels`);
  const at = framesAtCheckpoints(log, `${work}/showcase-terminal/frames`);
  if (at.differ.length || !at.checked) fail(`showcase: the terminal run's frames at retraces ${at.differ} are not its log's`);
  console.log(`showcase: recorded in a terminal, replayed on its page (Esc typed meanwhile not the program's): ` +
              `${checkpoints(log)} checkpoints of the native pictures passed, the last picture ` +
              `${differ ? "differs" : "the terminal run's"}; said "${said}"`);
  await page.context().close();
}
{
  // The last checkpoint's hash changed: the page says where the replay went another way.
  const edited = `${work}/showcase-edited.log`;
  execFileSync("/usr/bin/python3", ["-c",
    "import sys; sys.path.insert(0, sys.argv[1]); import input_log; d = bytearray(open(sys.argv[2], 'rb').read()); " +
    "c = [r for r in input_log.read(bytes(d))[1] if r['kind'] == 'checkpoint'][-1]; d[c['end'] - 1] ^= 1; " +
    "open(sys.argv[3], 'wb').write(d); print(c['value'])", `${work}/host`, `${work}/showcase-terminal.log`, edited]);
  const {page, status, said} = await replayOnPage("showcase", edited, "showcase-edited.log");
  if (status !== 4 || !/went another way than the recorded run at retrace \d+: the picture is not the recorded run's/.test(said))
    fail(`showcase: an edited log ended the replay with ${status}: ${said}`);
  console.log(`showcase: an edited checkpoint: "${said}"`);
  await page.context().close();
}
{
  const {page, status, said} = await replayOnPage("razir", `${work}/showcase-terminal.log`, "showcase-terminal.log");
  if (status !== 2 || said !== "showcase-terminal.log cannot be replayed here: it is a log of showcase, not of razir.")
    fail(`razir: another program's log: ${status}: ${said}`);
  console.log(`razir: another program's log: "${said}"`);
  await page.context().close();
}
await browser.close();
process.exit(failed ? 1 : 0);
