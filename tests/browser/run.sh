#!/usr/bin/env bash
# The pages in a real browser: each program's native headless frame made
# first, the pages served on localhost, then page_test.mjs in chromium.
# Playwright is installed (npm ci, from the lock file) into NODE-DIR once.
#     tests/browser/run.sh SITE NATIVE-BUILD [NODE-DIR]    (NATIVE-BUILD/browser-test)
set -euo pipefail
site=$(realpath "$1") native=$(realpath "$2") node_dir=$(realpath -m "${3:-$2/browser-test}")
here=$(cd "$(dirname "$0")" && pwd)
pictures="$here/../../pictures"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$site" "$work/site"
mkdir "$work/site/test-refs"
for entry in razir/razir:fondo.pcx razir/urti:fondo.pcx davuz/davuz:imm5.pcx showcase/showcase:vista.pcx; do
    binary=${entry%%:*} picture=${entry#*:} program=$(basename "${entry%%:*}")
    mkdir -p "$work/$program/frames"
    cp "$pictures/$picture" "$work/$program/"
    # The frame of retrace 72, where the page holds the picture.
    (cd "$work/$program" && env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=80 \
        TREDICI_PNG_FRAMES=frames "$native/$binary")
    cp "$work/$program/frames/frame-000072.png" "$work/site/test-refs/$program.png"
done
# A picture of one's own (written by Pillow), and razir's frame over it.
/usr/bin/python3 - "$work/own.pcx" <<'PY'
import sys
from PIL import Image
im = Image.new("P", (320, 200))
im.putpalette([v for i in range(256) for v in (i, (i * 3) % 256, 255 - i)])
im.putdata([(x // 2 + y) % 256 for y in range(200) for x in range(320)])
im.save(sys.argv[1])
PY
mkdir -p "$work/own/frames"
cp "$work/own.pcx" "$work/own/fondo.pcx"
(cd "$work/own" && env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=80 \
    TREDICI_PNG_FRAMES=frames "$native/razir/razir")
cp "$work/own/frames/frame-000072.png" "$work/site/test-refs/razir-own.png"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >"$work/server.log" 2>&1 &
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done
mkdir -p "$node_dir"
cp "$here/package.json" "$here/package-lock.json" "$here/page_test.mjs" "$node_dir/"
[ -d "$node_dir/node_modules/playwright-core" ] || (cd "$node_dir" && npm ci --no-audit --no-fund >/dev/null)
node "$node_dir/page_test.mjs" "http://127.0.0.1:$port" test-refs "$work/own.pcx"
