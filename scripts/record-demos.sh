#!/usr/bin/env bash
# Records the short GIFs the README shows, headless on the virtual clock, so
# that the same build always makes the same files; at 4:3 (640 x 480, in whole
# pixels), as the window shows them.
# Usage: scripts/record-demos.sh [build folder]   (writes docs/*.gif, and docs/razir.mp4)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$top/docs
mkdir -p "$out"
cd "$top/pictures"
record() {  # program, frames, gif name
    TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_KEYS=$2 TREDICI_GIF="$out/$3.gif" \
        "$build/$1" --record=4:3
    echo "$out/$3.gif: $(stat -c %s "$out/$3.gif") bytes"
}
record razir/razir 560 razir   # 8 seconds
record razir/urti 560 urti
record davuz/davuz 210 davuz   # 3 seconds at 70 frames a second
# razir as a video too, beside its GIF (H.264 in MP4, 1600 x 1200).
if "$build/razir/razir" --help | grep -q -- --video; then
    TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_KEYS=560 "$build/razir/razir" \
        --video="$out/razir.mp4"
    echo "$out/razir.mp4: $(stat -c %s "$out/razir.mp4") bytes"
fi
