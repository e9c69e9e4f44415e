#!/usr/bin/env bash
# A headless run recorded as a GIF: it decodes to the expected frames and
# delays, and it took far less time to make than it lasts.
set -euo pipefail
razir=$1 pictures=$2 python=$3 davuz=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$pictures/fondo.pcx" "$pictures/imm5.pcx" "$work/"
cd "$work"
# 700 retraces: ten seconds of scene, a hundred razir frames.
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=700 TREDICI_GIF=run.gif "$razir"
[ ! -e run.gif.part ] || { echo "temporary file left behind"; exit 1; }
# Shown from the first retrace to the mode switch after the 700th, the last picture for 20 ms.
"$python" "$here/gif_check.py" run.gif 95 $(( (699 * 359200 * 1000 / 25175000) + 20 ))

# davuz turns its palette every frame: a frame palette each time, none kept
# past its frame (the sanitizer build's leak check sees to that; the palette
# comes back to the first one, frame without a palette of its own, a few times
# in 5,000 frames).
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=5000 TREDICI_GIF=davuz.gif "$davuz"
"$python" - <<'PY'
from PIL import Image
im = Image.open("davuz.gif")
frames = 0
try:
    while True:
        frames += 1
        im.seek(im.tell() + 1)
except EOFError:
    pass
assert frames > 100, frames
PY
