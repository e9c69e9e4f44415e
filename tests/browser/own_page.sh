#!/usr/bin/env bash
# A page of one's own in chromium against the same program built natively:
# the native frame of retrace 72 made first, the site served as a site
# would serve it (scripts/serve-web.py), then own_page_test.mjs. Playwright
# is installed (npm ci, from the lock file) into NODE-DIR once.
#     tests/browser/own_page.sh SITE PROGRAM NATIVE-PROGRAM NODE-DIR
set -euo pipefail
site=$(realpath "$1") program=$2 native=$(realpath "$3") node_dir=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$site" "$work/site"
mkdir -p "$work/frames" "$work/site/test-refs"
(cd "$work" && env -u DISPLAY TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_KEYS=80 \
    TREDICI_PNG_FRAMES=frames "$native")
cp "$work/frames/frame-000072.png" "$work/site/test-refs/$program.png"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/../../scripts/serve-web.py" "$work/site" "$port" >"$work/server.log" 2>&1 &
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/$program.html" >/dev/null && break; sleep 0.1; done
mkdir -p "$node_dir"
cp "$here/package.json" "$here/package-lock.json" "$here/page_helpers.mjs" "$here/own_page_test.mjs" "$node_dir/"
# Installed again whenever the lock file has changed.
cmp -s "$node_dir/package-lock.json" "$node_dir/installed-lock.json" 2>/dev/null ||
    { (cd "$node_dir" && npm ci --no-audit --no-fund >/dev/null) && cp "$node_dir/package-lock.json" "$node_dir/installed-lock.json"; }
node "$node_dir/own_page_test.mjs" "http://127.0.0.1:$port" "$program" "test-refs/$program.png"
