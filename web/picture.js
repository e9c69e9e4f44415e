// A picture of one's own: PNG, JPEG or GIF decoded by the browser, or any
// PCX, made into the PCX the program reads by the project's own converter
// (the picture tool's, compiled for the page): fitted to 320 x 200 as seen
// at 4:3, reduced to 256 colours. Kept for the tab, read at the next start.
"use strict";

const MAX_PICTURE_BYTES = 50 * 1024 * 1024;  // a phone's photo is 3-12 MB
const MAX_PICTURE_PIXELS = 48e6;

let converterReady = null;

// The converter, loaded the first time a picture is chosen.
function converter(script, wasm) {
  if (!converterReady) {
    converterReady = new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = script;
      s.onload = () => TrediciPictures({locateFile: (p) => (p.endsWith(".wasm") ? wasm : p)}).then(resolve, reject);
      s.onerror = () => reject(new Error(`${script} could not be loaded`));
      document.head.appendChild(s);
    });
  }
  return converterReady;
}

function isPcx(bytes) { return bytes.length >= 128 && bytes[0] === 10 && bytes[1] <= 5 && bytes[2] === 1; }

// The file as the PCX the program reads, or an Error that says why not.
async function pictureToPcx(file, script, wasm) {
  if (file.size > MAX_PICTURE_BYTES)
    throw new Error(`${file.name} is too large to read (${file.size} bytes; 50 MB at most)`);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const m = await converter(script, wasm);
  const run = (input, call) => {
    const p = m._malloc(input.length);
    m.HEAPU8.set(input, p);
    const n = call(p);
    m._free(p);
    if (n < 0) throw new Error(`${file.name}: ${m.UTF8ToString(m._convert_error())}`);
    return m.HEAPU8.slice(m._convert_result(), m._convert_result() + n);
  };
  if (isPcx(bytes)) return run(bytes, (p) => m._convert_pcx(p, bytes.length));
  let image;
  try {
    image = await createImageBitmap(new Blob([bytes]), {colorSpaceConversion: "none", premultiplyAlpha: "none"});
  } catch (e) {
    throw new Error(`${file.name} cannot be read as a picture (a PNG, JPEG, GIF or PCX can)`);
  }
  if (image.width * image.height > MAX_PICTURE_PIXELS)
    throw new Error(`${file.name} has too many pixels (${image.width} x ${image.height}; 48 million at most)`);
  const c = document.createElement("canvas");
  c.width = image.width;
  c.height = image.height;
  const cx = c.getContext("2d", {willReadFrequently: true});
  cx.fillStyle = "#000";  // what shows through where the picture is transparent
  cx.fillRect(0, 0, c.width, c.height);
  cx.drawImage(image, 0, 0);
  const rgba = cx.getImageData(0, 0, c.width, c.height).data;
  return run(rgba, (p) => m._convert_rgba(p, image.width, image.height));
}
