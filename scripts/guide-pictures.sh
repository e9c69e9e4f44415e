#!/usr/bin/env bash
# The guide's pictures, made by the project's own recorder on the virtual
# clock (the same every time): a still of each example at a fixed retrace
# (docs/guide/NAME.png), and a GIF of the first seconds of three of them
# (docs/guide/NAME.gif: starfield, fire and rotozoom; the others' GIFs would
# take 1-4 MB each, their colours changing all over the picture).
#   scripts/guide-pictures.sh BUILD
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/docs/guide"
mkdir -p "$out"
cd "$here/pictures"
record() {  # EXAMPLE RETRACES SETTING=FILE
    env -u DISPLAY -u WAYLAND_DISPLAY TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 \
        TREDICI_MOUSE=on TREDICI_KEYS="$2" "$3" "$build/examples/$1"
    echo "made ${3#*=}"
}
for example in plasma starfield fire scroller paint rotozoom crossfade; do
    retraces=140
    [ "$example" = crossfade ] && retraces=300
    record "$example" "$retraces" TREDICI_PNG="$out/$example.png"
done
record starfield 210 TREDICI_GIF="$out/starfield.gif"
record fire 70 TREDICI_GIF="$out/fire.gif"
record rotozoom 70 TREDICI_GIF="$out/rotozoom.gif"
