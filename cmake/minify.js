// A page's script made smaller in place (terser: whitespace, comments, local
// names; the names other scripts use, top-level and properties, kept), for
// fewer bytes on a slow link. The readable source is in web/.
//     node cmake/minify.js FILE...     (terser found through NODE_PATH)
"use strict";
const fs = require("fs");
const {minify} = require("terser");

(async () => {
  for (const file of process.argv.slice(2)) {
    const text = fs.readFileSync(file, "utf8");
    const result = await minify(text, {ecma: 2020, compress: {passes: 2}, mangle: true, format: {comments: false}});
    fs.writeFileSync(file, result.code + "\n");
  }
})().catch((e) => {
  console.error(`minify: ${e.message}`);
  process.exit(1);
});
