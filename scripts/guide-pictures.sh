#!/usr/bin/env bash
# The guide's pictures, made by the project's own recorder: a still of each
# example at a fixed retrace (docs/guide/NAME.png, kept in the repository),
# and with --gif a GIF of its first seconds (docs/guide/NAME.gif; 1-4 MB
# each, so made here rather than kept).
#   scripts/guide-pictures.sh BUILD [--gif]
set -euo pipefail
build=$(realpath "$1") gif=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/docs/guide"
mkdir -p "$out"
cd "$here/pictures"
for example in plasma starfield fire scroller paint rotozoom crossfade; do
    retraces=140
    [ "$example" = crossfade ] && retraces=300
    record=(TREDICI_PNG="$out/$example.png")
    [ "$gif" = --gif ] && record=(TREDICI_GIF="$out/$example.gif")
    env -u DISPLAY -u WAYLAND_DISPLAY TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 \
        TREDICI_MOUSE=on TREDICI_KEYS=$retraces "${record[@]}" "$build/examples/$example"
    echo "made $out/$example.${record[0]%%=*}" | sed "s/TREDICI_PNG/png/; s/TREDICI_GIF/gif/"
done
