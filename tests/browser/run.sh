#!/usr/bin/env bash
# The pages in a real browser: each program's native headless frame made
# first, the pages served on localhost as a site would serve them
# (scripts/serve-web.py), then page_test.mjs in chromium. Playwright is
# installed (npm ci, from the lock file) into NODE-DIR once.
#     tests/browser/run.sh SITE NATIVE-BUILD [NODE-DIR]    (NATIVE-BUILD/browser-test)
set -euo pipefail
site=$(realpath "$1") native=$(realpath "$2") node_dir=$(realpath -m "${3:-$2/browser-test}")
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
pictures="$root/pictures"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$site" "$work/site"
rm -rf "$work/site/test-refs"
mkdir "$work/site/test-refs"
frame72() {  # FOLDER BINARY: the frame of retrace 72, where the page holds the picture
    mkdir -p "$1/frames"
    (cd "$1" && env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=80 \
        TREDICI_PNG_FRAMES=frames "$2")
}
for entry in razir/razir:fondo.pcx razir/urti:fondo.pcx davuz/davuz:imm5.pcx showcase/showcase:vista.pcx; do
    binary=${entry%%:*} picture=${entry#*:} program=$(basename "${entry%%:*}")
    mkdir -p "$work/$program"
    cp "$pictures/$picture" "$work/$program/"
    frame72 "$work/$program" "$native/$binary"
    cp "$work/$program/frames/frame-000072.png" "$work/site/test-refs/$program.png"
done
# The examples' frames of retrace 72 on the virtual clock (some wait by the
# calendar, which the real clock would make vary), with the mouse driver.
examples=$(cd "$root/examples" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||' | tr '\n' ' ')
export EXAMPLES=$examples  # for page_test.mjs
for example in $examples; do
    mkdir -p "$work/$example/frames"
    cp "$pictures/fondo.pcx" "$pictures/vista.pcx" "$pictures/walker.pcx" "$work/$example/"
    (cd "$work/$example" && env -u DISPLAY TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 \
        TREDICI_MOUSE=on TREDICI_KEYS=80 TREDICI_PNG_FRAMES=frames "$native/examples/$example")
    cp "$work/$example/frames/frame-000072.png" "$work/site/test-refs/$example.png"
done
# Pictures of one's own (written by Pillow): an 8-bit PCX the engine reads
# as it stands, and a truecolour PNG that the picture tool fits and reduces.
/usr/bin/python3 - "$work/own.pcx" "$work/own.png" <<'PY'
import sys
from PIL import Image
im = Image.new("P", (320, 200))
im.putpalette([v for i in range(256) for v in (i, (i * 3) % 256, 255 - i)])
im.putdata([(x // 2 + y) % 256 for y in range(200) for x in range(320)])
im.save(sys.argv[1])
rgb = Image.new("RGB", (320, 200))
rgb.putdata([(x * 255 // 319, y * 255 // 199, (x * y) % 256) for y in range(200) for x in range(320)])
rgb.save(sys.argv[2])
PY
printf 'not a picture\n' >"$work/notes.png"
for own in own.pcx own.png; do
    mkdir -p "$work/over-$own"
    if [ "$own" = own.png ]; then
        "$native/tools/tredici-pictures" from-png --fit "$work/own.png" "$work/over-$own/fondo.pcx"
    else
        cp "$work/own.pcx" "$work/over-$own/fondo.pcx"
    fi
    frame72 "$work/over-$own" "$native/razir/razir"
    cp "$work/over-$own/frames/frame-000072.png" "$work/site/test-refs/razir-$own.png"
done
# Another site's page with razir in a frame (no allow="fullscreen").
cat >"$work/site/test-refs/embed.html" <<'HTML'
<!doctype html><html lang="en"><head><meta charset="utf-8"><title>another site</title>
<link rel="icon" href="data:,"><script src="embed.js" defer></script></head>
<body><iframe id="frame" width="320" height="240" title="razir"></iframe></body></html>
HTML
cat >"$work/site/test-refs/embed.js" <<'JS'
window.messages = [];
window.addEventListener("message", (e) => window.messages.push(e.data));
document.getElementById("frame").src = new URLSearchParams(location.search).get("src");
JS
# Another site's page where the visitor is typing in a search box while the
# demo in its frame loads; it can ask the demo for the keys.
cat >"$work/site/test-refs/embed-box.html" <<'HTML'
<!doctype html><html lang="en"><head><meta charset="utf-8"><title>another site, typing</title>
<link rel="icon" href="data:,"><script src="embed-box.js" defer></script></head>
<body><main><h1>Search</h1><input id="box" aria-label="Search" autofocus>
<iframe id="frame" width="640" height="480" title="razir"></iframe></main></body></html>
HTML
cat >"$work/site/test-refs/embed-box.js" <<'JS'
window.messages = [];
window.addEventListener("message", (e) => window.messages.push(e.data));
const frame = document.getElementById("frame");
frame.src = new URLSearchParams(location.search).get("src");
window.askForKeys = () => frame.contentWindow.postMessage({tredici: "focus"}, "*");
document.getElementById("box").focus();
JS
# A site that leaves out the one thing the pages need, and one with a file missing.
cp -r "$work/site" "$work/broken"
rm "$work/broken"/razir.*.js*
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port) strict=$(free_port) broken=$(free_port) other=$(free_port) plain=$(free_port)
python3 "$root/scripts/serve-web.py" "$work/site" "$port" >"$work/server.log" 2>&1 &
python3 "$root/scripts/serve-web.py" "$work/site" "$strict" "--csp=default-src 'self'; script-src 'self'" \
    >/dev/null 2>&1 &
python3 "$root/scripts/serve-web.py" "$work/broken" "$broken" >/dev/null 2>&1 &
python3 "$root/scripts/serve-web.py" "$work/site" "$other" "--csp=" >/dev/null 2>&1 &  # another site, its own policy
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$plain" >/dev/null 2>&1 &  # no types, no policy
for p in "$port" "$strict" "$broken" "$other" "$plain"; do
    for _ in $(seq 50); do curl -sf "http://127.0.0.1:$p/index.html" >/dev/null && break; sleep 0.1; done
done
# What the server sends: types, compression and caching as a site should.
headers() { curl -s -o /dev/null -D - -H 'Accept-Encoding: br, gzip' "http://127.0.0.1:$port/$1" | tr -d '\r'; }
wasm=$(cd "$work/site" && ls razir.*.wasm | grep -v '\.br$\|\.gz$')
h=$(headers "$wasm")
for want in "Content-Type: application/wasm" "Content-Encoding: br" "Cache-Control: public, max-age=31536000, immutable" \
            "Content-Security-Policy: default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"; do
    grep -qF "$want" <<<"$h" || { echo "FAIL $wasm is served without '$want':"; echo "$h"; exit 1; }
done
headers razir.html | grep -qF "Cache-Control: no-cache" || { echo "FAIL razir.html is cached"; exit 1; }
grep -q '<script>' "$work/site/razir.html" && { echo "FAIL razir.html has an inline script"; exit 1; }
echo "the server: $wasm as application/wasm, brotli, cached for a year; the page revalidated; no inline script"
# A run recorded natively for a page to replay: showcase in a real terminal
# (tmux) on the real clock, a key moving it on now and then, and its frames.
mkdir -p "$work/showcase-terminal/frames" "$work/paint" "$work/host"
cp "$pictures/vista.pcx" "$work/showcase-terminal/"
cp "$pictures/fondo.pcx" "$pictures/vista.pcx" "$pictures/walker.pcx" "$work/paint/"
cp "$root/tests/host/input_log.py" "$work/host/"
cat >"$work/showcase-terminal.sh" <<SH
cd '$work/showcase-terminal' && env -u TREDICI_HOST '$native/showcase/showcase' --host=terminal \
    --record-input=../showcase-terminal.log --png-frames=frames 2>err; echo \$? >status; sleep 30
SH
tmux -S "$work/tmux" new-session -d -s show -x 120 -y 45 "bash $work/showcase-terminal.sh"
sleep 2
for _ in 1 2 3 4; do tmux -S "$work/tmux" send-keys -t show x; sleep 1; done
tmux -S "$work/tmux" send-keys -t show Escape
for _ in $(seq 100); do [ -s "$work/showcase-terminal/status" ] && break; sleep 0.1; done
tmux -S "$work/tmux" kill-server 2>/dev/null || true
[ "$(cat "$work/showcase-terminal/status" 2>/dev/null)" = 0 ] ||
    { echo "FAIL showcase in tmux: $(cat "$work/showcase-terminal/err" 2>/dev/null)"; exit 1; }
mkdir -p "$node_dir"
cp "$here/package.json" "$here/package-lock.json" "$here/page_test.mjs" "$here/replay_test.mjs" "$here/page_helpers.mjs" \
    "$node_dir/"
# Installed again whenever the lock file has changed.
cmp -s "$node_dir/package-lock.json" "$node_dir/installed-lock.json" 2>/dev/null ||
    { (cd "$node_dir" && npm ci --no-audit --no-fund >/dev/null) && cp "$node_dir/package-lock.json" "$node_dir/installed-lock.json"; }
node "$node_dir/replay_test.mjs" "http://127.0.0.1:$port" "$work" "$native"
node "$node_dir/page_test.mjs" "http://127.0.0.1:$port" "http://localhost:$other" "http://127.0.0.1:$strict" \
    "http://127.0.0.1:$broken" "http://127.0.0.1:$plain" "$work" test-refs
