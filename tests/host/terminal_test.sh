#!/usr/bin/env bash
# The terminal host under tmux: the picture appears, a key ends the program
# with status 0, and the terminal's settings are as they were.
set -euo pipefail
razir=$1 pictures=$2
work=$(mktemp -d)
sock="$work/tmux"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$pictures/fondo.pcx" "$work/"
cat >"$work/run.sh" <<RUN
cd "$work"
stty -a >before
TREDICI_HOST=terminal TREDICI_TIME=1000000 "$razir"
echo \$? >status
stty -a >after
sleep 30
RUN
tmux -S "$sock" new-session -d -x 120 -y 45 "bash $work/run.sh"
sleep 2
tmux -S "$sock" capture-pane -p -t 0 >"$work/screen"
grep -q '▀' "$work/screen" || { echo "no picture in the terminal"; cat "$work/screen"; exit 1; }
tmux -S "$sock" send-keys -t 0 q
for _ in $(seq 50); do [ -s "$work/status" ] && [ -s "$work/after" ] && break; sleep 0.1; done
[ "$(cat "$work/status")" = 0 ] || { echo "status $(cat "$work/status")"; exit 1; }
diff "$work/before" "$work/after" || { echo "terminal settings changed"; exit 1; }
echo "terminal: picture, key and restore all right"
