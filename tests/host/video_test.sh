#!/usr/bin/env bash
# Videos of headless runs, as browsers get them: ffprobe finds the codec and
# size asked for, and in headless chromium each plays, shows the headless
# frame of each retrace asked for at that retrace's time, and lasts as long as
# the run (tests/browser/video_test.mjs). Playwright comes from NODE-DIR
# (installed there from the lock file when missing).
#     video_test.sh RAZIR DAVUZ PICTURES NODE-DIR PYTHON
set -euo pipefail
razir=$(realpath "$1") davuz=$(realpath "$2") pictures=$(realpath "$3") node_dir=$(realpath -m "$4") python=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures"
echo '<!doctype html><title>videos</title>' >empty.html
cases="["
first_and_last() {  # the video begins with the first picture that is not one flat colour, and ends with the run
    "$python" - "$1" <<'PY'
import os, sys
from PIL import Image
names = sorted(os.listdir(sys.argv[1]))
first = next(int(n[6:12]) for n in names if len(set(Image.open(os.path.join(sys.argv[1], n)).getdata())) > 1)
print(first, max(int(n[6:12]) for n in names))
PY
}
for program in "$razir" "$davuz"; do
    name=$(basename "$program")
    # The limits of the mean difference: 4:2:0's colour is shared by 2 x 2
    # pixels, which at 5 x 6 blocks straddle two picture pixels in one
    # column of five, at 640 x 480 (rows 2 or 3 tall) in every other row;
    # VP9's quick setting is a little softer than H.264's.
    for video in "$name.mp4 native 1600 1200 h264 1.0" "$name.webm native 1600 1200 vp9 1.2" \
        "$name-4x3.mp4 4:3 640 480 h264 1.8" "$name-4x3.webm 4:3 640 480 vp9 2.0"; do
        read -r file size w h codec limit <<<"$video"
        # The frames of the same run, beside it (a run's randomness is its own).
        TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=300 "$program" --video="$file" --record="$size" \
            --png-frames="frames-$file" >/dev/null 2>"$file.err" || { cat "$file.err"; fail "$file: not recorded"; }
        [ ! -s "$file.err" ] || { cat "$file.err"; fail "$file: messages while recording"; }
        got=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$file")
        [ "$got" = "$codec,$w,$h" ] || fail "$file: ffprobe finds $got, not $codec,$w,$h"
        read -r first last <<<"$(first_and_last "frames-$file")"
        frames=""
        for r in $((first + 10)) 71 150 $((last - 5)); do
            frames="$frames[$r, \"frames-$file/frame-$(printf %06d "$r").png\"],"
        done
        cases="$cases{\"video\": \"$file\", \"first\": $first, \"last\": $last, \"width\": $w, \"height\": $h, \"limit\": $limit, \"frames\": [${frames%,}]},"
    done
done
cases="${cases%,}]"

# Ended by a signal, the video is complete and plays; with the disk full
# (a file size limit), the run ends with status 1 and leaves nothing.
TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 "$razir" --video=signal.mp4 \
    >/dev/null 2>&1 &
pid=$!
sleep 2
kill -TERM $pid
status=0; wait $pid || status=$?
[ "$status" = 143 ] || fail "SIGTERM: status $status"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 signal.mp4)
"$python" -c "import sys; sys.exit(0 if 1.0 < float('$duration') < 5 else 1)" || fail "SIGTERM: the video lasts $duration s"
! ls -a | grep -q '\.part' || fail "a temporary was left"
# Into a FIFO, which cannot be gone back in: a WebM without its index, an
# MP4 in fragments; read as it comes, every frame decodes, as many as the
# same run written to a file has.
for kind in webm mp4; do
    mkfifo "pipe.$kind"
    ffmpeg -v error -i "pipe.$kind" -f framemd5 "piped-$kind.md5" 2>"piped-$kind.err" &
    reader=$!
    # The run needs a reader there at its start: wait until ffmpeg waits on the FIFO.
    for _ in $(seq 100); do grep -q wait_for_partner "/proc/$reader/wchan" 2>/dev/null && break; sleep 0.05; done
    TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=1200 "$razir" --video="pipe.$kind" >/dev/null 2>"pipe-$kind.err" ||
        { cat "pipe-$kind.err"; fail "a $kind into a FIFO: the run failed"; }
    wait $reader || { cat "piped-$kind.err"; fail "a $kind read from a FIFO does not decode"; }
    [ ! -s "piped-$kind.err" ] || { cat "piped-$kind.err"; fail "a $kind read from a FIFO: the decoder complained"; }
    TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=1200 "$razir" --video="file.$kind" >/dev/null
    ffmpeg -v error -i "file.$kind" -f framemd5 "file-$kind.md5"
    piped=$(grep -vc '^#' "piped-$kind.md5") filed=$(grep -vc '^#' "file-$kind.md5")
    [ "$piped" -gt 10 ] && [ "$piped" = "$filed" ] || fail "a $kind from a FIFO has $piped frames, from a file $filed"
done
# A run long enough for several stretches coded side by side (a WebM's
# every 70 pictures, an MP4's every 120): each picture at its retrace's time
# across the joins, decoding times rising, each picture its own frame's.
for kind in mp4 webm; do
    TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=1200 "$razir" --video="long.$kind" \
        --png-frames="frames-long-$kind" >/dev/null
    "$python" "$here/video_stretches.py" "long.$kind" "frames-long-$kind" 5 || fail "long.$kind: see above"
done
status=0
(ulimit -f 64; TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=300 "$davuz" --video=full.webm >/dev/null 2>full.err) ||
    status=$?
[ "$status" = 1 ] || fail "disk full: status $status"
grep -q 'could not write' full.err || { cat full.err; fail "disk full: no message"; }
[ ! -e full.webm ] && ! ls -a | grep -q '\.part' || fail "disk full: a file was left"
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$python" -m http.server --bind 127.0.0.1 --directory "$work" "$port" >server.log 2>&1 &
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/empty.html" >/dev/null && break; sleep 0.1; done
mkdir -p "$node_dir"
cp "$here/../browser/package.json" "$here/../browser/package-lock.json" "$here/../browser/video_test.mjs" "$node_dir/"
# Installed again whenever the lock file has changed.
cmp -s "$node_dir/package-lock.json" "$node_dir/installed-lock.json" 2>/dev/null ||
    { (cd "$node_dir" && npm ci --no-audit --no-fund >/dev/null) && cp "$node_dir/package-lock.json" "$node_dir/installed-lock.json"; }
node "$node_dir/video_test.mjs" "http://127.0.0.1:$port" "$cases"
echo "videos: H.264 in MP4 and VP9 in WebM play in chromium, each retrace's frame at its time"
