#!/usr/bin/env bash
# Ends on signals: headless and in a terminal under tmux, every signal that
# ends a process ends razir by that same signal, with its recording complete
# and renamed into place, nothing half-written left and the terminal as it
# was; a second signal while ending still cleans up.
set -euo pipefail
set -m  # background jobs of their own, so that SIGINT is not ignored in them
razir=$(realpath "$1") pictures=$(realpath "$2")
work=$(mktemp -d)
sock="$work/tmux"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$pictures/fondo.pcx" "$work/"
cd "$work"

fail() { echo "$*"; exit 1; }
# A whole GIF: its header, and the trailer byte last.
complete_gif() { [ "$(head -c 6 "$1")" = GIF89a ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 3b ]; }
no_temporaries() { ! ls -a | grep -q '\.part'; }
wait_for() { for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done; return 1; }

# Headless on the real clock: the run lasts until the signal comes.
for sig in TERM INT HUP USR1 USR2 ALRM PIPE; do
    rm -f run.gif
    TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 TREDICI_GIF=run.gif \
        "$razir" >/dev/null 2>err.txt &
    pid=$!
    # The recording has begun (its temporary is there): the run is under way.
    wait_for "ls -a | grep -q '^\.run\.gif\..*\.part$'" || fail "SIG$sig: the recording never began"
    sleep 0.2
    kill -"$sig" $pid
    status=0; wait $pid 2>/dev/null || status=$?
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: status $status, not the signal's"
    complete_gif run.gif || fail "SIG$sig: the GIF is not complete"
    no_temporaries || fail "SIG$sig: a temporary file was left"
done

# A second signal while the first is being handled: the end blocks on a FIFO
# nobody reads, and the second signal ends it at once, leaving nothing behind.
mkfifo nobody-reads
rm -f run.gif
TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 TREDICI_PNG=nobody-reads \
    TREDICI_GIF=run.gif "$razir" >/dev/null 2>&1 &
pid=$!
wait_for "ls -a | grep -q '^\.run\.gif\..*\.part$'" || fail "the recording never began"
sleep 0.2
kill -TERM $pid
sleep 0.5
kill -0 $pid 2>/dev/null || fail "the first signal did not wait for the FIFO"
kill -TERM $pid
status=0; wait $pid 2>/dev/null || status=$?
[ "$status" = 143 ] || fail "second signal: status $status"
no_temporaries || fail "second signal: a temporary file was left"
[ ! -e run.gif ] || fail "second signal: an unfinished GIF was renamed into place"

# In the terminal: the settings and the screen are given back on each signal.
term_run() {
    local name=$1 sig=$2 twice=$3
    cat >"$work/$name.sh" <<RUN
cd "$work"
stty -a >"$work/$name.before"
TREDICI_HOST=terminal TREDICI_TIME=1000000 TREDICI_GIF=$name.gif $4 bash -c 'echo \$\$ >"$work/$name.pid"; exec "$razir"'
echo \$? >"$work/$name.status"
stty -a >"$work/$name.after"
echo "shell is back"
sleep 30
RUN
    tmux -S "$sock" new-session -d -s "$name" -x 100 -y 40 "bash $work/$name.sh"
    wait_for "tmux -S '$sock' capture-pane -p -t '$name' | grep -Eq '▀|▄|▌|▐|▖|▗|▘|▙|▚|▛|▜|▝|▞|▟|█'" || fail "$name: no picture"
    local pid; pid=$(cat "$work/$name.pid")
    kill -"$sig" "$pid"
    if [ "$twice" = yes ]; then sleep 0.5; kill -"$sig" "$pid"; fi
    wait_for "[ -s '$work/$name.after' ]" || fail "$name: the program did not end"
    [ "$(cat "$work/$name.status")" = $((128 + $(kill -l "$sig"))) ] || fail "$name: status $(cat "$work/$name.status")"
    diff "$work/$name.before" "$work/$name.after" || fail "$name: terminal settings changed"
    wait_for "tmux -S '$sock' capture-pane -p -t '$name' | grep -q 'shell is back'" || fail "$name: screen not given back"
    ! tmux -S "$sock" capture-pane -p -t "$name" | grep -Eq '▀|▄|▌|▐|▖|▗|▘|▙|▚|▛|▜|▝|▞|▟|█' || fail "$name: the picture is still up"
    no_temporaries || fail "$name: a temporary file was left"
}
for sig in TERM INT HUP USR1 ALRM PIPE; do
    term_run "t$sig" "$sig" no ""
    complete_gif "t$sig.gif" || fail "terminal SIG$sig: the GIF is not complete"
done
term_run twice TERM yes "TREDICI_PNG=nobody-reads"
echo "signals: every end in order, recordings complete, terminal restored, second signal clean"
