#!/usr/bin/env bash
# The terminal host under tmux: the picture appears in 24-bit colour (tmux
# takes it, whatever TERM says), a key (or Ctrl+C) ends the program with
# status 0, Ctrl+S pauses and goes on, the terminal's settings are as they
# were, and a loader's message written while the picture was up is shown afterwards.
set -euo pipefail
razir=$1 pictures=$2 python=${3:-/usr/bin/python3}
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/preamble.sh"
work_folder -
sock="$work/tmux"
# A picture in half blocks or quadrants: its glyphs, or cells on a colour.
GLYPHS='▀|▄|▌|▐|▖|▗|▘|▙|▚|▛|▜|▝|▞|▟|█|\[48;'

# run NAME FOLDER KEYS...: razir in the terminal, ended by KEYS.
run() {
    local name=$1 folder=$2 option=""
    shift 2
    case $name in colours*) option="--colours=${name#colours}" ;; esac
    cat >"$work/$name.sh" <<RUN
cd "$folder"
unset COLORTERM  # what the terminal has is found out, not told
stty -a >"$work/$name.before"
TREDICI_HOST=terminal TREDICI_TIME=1000000 "$razir" $option --stats=on 2>"$work/$name.err"
echo \$? >"$work/$name.status"
stty -a >"$work/$name.after"
sleep 30
RUN
    tmux -S "$sock" new-session -d -s "$name" -x 120 -y 45 "bash $work/$name.sh"
    local shown=no
    for _ in $(seq 100); do
        sleep 0.2
        tmux -S "$sock" capture-pane -p -e -t "$name" >"$work/$name.screen"
        if grep -Eq "$GLYPHS" "$work/$name.screen"; then shown=yes; break; fi
    done
    [ "$shown" = yes ] || { echo "$name: no picture in the terminal"; cat "$work/$name.screen"; exit 1; }
    case $name in
    key)
        # The whole picture may take a moment to arrive (a sanitizer build is slow).
        for _ in $(seq 50); do
            grep -q '48;2;' "$work/$name.screen" && grep -q '38;2;' "$work/$name.screen" && break
            sleep 0.1
            tmux -S "$sock" capture-pane -p -e -t "$name" >"$work/$name.screen"
        done
        grep -q '48;2;' "$work/$name.screen" && grep -q '38;2;' "$work/$name.screen" ||
            { echo "$name: not 24-bit colour inside tmux"; exit 1; } ;;
    pause)
        # Paused: the bottom line says so, and a key is not the program's.
        tmux -S "$sock" send-keys -t "$name" C-s
        for _ in $(seq 50); do
            tmux -S "$sock" capture-pane -p -t "$name" | grep -q 'paused (Pause or Ctrl+S goes on)' && break
            sleep 0.1
        done
        tmux -S "$sock" capture-pane -p -t "$name" | grep -q 'paused (Pause or Ctrl+S goes on)' ||
            { echo "$name: the bottom line does not say paused"; exit 1; }
        tmux -S "$sock" send-keys -t "$name" q
        sleep 1
        [ ! -e "$work/$name.status" ] || { echo "$name: a key reached the paused program"; exit 1; }
        tmux -S "$sock" send-keys -t "$name" C-s
        sleep 0.3 ;;
    colours256)
        for _ in $(seq 50); do  # the whole picture, as for key
            grep -q '38;5;' "$work/$name.screen" && break
            sleep 0.1
            tmux -S "$sock" capture-pane -p -e -t "$name" >"$work/$name.screen"
        done
        grep -q '38;5;' "$work/$name.screen" && ! grep -q '38;2;' "$work/$name.screen" ||
        { echo "$name: not the 256 colours"; exit 1; } ;;
    colours16) ! grep -q '38;5;\|38;2;' "$work/$name.screen" || { echo "$name: more than 16 colours"; exit 1; } ;;
    esac
    tmux -S "$sock" send-keys -t "$name" "$@"
    for _ in $(seq 200); do [ -s "$work/$name.after" ] && break; sleep 0.1; done
    [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ] || { echo "$name: status $(cat "$work/$name.status" 2>/dev/null)"; exit 1; }
    diff "$work/$name.before" "$work/$name.after" || { echo "$name: terminal settings changed"; exit 1; }
    tmux -S "$sock" capture-pane -p -t "$name" >"$work/$name.end"
}

mkdir "$work/with" "$work/without"
cp "$pictures/fondo.pcx" "$work/with/"
run key "$work/with" q
grep -q 'quadrants in 24-bit colour' "$work/key.err" || { echo "key: not 24-bit colour inside tmux"; cat "$work/key.err"; exit 1; }
run pause "$work/with" q
run interrupt "$work/without" C-c
grep -q 'Errore: Impossibile trovare il file : fondo.pcx' "$work/interrupt.end" ||
    { echo "the loader's message was lost"; cat "$work/interrupt.end"; exit 1; }
# The pane shows the headless frame: razir held at retrace 72, in each text
# mode, each cell's colours compared with the frame sampled the same way.
if "$python" -c "import PIL" 2>/dev/null; then
env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=70 TREDICI_PNG="$work/ref.png" \
    bash -c "cd '$work/with' && '$razir'"
for mode in quadrants sextants half-blocks; do
    option="--terminal=$mode"
    [ "$mode" = quadrants ] && option=""  # what a terminal of text gets
    tmux -S "$sock" new-session -d -s "held$mode" -x 120 -y 45 \
        "cd '$work/with' && COLORTERM=truecolor TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_HOLD=72 '$razir' $option; sleep 30"
    shown=no
    for _ in $(seq 100); do
        sleep 0.2
        tmux -S "$sock" capture-pane -p -e -N -t "held$mode" >"$work/held.screen"
        if "$python" "$here/compare_pane.py" "$work/held.screen" "$work/ref.png" 2.0 "$mode" >"$work/held.compare" 2>&1; then
            shown=yes
            break
        fi
    done
    cat "$work/held.compare"
    [ "$shown" = yes ] || { echo "held: the pane does not show the frame in $mode"; exit 1; }
    tmux -S "$sock" send-keys -t "held$mode" q
done
fi

# Colours the terminal can show: 256 or 16 when asked (or when it has no more).
for depth in 256 16; do
    run "colours$depth" "$work/with" q
done
echo "terminal: picture, key, Ctrl+C, message and restore all right"
