#!/usr/bin/env bash
# A headless run recorded as a GIF: it decodes to the expected frames and
# delays, each image exactly the headless frame of its retrace (every
# program, native and 4:3), and it took far less time to make than it lasts.
set -euo pipefail
razir=$1 pictures=$2 python=$3 davuz=$4 urti=$5 showcase=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures"
# 700 retraces: ten seconds of scene, a hundred razir frames.
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=700 TREDICI_GIF=run.gif "$razir"
[ ! -e run.gif.part ] || { echo "temporary file left behind"; exit 1; }
# Shown from the first picture of the scene (retrace 8: the loader's wait and the
# first frame's seven) to the mode switch after the 700th, the last for 20 ms;
# the blank screen before it is not recorded.
"$python" "$here/gif_check.py" run.gif 95 $(( (692 * 359200 * 1000 / 25175000) + 20 ))
"$python" - <<'PY'
from PIL import Image
im = Image.open("run.gif")
assert len(set(im.convert("L").getdata())) > 1, "the first frame is blank"
PY
# At 4:3: 640 x 480, each pixel in whole pixels, the same pictures.
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=small.png TREDICI_GIF=big.gif "$razir" \
    --record=native
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=big.png TREDICI_GIF=big.gif "$razir" \
    --record=4:3
"$python" - <<'PY'
from PIL import Image
small, big, gif = Image.open("small.png"), Image.open("big.png"), Image.open("big.gif")
assert big.size == (640, 480) and gif.size == (640, 480), (big.size, gif.size)
s, b = small.convert("RGB").load(), big.convert("RGB").load()
for y in range(480):
    for x in range(640):
        assert b[x, y] == s[x // 2, y * 200 // 480], (x, y)
PY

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

# Every image, as a viewer composes it (transparent pixels, local palettes,
# rectangles), is exactly the frame of its retrace: every program, both sizes.
for program in "$razir" "$urti" "$davuz" "$showcase"; do
    name=$(basename "$program")
    rm -rf "frames-$name"
    TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=400 "$program" --png-frames="frames-$name" \
        --gif="$name.gif" >/dev/null
    TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=400 "$program" --record=4:3 --gif="$name-4x3.gif" >/dev/null
    "$python" "$here/gif_exact.py" "$name.gif" "frames-$name"
    "$python" "$here/gif_exact.py" "$name-4x3.gif" "frames-$name"
done
# 5x6: 1600 x 1200, every pixel a whole 5 x 6 block, in the GIF and the PNG.
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=400 "$razir" --record=5x6 --gif=razir-5x6.gif \
    --png=razir-5x6.png >/dev/null
TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=400 "$razir" --png=razir-native.png >/dev/null
"$python" "$here/gif_exact.py" razir-5x6.gif frames-razir
"$python" - <<'PY'
from PIL import Image
big, small = Image.open("razir-5x6.png"), Image.open("razir-native.png")
assert big.size == (1600, 1200), big.size
b, s = big.convert("RGB").load(), small.convert("RGB").load()
assert all(b[x, y] == s[x // 5, y // 6] for y in range(1200) for x in range(1600)), "not whole 5 x 6 blocks"
PY

# As small as gifsicle -O3 makes the same GIF, within 10 % (gifsicle only measures).
if command -v gifsicle >/dev/null; then
    for program in "$razir" "$davuz"; do
        for size in native 4:3; do
            TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=700 "$program" --record=$size --gif=size.gif >/dev/null
            gifsicle -O3 size.gif -o best.gif 2>/dev/null
            ours=$(stat -c %s size.gif) best=$(stat -c %s best.gif)
            echo "$(basename "$program") $size: $ours bytes, gifsicle -O3 $best"
            [ $((ours * 10)) -le $((best * 11)) ] || { echo "more than 1.1 times gifsicle -O3's size"; exit 1; }
        done
    done
fi
