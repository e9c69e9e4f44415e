// A page of one's own (tredici_add_page in a project built around the
// engine), in chromium as a visitor meets it: the picture it holds at
// retrace 72 on the virtual clock is the native program's frame, on WebGL and
// on the 2D canvas; the picture has the keys, and a key ends the program with
// status 0; nothing is logged.
//     node own_page_test.mjs URL PROGRAM REFERENCE-URL
import {compare, ended, held, held72, launch, openPage} from "./page_helpers.mjs";

const [base, program, ref] = process.argv.slice(2);
let failed = false;
const fail = (what) => { console.log("FAIL " + what); failed = true; };
for (const [kind, args] of [["webgl", ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]], ["2d", ["--disable-gpu"]]]) {
  const browser = await launch(args);
  const page = await openPage(browser, `${base}/${program}.html?${held72}${kind === "webgl" ? "&webgl=on" : ""}`);
  await held(page);
  const result = await compare(page, ref);
  console.log(`${program} (${result.kind}): ${result.differ} of 64000 pixels differ from the native frame`);
  if (result.kind !== kind) fail(`${program}: drawn by ${result.kind}, not ${kind}`);
  if (result.differ !== 0) fail(`${program}: not the native frame`);
  if (result.scaled > 2) fail(`${program}: the canvas does not show the picture`);
  await page.keyboard.press("KeyQ");
  await ended(page);
  const status = await page.evaluate(() => window.tredici.status);
  if (status !== 0) fail(`${program}: status ${status} after a key`);
  if (page.errors.length) fail(`${program}: errors in the console: ${page.errors.join(" | ")}`);
  await browser.close();
}
process.exit(failed ? 1 : 0);
