#!/usr/bin/env bash
# Full screen in a real window under Xvfb (1920 x 1080), without a window
# manager and with openbox: --fullscreen=on opens the window the size of the
# screen showing the held frame, Alt+Enter goes back to a window and again to
# full screen with nothing cut off, and a key ends razir with status 0.
set -euo pipefail
razir=$1 pictures=$2 python=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures" fondo.pcx
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=ref.png "$razir"
window_asan="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
shows_frame() {  # the window's picture is the frame (the drawing may take a moment without a GPU)
    for _ in $(seq 40); do
        xwd -silent -id "$1" | convert xwd:- shot.png
        "$python" "$here/compare_window.py" shot.png ref.png >compare.log 2>&1 && return 0
        sleep 0.25
    done
    cat compare.log
    return 1
}
for wm in none openbox; do
    [ $wm = openbox ] && ! command -v openbox >/dev/null && { echo "no openbox: that half left out"; continue; }
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"display-$wm" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "display-$wm" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "display-$wm")
    if [ $wm = openbox ]; then
        openbox >/dev/null 2>&1 &
        sleep 1
    fi
    ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_HOLD=72 \
        "$razir" --fullscreen=on &
    pid=$!
    id=$(xdotool search --sync --name '^razir$' | head -1)
    for _ in $(seq 50); do [ "$(geometry "$id")" = 1920x1080 ] && break; sleep 0.1; done
    [ "$(geometry "$id")" = 1920x1080 ] || fail "$wm: full screen is $(geometry "$id"), not 1920x1080"
    shows_frame "$id" || fail "$wm: full screen does not show the frame"
    xdotool windowfocus --sync "$id" key alt+Return
    for _ in $(seq 50); do [ "$(geometry "$id")" != 1920x1080 ] && break; sleep 0.1; done
    [ "$(geometry "$id")" != 1920x1080 ] || fail "$wm: Alt+Enter did not go back to a window"
    shows_frame "$id" || fail "$wm: the window does not show the frame"
    xdotool windowfocus --sync "$id" key alt+Return
    for _ in $(seq 50); do [ "$(geometry "$id")" = 1920x1080 ] && break; sleep 0.1; done
    [ "$(geometry "$id")" = 1920x1080 ] || fail "$wm: full screen again is $(geometry "$id")"
    shows_frame "$id" || fail "$wm: full screen again is cut off"
    xdotool windowfocus --sync "$id" key space
    status=0; wait $pid || status=$?
    [ "$status" = 0 ] || fail "$wm: status $status"
    [ $wm = openbox ] && kill %openbox 2>/dev/null || true
    kill $xvfb
    echo "$wm: full screen, a window, full screen again, each showing the frame"
done
