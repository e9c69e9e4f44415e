#!/usr/bin/env bash
# A real window under Xvfb: it shows the headless frame, a key ends the
# program with status 0, and so does closing the window.
set -euo pipefail
razir=$1 pictures=$2 closer=$3 python=$4 echo_keys=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures" fondo.pcx
fake_home  # screenshots go to the pictures folder: a home of the test's own
start_xvfb

# The system's GL driver and D-Bus libraries leave a few allocations behind at
# exit (in modules already unloaded, so they cannot be suppressed by name):
# leak checking is off for the window runs only; every other check stays.
window_asan="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=ref.png "$razir"

# The window holds retrace 72: it shows the frame razir had finished when the
# key came at retrace 70 (the loader took retrace 1, so its frames end at 7k + 1).
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_CLOCK=virtual TREDICI_TIME=1000000 TREDICI_HOLD=72 "$razir" &
pid=$!
id=$(xdotool search --sync --name '^razir$' | head -1)
# Drawing is slow without a GPU: look until the held frame is there (or give up).
shown=no
for _ in $(seq 60); do
    sleep 0.5
    xwd -silent -id "$id" | convert xwd:- shot.png
    if "$python" "$here/compare_window.py" shot.png ref.png >compare.log 2>&1; then shown=yes; break; fi
done
cat compare.log
[ "$shown" = yes ] || exit 1
# The window's icon is the program's, the one its launcher shows (256 x 256).
if [ -e "$(dirname "$razir")/../share/icons/tredici-razir.png" ]; then
    icon=$(xprop -id "$id" -f _NET_WM_ICON 32c _NET_WM_ICON | head -c 200 || true)  # (xprop's pipe cut short)
    grep -q '_NET_WM_ICON(CARDINAL) = 256, 256,' <<<"$icon" || { echo "$icon"; echo "the window has no icon of its own"; exit 1; }
fi
# F12 saves a screenshot and Alt+Enter toggles full screen; neither reaches
# the program (any key would end razir).
xdotool windowfocus --sync "$id" key F12 key alt+Return key alt+Return
for _ in $(seq 50); do [ -s "$shots/razir-shot-001-4x3.png" ] && break; sleep 0.1; done
[ -s "$shots/razir-shot-001.png" ] && [ -s "$shots/razir-shot-001-4x3.png" ] || { echo "no screenshot in $shots"; exit 1; }
cp "$shots/razir-shot-001.png" "$shots/razir-shot-001-4x3.png" .
# What was saved is said in the title for about two seconds (who started
# the program from a menu sees no stderr), then the title is the program's.
wait_for "xdotool getwindowname $id | grep -q '^razir - saved razir-shot-001'" 20 ||
    { xdotool getwindowname "$id"; echo "F12: the title does not say what was saved"; exit 1; }
wait_for "[ \"\$(xdotool getwindowname $id)\" = razir ]" 50 ||
    { xdotool getwindowname "$id"; echo "F12: the title stays"; exit 1; }
