#!/usr/bin/env bash
# Real pixels in real terminals under Xvfb: xterm with sixels (as a VT340)
# and kitty with its graphics protocol. The picture is found by asking the
# terminal, matches the headless frame, a key ends the program with status 0,
# and the terminal's settings are as they were. In kitty, keys come by its
# keyboard protocol: Esc at once, Ctrl and Alt told apart, Ctrl+C a key,
# characters beyond ASCII (é, ü) keys too. At 256 and 16 colours the cells
# keep the picture's hues.
set -euo pipefail
razir=$(realpath "$1") pictures=$(realpath "$2") python=$3 echo_keys=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures" fondo.pcx
start_xvfb
map_keysyms eacute udiaeresis
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG=ref.png "$razir"
# Every frame, for the held one: razir's picture changes at retraces 65 and 72.
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=80 TREDICI_PNG_FRAMES=frames "$razir"

# run NAME CLASS END TERMINAL...: razir held at retrace 71 in that terminal,
# ended by the key END.
run() {
    local name=$1 class=$2 end=$3
    shift 3
    cat >"$work/$name.sh" <<RUN
cd "$work"
stty -a >"$work/$name.before"
TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_HOLD=71 "$razir" --stats=on 2>"$work/$name.err"
echo \$? >"$work/$name.status"
stty -a >"$work/$name.after"
RUN
    local pid="" id=""
    # The terminal's visible window (a terminal may make hidden ones too); a
    # busy machine (CI, with other tests beside) may take a while to start
    # it, and a terminal that never shows one is started once more.
    for attempt in 1 2; do
        "$@" bash "$work/$name.sh" >"$work/$name.log" 2>&1 &
        pid=$!
        for _ in $(seq 600); do
            id=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -1) || true
            [ -n "$id" ] && break
            kill -0 $pid 2>/dev/null || break  # the terminal ended without a window
            sleep 0.1
        done
        [ -n "$id" ] && break
        echo "$name: no terminal window (attempt $attempt):"
        cat "$work/$name.log"
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
    done
    [ -n "$id" ] || fail "$name: no terminal window"
    local shown=no
    for _ in $(seq 120); do
        sleep 0.5
        xwd -silent -id "$id" 2>/dev/null | convert xwd:- "$work/$name.png" 2>/dev/null || continue
        if "$python" "$here/compare_terminal.py" "$work/$name.png" frames/frame-000071.png >"$work/$name.compare" 2>&1; then shown=yes; break; fi
    done
    cat "$work/$name.compare" 2>/dev/null || true
    [ "$shown" = yes ] || fail "$name: the terminal does not show the frame"
    # Exactly the held frame, not one the pacing let through before it.
    sleep 1
    xwd -silent -id "$id" | convert xwd:- "$work/$name.png"
    "$python" "$here/compare_held.py" "$work/$name.png" frames/frame-000071.png "$held_limit" \
        frames/frame-000064.png || fail "$name: the held picture is not the held frame"
    xdotool windowfocus --sync "$id" key "$end"
    for _ in $(seq 100); do [ -s "$work/$name.after" ] && break; sleep 0.1; done
    [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ] || { cat "$work/$name.err"; fail "$name: status $(cat "$work/$name.status" 2>/dev/null)"; }
    diff "$work/$name.before" "$work/$name.after" || fail "$name: terminal settings changed"
    wait $pid 2>/dev/null || true
}

if command -v xterm >/dev/null && [ -z "${NO_SIXELS:-}" ]; then
    held_limit=1.0 run xterm XTerm q xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -geometry 100x40+0+0 -e
