#!/usr/bin/env bash
# The CRT look (--look=crt) where people see it: in a real window under
# Xvfb at two scales (its scanlines once a picture row, its grille where
# there are 3 pixels a column), in F12's large screenshot, and in PNGs
# recorded at 5x6 and 4:3; a GIF stays the picture's own 256 colours.
set -euo pipefail
razir=$1 pictures=$2 python=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures" fondo.pcx
fake_home
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=ref.png "$razir"

# Recordings: the look at 5x6 and 4:3; GIF never.
for size in 5x6 4:3; do
    env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_RECORD=$size TREDICI_LOOK=crt \
        TREDICI_PNG="crt-${size/:/}.png" "$razir"
    "$python" "$here/crt_check.py" "crt-${size/:/}.png" ref.png
done
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_RECORD=5x6 TREDICI_LOOK=crt \
    TREDICI_GIF=crt.gif "$razir"
"$python" - <<'PY'
from PIL import Image
g = Image.open("crt.gif")
g.seek(g.n_frames - 1)
frame, ref = g.convert("RGB").load(), Image.open("ref.png").convert("RGB").load()
assert all(frame[x, y] == ref[x // 5, y // 6] for y in range(0, 1200, 7) for x in range(0, 1600, 7)), "the GIF has a look"
print("crt.gif: the frame's own colours in whole 5 x 6 blocks")
PY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
window_asan="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
for scale in 2 4; do
    ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_HOLD=72 \
        TREDICI_SCALE=$scale TREDICI_LOOK=crt "$razir" &
    pid=$!
    id=$(xdotool search --sync --name '^razir$' | head -1)
    shown=no
    for _ in $(seq 60); do
        sleep 0.5
        xwd -silent -id "$id" | convert xwd:- "window-$scale.png"
        if "$python" "$here/crt_check.py" "window-$scale.png" ref.png >check.log 2>&1; then shown=yes; break; fi
    done
    cat check.log
    [ "$shown" = yes ] || { echo "scale $scale: not the CRT look"; exit 1; }
    if [ "$scale" = 4 ]; then
        xdotool windowfocus --sync "$id" key F12
        for _ in $(seq 50); do [ -s "$shots/razir-shot-001-4x3.png" ] && break; sleep 0.1; done
        "$python" "$here/crt_check.py" "$shots/razir-shot-001-4x3.png" ref.png
    fi
    xdotool windowfocus --sync "$id" key space
    status=0; wait $pid || status=$?
    [ "$status" = 0 ] || { echo "status $status"; exit 1; }
done
echo "the CRT look: lines once a picture row at 640 x 480, 1280 x 960 and 1600 x 1200, the grille where it fits"