sleep 0.5
kill -0 $pid 2>/dev/null || { echo "the PC's own keys reached the program"; exit 1; }
"$python" - <<'PY'
from PIL import Image
small, large, ref = Image.open("razir-shot-001.png"), Image.open("razir-shot-001-4x3.png"), Image.open("ref.png")
assert small.mode == "P" and small.size == (320, 200), (small.mode, small.size)
assert large.size == (1600, 1200), large.size
# Whole 5 x 6 blocks of the frame's pixels.
l, r = large.convert("RGB").load(), ref.convert("RGB").load()
for y in range(1200):
    for x in range(1600):
        assert l[x, y] == r[x // 5, y // 6], (x, y)
assert list(small.convert("RGB").getdata()) == list(ref.convert("RGB").getdata()), "screenshot differs from the frame"
PY
xdotool windowfocus --sync "$id" key space
status=0; wait $pid || status=$?
[ "$status" = 0 ] || { echo "status $status after a key"; exit 1; }

# Every key reaches the program: characters beyond ASCII as code page 437
# (é 82h) or, where it has none (€), as a key without a character; Alt
# without one.
ASAN_OPTIONS=$window_asan KEY_ECHO_OUT="$work/keys.out" TREDICI_HOST=window TREDICI_TIME=1000000 "$echo_keys" &
pid=$!
id=$(xdotool search --sync --name "^key_echo$" | head -1)
sleep 1
# The characters the keymap lacks get key codes of their own first: xdotool
# would otherwise change the keymap for the moment it types each, and a
# window on a loaded machine may read the key after the change is undone.
map_keysyms eacute EuroSign
for key in eacute EuroSign alt+x alt+eacute z; do
    xdotool windowfocus --sync "$id" key --delay 100 "$key"
    sleep 0.6
done
status=0; wait $pid || status=$?
[ "$status" = 0 ] || { echo "keys: status $status"; exit 1; }
want="key 00 82
key 56 00
key 2d 00
key 56 00"
[ "$(cat "$work/keys.out")" = "$want" ] || { diff <(echo "$want") "$work/keys.out"; echo "window: not the keys typed"; exit 1; }

# A scale too large for the screen: the largest that fits, said in one line.
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 "$razir" --scale=5 2>scale.err &
pid=$!
id=$(xdotool search --sync --name '^razir$' | head -1)
sleep 0.5
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
xdotool windowfocus --sync "$id" key space
status=0; wait $pid || status=$?
[ "$status" = 0 ] || { echo "scale: status $status"; exit 1; }
[ "$geometry" = 1280x960 ] || { echo "scale: the window is $geometry, not 1280x960"; exit 1; }
[ "$(wc -l <scale.err)" = 1 ] && grep -q 'does not fit the screen (1280 x 1024): scale 4 (1280 x 960) instead' scale.err ||
    { cat scale.err; echo "scale: not the one line"; exit 1; }

# Fitted in whole multiples: the window opens at the largest such picture
# that fits (4 rows a line, 1066 x 800 on this 1280 x 1024 screen), the
# picture filling it to the corners.
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 TREDICI_HOLD=71 "$razir" --fit=integer &
pid=$!
id=$(xdotool search --sync --name '^razir$' | head -1)
wait_for "xwd -silent -id $id | convert xwd:- integer.png 2>/dev/null && '$python' -c \"
import sys; from PIL import Image; im = Image.open('integer.png').convert('RGB'); w, h = im.size
sys.exit(0 if all(sum(im.getpixel(p)) > 30 for p in [(1, 1), (w - 2, 1), (1, h - 2), (w - 2, h - 2)]) else 1)\"" 100 ||
    { echo "integer: bars around the picture"; exit 1; }
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
xdotool windowfocus --sync "$id" key space
status=0; wait $pid || status=$?
[ "$status" = 0 ] || { echo "integer: status $status"; exit 1; }
[ "$geometry" = 1066x800 ] || { echo "integer: the window is $geometry, not 1066x800"; exit 1; }
# On two more screens, each an X server of its own: 5 rows a line on 1920 x
# 1080, 3 on 1366 x 768.
for entry in 1920x1080:1333x1000 1366x768:800x600; do
    (
        trap 'kill $(jobs -p) 2>/dev/null || true' EXIT  # this screen's X server too
        start_xvfb "${entry%%:*}" "$work/display-${entry%%:*}"
        ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 TREDICI_HOLD=71 "$razir" --fit=integer &
        pid=$!
        id=$(xdotool search --sync --name '^razir$' | head -1)
        sleep 0.5
        geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
        xdotool windowfocus --sync "$id" key space
        wait $pid
        [ "$geometry" = "${entry#*:}" ] || { echo "integer on ${entry%%:*}: the window is $geometry, not ${entry#*:}"; exit 1; }
    ) || exit 1
done

# Closing the window counts as a key.
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 "$razir" &
pid=$!
xdotool search --sync --name '^razir$' >/dev/null
sleep 0.5
"$closer" razir
status=0; wait $pid || status=$?
[ "$status" = 0 ] || { echo "status $status after closing the window"; exit 1; }

complete_gif() { [ "$(head -c 6 "$1")" = GIF89a ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 3b ]; }
no_temporaries() { ! ls -a | grep -q '\.part'; }

# A signal closes the window, completes the recording and ends by that signal.
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 TREDICI_GIF=term.gif "$razir" &
pid=$!
xdotool search --sync --name '^razir$' >/dev/null
sleep 0.5
kill -TERM $pid
status=0; wait $pid 2>/dev/null || status=$?
[ "$status" = 143 ] || { echo "status $status after SIGTERM"; exit 1; }
complete_gif term.gif || { echo "SIGTERM: the GIF is not complete"; exit 1; }
no_temporaries || { echo "SIGTERM: a temporary file was left"; exit 1; }

# The X connection killed from outside: one line, status 1, the GIF complete.
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 TREDICI_GIF=lost.gif "$razir" 2>lost.err &
pid=$!
id=$(xdotool search --sync --name '^razir$' | head -1)
sleep 0.5
xdotool windowkill "$id"
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { echo "the program hangs after its X connection was killed"; kill -KILL $pid; exit 1; }
status=0; wait $pid || status=$?
[ "$status" = 1 ] || { echo "status $status after the X connection was lost"; cat lost.err; exit 1; }
grep -q 'tredici: the connection to the X display was lost' lost.err || { echo "no message"; cat lost.err; exit 1; }
! grep -q 'XIO\|X Error' lost.err || { echo "a raw X error was printed"; cat lost.err; exit 1; }
complete_gif lost.gif || { echo "lost display: the GIF is not complete"; exit 1; }
no_temporaries || { echo "lost display: a temporary file was left"; exit 1; }

# Screenshots keep a long program name whole, and a failure says so every time.
long=razir-$(printf 'x%.0s' $(seq 90))
cp "$razir" "$long"
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 "./$long" &
pid=$!
id=$(xdotool search --sync --name "^$long\$" | head -1)
sleep 0.5
xdotool windowfocus --sync "$id" key F12
for _ in $(seq 50); do [ -s "$shots/$long-shot-001-4x3.png" ] && break; sleep 0.1; done
[ -s "$shots/$long-shot-001.png" ] || { echo "no screenshot under the long name"; ls "$shots"; exit 1; }
kill -TERM $pid; wait $pid 2>/dev/null || true
ASAN_OPTIONS=$window_asan TREDICI_HOST=window TREDICI_TIME=1000000 "$work/$long" --shots=/proc/shots 2>"$work/shots.err" &
pid=$!
id=$(xdotool search --sync --name "^$long\$" | head -1)
sleep 0.5
xdotool windowfocus --sync "$id" key F12
sleep 0.3
xdotool windowfocus --sync "$id" key F12
for _ in $(seq 50); do [ "$(grep -c 'could not write the screenshot' shots.err)" = 2 ] && break; sleep 0.1; done
[ "$(grep -c 'could not write the screenshot' shots.err)" = 2 ] || { echo "a failed screenshot went unsaid"; cat shots.err; exit 1; }
kill -TERM $pid; wait $pid 2>/dev/null || true

# Pause stops the PC: on the virtual clock no frame is made until Pause again;
# the title says so. Ctrl+F10 grabs the pointer and says how to let it go.
mkdir paused-frames
ASAN_OPTIONS=$window_asan "$razir" --host=window --clock=virtual --keys=none --png-frames=paused-frames \
    --time=1000000 &
pid=$!
id=$(xdotool search --sync --name '^razir$' | head -1)
xdotool windowfocus --sync "$id" key Pause
for _ in $(seq 50); do xdotool getwindowname "$id" | grep -q paused && break; sleep 0.1; done
xdotool getwindowname "$id" | grep -q 'paused (Pause goes on)' || { echo "the title does not say paused"; exit 1; }
sleep 0.3
before=$(ls paused-frames | wc -l)
sleep 1
after=$(ls paused-frames | wc -l)
[ "$before" = "$after" ] || { echo "frames went on while paused: $before, then $after"; exit 1; }
xdotool windowfocus --sync "$id" key Pause
for _ in $(seq 50); do [ "$(ls paused-frames | wc -l)" -gt "$after" ] && break; sleep 0.1; done
[ "$(ls paused-frames | wc -l)" -gt "$after" ] || { echo "no frames after the pause"; exit 1; }
xdotool windowfocus --sync "$id" key ctrl+F10
for _ in $(seq 50); do xdotool getwindowname "$id" | grep -q 'Ctrl+F10 releases' && break; sleep 0.1; done
xdotool getwindowname "$id" | grep -q 'Ctrl+F10 releases the pointer' || { echo "no grab"; exit 1; }
xdotool key ctrl+F10
for _ in $(seq 50); do xdotool getwindowname "$id" | grep -q 'Ctrl+F10' || break; sleep 0.1; done
! xdotool getwindowname "$id" | grep -q 'Ctrl+F10' || { echo "the grab was not released"; exit 1; }
kill -TERM $pid; wait $pid 2>/dev/null || true

# A recording that fails while the window is up (the disk fills: here a file
# size limit) is said in the title at once, not only at the end.
(ulimit -f 16; ASAN_OPTIONS=$window_asan exec "$razir" --host=window --keys=none --gif=full.gif --time=1000000) \
    2>full.err &
pid=$!
id=$(xdotool search --sync --name '^razir' | head -1)
for _ in $(seq 100); do xdotool getwindowname "$id" | grep -q 'recording failed' && break; sleep 0.1; done
xdotool getwindowname "$id" | grep -q 'the recording failed' || { echo "a failed recording went unsaid in the title"; exit 1; }
kill -TERM $pid; wait $pid 2>/dev/null || true
[ ! -e full.gif ] || { echo "a failed GIF was left"; exit 1; }
echo "window: picture, screenshot, full screen, key, close, signal, lost display, pause, grab and a failed recording all right"
