#!/usr/bin/env bash
# Ends on signals: headless and in a terminal under tmux, every signal that
# ends a process ends razir by that same signal, with its recording complete
# and renamed into place, nothing half-written left and the terminal as it
# was; a second signal while ending still cleans up.
set -euo pipefail
set -m  # background jobs of their own, so that SIGINT is not ignored in them
razir=$(realpath "$1") pictures=$(realpath "$2")
. "$(dirname "$0")/preamble.sh"
work_folder "$pictures" fondo.pcx
sock="$work/tmux"

# A whole GIF: its header, and the trailer byte last.
complete_gif() { [ "$(head -c 6 "$1")" = GIF89a ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 3b ]; }
no_temporaries() { ! ls -a | grep -q '\.part'; }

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

# A second signal while the first is being handled. The end is held up by a
# FIFO that is open for reading but never read. A second TERM (or HUP, as a
# closing terminal and its shell send) waits for the end, five seconds at
# most, then ends at once; a second INT, a person at the keyboard, ends at
# once. Either way nothing half-written is left.
mkfifo nobody-reads
(exec 3<>nobody-reads; sleep 60) &
holder=$!
for second in TERM INT; do
    rm -f run.gif
    TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 TREDICI_GIF=nobody-reads \
        "$razir" --record=4:3 >/dev/null 2>&1 &
    pid=$!
    sleep 2.5  # the FIFO's buffer (64 kB) is full by now (4:3: about 100 kB a second): the run is stuck in a write
    start=$(date +%s.%N)
    kill -"$second" $pid
    sleep 0.3
    kill -"$second" $pid 2>/dev/null || true  # an INT alone may have ended it already (below)
    if [ $second = TERM ]; then
        sleep 1
        kill -0 $pid 2>/dev/null || fail "a second TERM did not wait for the end"
    fi
    status=0; wait $pid 2>/dev/null || status=$?
    took=$(echo "$(date +%s.%N) - $start" | bc)
    [ "$status" = $((128 + $(kill -l "$second"))) ] || fail "second $second: status $status"
    if [ $second = TERM ]; then
        (( $(echo "$took < 7" | bc) )) || fail "a second TERM waited $took s, not at most five"
    else
        (( $(echo "$took < 1.5" | bc) )) || fail "a second INT took $took s to end"
    fi
    no_temporaries || fail "second $second: a temporary file was left"
done
# One signal alone, with the end held up by that FIFO: the wait for its
# reader ends as a second signal's would (TERM and HUP after five seconds,
# INT at once), and the process ends by the signal, leaving nothing.
for sig in TERM HUP INT; do
    TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 TREDICI_GIF=nobody-reads \
        "$razir" --record=4:3 >/dev/null 2>err.txt &
    pid=$!
    sleep 2.5  # stuck in a write, as above
    start=$(date +%s.%N)
    kill -"$sig" $pid
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && { kill -KILL $pid; fail "one $sig did not end a run whose FIFO's reader stopped"; }
    status=0; wait $pid 2>/dev/null || status=$?
    took=$(echo "$(date +%s.%N) - $start" | bc)
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "one $sig, a stopped reader: status $status"
    if [ $sig = INT ]; then
        (( $(echo "$took < 1.5" | bc) )) || fail "one INT, a stopped reader: it took $took s to end"
    else
        (( $(echo "$took >= 4.5 && $took < 7" | bc) )) || fail "one $sig, a stopped reader: it ended after $took s, not five"
    fi
    grep -q 'nobody-reads' err.txt || { cat err.txt; fail "one $sig, a stopped reader: the unfinished GIF was not said"; }
    no_temporaries || fail "one $sig, a stopped reader: a temporary file was left"
done
kill $holder 2>/dev/null || true

# Two hangups in a row, as a closing terminal and then its shell send them:
# the second waits, and the recording is completed. The GIF goes to a FIFO
# whose reader starts reading only after a while, so the end takes that long.
mkfifo slow-reader
(exec 3<slow-reader; sleep 2; cat <&3 >slow.gif) &
reader=$!
TREDICI_HOST=headless TREDICI_CLOCK=real TREDICI_KEYS=none TREDICI_TIME=1000000 TREDICI_GIF=slow-reader \
    TREDICI_RECORD=4:3 "$razir" >/dev/null 2>&1 &
pid=$!
sleep 0.8  # the FIFO's buffer is full: the run waits for the reader
kill -HUP $pid
sleep 0.2
kill -0 $pid 2>/dev/null || fail "two hangups: the end did not wait for the reader"
kill -HUP $pid
status=0; wait $pid 2>/dev/null || status=$?
wait $reader
[ "$status" = 129 ] || fail "two hangups: status $status"
complete_gif slow.gif || fail "two hangups: the GIF is not complete"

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
    if [ "$twice" = yes ]; then sleep 0.1; kill -"$sig" "$pid" 2>/dev/null || true; fi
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
term_run twice HUP yes ""
complete_gif twice.gif || fail "terminal, two hangups: the GIF is not complete"
echo "signals: every end in order, recordings complete, terminal restored, second signals as promised"