fi
# echo_in_terminal NAME CLASS KEYS -- TERMINAL...: the keys typed into
# key_echo in that terminal, as it read them, in NAME.out. KEYS are typed
# apart, as a person types; KEY,KEY within one are typed 5 ms apart. Each
# but the last (which ends key_echo) is seen to arrive before the next is
# typed; one that never does is typed once more, said in the log: on a
# loaded machine an X server has been seen to lose a synthetic key on a key
# code it was given for the test (never the bytes a terminal sent).
echo_in_terminal() {
    local name=$1 class=$2 keys=$3
    shift 4
    : >"$work/$name.so-far"
    KEY_ECHO_OUT="$work/$name.out" KEY_ECHO_SO_FAR="$work/$name.so-far" TREDICI_HOST=terminal "$@" "$echo_keys" >"$work/$name.log" 2>&1 &
    local id=""
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "$name: no terminal window"
    sleep 2
    xdotool windowfocus --sync "$id"
    local key last=${keys##* } lines
    for key in $keys; do
        lines=$(wc -l <"$work/$name.so-far")
        xdotool key --delay 5 ${key//,/ }
        if [ "$key" != "$last" ] && ! wait_for "[ \$(wc -l <'$work/$name.so-far') -gt $lines ]" 30; then
            echo "$name: $key did not arrive in 3 s; typed once more"
            xdotool windowfocus --sync "$id" key --delay 5 ${key//,/ }
        fi
        sleep 0.1
    done
    for _ in $(seq 100); do [ -s "$work/$name.out" ] && break; sleep 0.1; done
}
if command -v xterm >/dev/null; then
    # A stock xterm sends Alt+x as a character of its own with the top bit
    # set unless asked for Esc first; characters beyond ASCII are keys too.
    echo_in_terminal xterm_keys XTerm "alt+x eacute alt+a z" -- env LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -geometry 80x24+0+0 -e
    want="key 2d 00
key 00 82
key 1e 00"
    [ "$(cat "$work/xterm_keys.out" 2>/dev/null)" = "$want" ] ||
        { diff <(echo "$want") "$work/xterm_keys.out"; fail "xterm: not the keys typed"; }
fi
if command -v xterm >/dev/null; then
    # A stock xterm (TERM=xterm, 8 colours in terminfo) keeps a 24-bit colour
    # when asked: the cells get 24-bit colour.
    cat >"$work/probe.sh" <<RUN
cd "$work"
env -u COLORTERM TERM=xterm TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_KEYS=30 "$razir" --terminal=quadrants --stats=on 2>"$work/probe.err"
RUN
    xterm -geometry 80x24+0+0 -e bash "$work/probe.sh"
    grep -q 'quadrants in 24-bit colour' "$work/probe.err" ||
        { cat "$work/probe.err"; fail "xterm: its 24-bit colour was not found"; }
fi
# xterm_window NAME XTERM-ARGS...: an xterm started in the background, its
# visible window's id in $id. An xterm that ends without a window (seen once
# on a loaded CI machine: "Can't open display") is started once more, what it
# said shown.
xterm_window() {
    local name=$1 pid attempt
    shift
    for attempt in 1 2; do
        xterm "$@" >"$work/$name.xterm" 2>&1 &
        pid=$!
        id=""
        wait_for 'id=$(xdotool search --onlyvisible --class XTerm 2>/dev/null | head -1); [ -n "$id" ] || ! kill -0 $pid 2>/dev/null' 300
        [ -n "$id" ] && return 0
        echo "$name: no terminal window (attempt $attempt):"
        cat "$work/$name.xterm"
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
    done
    fail "$name: no terminal window"
}
if command -v xterm >/dev/null; then
    # The picture in text cells keeps its shape whatever the cells' size
    # (which xterm tells the kernel): 4:3 within 2 %, in each text mode, at
    # several font sizes.
    for entry in "8 half-blocks" "8 quadrants" "15 half-blocks" "15 quadrants" "11 sextants"; do
        size=${entry% *} mode=${entry#* } name="shape-${entry// /-}"
        cat >"$work/$name.sh" <<RUN
cd "$work"
TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_HOLD=71 "$razir" --terminal=$mode 2>/dev/null
echo \$? >"$work/$name.status"
RUN
        xterm_window "$name" -fa 'DejaVu Sans Mono' -fs "$size" -bg white -b 0 -geometry 90x30+0+0 -e bash "$work/$name.sh"
        sleep 3
        xwd -silent -id "$id" | convert xwd:- "$work/$name.png"
        shape=$("$python" - "$work/$name.png" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
# The picture's own colours: neither the terminal's white nor the black around the picture.
seen = lambda c: 30 < sum(c) < 600
rows = [y for y in range(int(h * 29 / 30)) if any(seen(px[x, y]) for x in range(0, w, 2))]
cols = [x for x in range(w) if any(seen(px[x, y]) for y in range(0, int(h * 29 / 30), 2))]
print(f"{(cols[-1] - cols[0] + 1) / (rows[-1] - rows[0] + 1):.4f} {cols[-1] - cols[0] + 1}x{rows[-1] - rows[0] + 1}")
PY
)
        echo "$name: the picture ${shape#* } pixels, $(echo "${shape% *}" | cut -c1-5):1"
        awk -v s="${shape% *}" 'BEGIN { exit !(s > 4 / 3 * 0.98 && s < 4 / 3 * 1.02) }' || fail "$name: not 4:3 (${shape% *})"
        xdotool windowfocus --sync "$id" key q
        wait_for "[ -s '$work/$name.status' ]" || fail "$name: did not end"
        wait_for '! xdotool search --onlyvisible --class XTerm >/dev/null 2>&1' || true
    done
fi
if command -v xterm >/dev/null; then
    # At 256 and 16 colours the cells keep the picture's hues (a blue sky,
    # green hills, dithered), seen from a little way off: the screen, averaged
    # over 8 x 8 picture pixels, stays close to the frame (the nearest single
    # colours were 16 and 33 from it, the dithered ones 7 and 15).
    for entry in "256 10" "16 20"; do
        depth=${entry% *} limit=${entry#* } name="colours-$depth"
        cat >"$work/$name.sh" <<RUN
cd "$work"
TERM=xterm-256color TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_HOLD=71 "$razir" --terminal=quadrants --colours=$depth 2>/dev/null
echo \$? >"$work/$name.status"
RUN
        xterm_window "$name" -fa 'DejaVu Sans Mono' -fs 8 -bg white -b 0 -geometry 100x36+0+0 -e bash "$work/$name.sh"
        sleep 3
        xwd -silent -id "$id" | convert xwd:- "$work/$name.png"
        "$python" "$here/compare_terminal.py" "$work/$name.png" frames/frame-000071.png "$limit" 40x25 ||
            fail "$name: the cells at $depth colours are far from the frame"
        xdotool windowfocus --sync "$id" key q
        wait_for "[ -s '$work/$name.status' ]" || fail "$name: did not end"
        wait_for '! xdotool search --onlyvisible --class XTerm >/dev/null 2>&1' || true
    done
fi
if command -v kitty >/dev/null; then
    kitty=(kitty --config NONE -o background=#ffffff -o initial_window_width=800 -o initial_window_height=600
        -o remember_window_size=no)
    held_limit=1.0 run kitty kitty ctrl+c "${kitty[@]}"
    # Keys: Esc with a key right after it is still Esc, then that key.
    echo_in_terminal keys kitty "Escape,a Up F1 F3 alt+x ctrl+a KP_Multiply Home eacute udiaeresis Return z" -- "${kitty[@]}"
    want="key 00 1b
key 00 61
key 48 00
key 3b 00
key 3d 00
key 2d 00
key 00 01
key 00 2a
key 47 00
key 00 82
key 00 81
key 00 0d"
    [ "$(cat "$work/keys.out" 2>/dev/null)" = "$want" ] ||
        { diff <(echo "$want") "$work/keys.out"; fail "kitty: not the keys typed"; }
fi
echo "terminal pixels: sixels in xterm and the kitty protocol in kitty show the frame"
