#!/usr/bin/env bash
# Keys in a real terminal (tmux): each key of a table arrives as its PC scan
# code, and nothing of any key is left in the shell's input afterwards; a
# program ended by a function key leaves nothing behind either.
set -euo pipefail
echo_keys=$(realpath "$1") razir=$(realpath "$2")
WAIT_TENTHS=150  # a terminal's keys may take a while on a loaded machine
. "$(dirname "$0")/preamble.sh"
work_folder -
sock="$work/tmux"

# run NAME COMMAND: in a fresh tmux session; what is left in the input after
# it ends is read back (bash's read keeps partial input when it times out).
run() {
    local name=$1
    shift
    cat >"$work/$name.sh" <<RUN
cd "$work"
KEY_ECHO_OUT="$work/$name.out" $*
echo \$? >"$work/$name.status"
rest=""; read -r -t 1 rest || true
printf '%s' "\$rest" | od -An -c >"$work/$name.rest"
sleep 30
RUN
    tmux -S "$sock" new-session -d -s "$name" -x 100 -y 30 "bash $work/$name.sh"
    wait_for "tmux -S '$sock' capture-pane -p -e -t '$name' | grep -Eq '▀|▄|▌|▐|▖|▗|▘|▙|▚|▛|▜|▝|▞|▟|█|\[48;'" || { tmux -S "$sock" capture-pane -p -t "$name"; fail "$name: no picture"; }
}
finish() {
    local name=$1
    wait_for "[ -e '$work/$name.rest' ]" || fail "$name: did not end"
    [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: status $(cat "$work/$name.status")"
    [ -z "$(tr -d ' \n' <"$work/$name.rest")" ] || fail "$name: left in the shell's input: $(cat "$work/$name.rest")"
}

# tmux key name, then the scan code and character the program must get.
table="Up 48 00
Down 50 00
Left 4b 00
Right 4d 00
Home 47 00
End 4f 00
PPage 49 00
NPage 51 00
IC 52 00
DC 53 00
F1 3b 00
F2 3c 00
F5 3f 00
F10 44 00
F11 85 00
BTab 0f 00
M-x 2d 00
Escape 00 1b
C-c 00 03
a 00 61"
run keys "TREDICI_HOST=terminal TREDICI_TIME=1000000 '$echo_keys'"
while read -r key scan ch; do
    tmux -S "$sock" send-keys -t keys "$key"
    sleep 0.15  # apart, as a person types, so that Esc stands alone
done <<<"$table"
tmux -S "$sock" send-keys -t keys z
finish keys
want=$(while read -r key scan ch; do echo "key $scan $ch"; done <<<"$table")
[ "$(cat "$work/keys.out")" = "$want" ] || { diff <(echo "$want") "$work/keys.out"; fail "keys: not the scan codes of the table"; }

# From an interactive bash (readline, as a person types): razir ended by each
# key of the table, and by characters beyond ASCII, leaves the command line
# empty; keys typed after the one that ended it are handed back only where
# they are whole printable characters.
mkdir -p "$work/shell"
cp "$(dirname "$razir")/../../pictures/fondo.pcx" "$work/shell/" 2>/dev/null || true
tmux -S "$sock" new-session -d -s shell -x 200 -y 30 \
    "cd '$work/shell' && env PS1='READY> ' HISTFILE=/dev/null bash --norc --noprofile -i"
wait_for "tmux -S '$sock' capture-pane -p -t shell | grep -q '^READY>'" || fail "shell: no prompt"
runs=0
# end KEYS...: razir started from the shell, ended by tmux send-keys KEYS...;
# then what the shell's command line holds.
end_razir() {
    runs=$((runs + 1))
    tmux -S "$sock" send-keys -t shell "TREDICI_HOST=terminal TREDICI_TIME=1000000 '$razir'; echo ENDED-$runs:\$?" Enter
    wait_for "tmux -S '$sock' capture-pane -p -e -t shell | grep -Eq '▀|▄|▌|▐|▖|▗|▘|▙|▚|▛|▜|▝|▞|▟|█|\[48;'" ||
        fail "shell: no picture"
    tmux -S "$sock" send-keys -t shell "$@"
    wait_for "tmux -S '$sock' capture-pane -p -t shell | grep -q 'ENDED-$runs:[0-9]'" || { tmux -S "$sock" capture-pane -p -t shell | tail -5; fail "shell: razir did not end by $*"; }
    # At the start of its line: a key handed back is not echoed there too.
    tmux -S "$sock" capture-pane -p -t shell | grep -q "^ENDED-$runs:0\$" ||
        { tmux -S "$sock" capture-pane -p -t shell | grep "ENDED-$runs:"; fail "shell: razir ended by $* with a fault, or its key shown twice"; }
    sleep 0.3  # readline shows what came back
    line=$(tmux -S "$sock" capture-pane -p -t shell | grep '^READY>' | tail -1 | sed 's/[[:space:]]*$//')
    tmux -S "$sock" send-keys -t shell C-u
}
# The key that ended it is unread, as it would stay in a PC's keyboard
# buffer: a printable one is the shell's, the others leave nothing.
while read -r key scan ch; do
    end_razir "$key"
    want="READY>"
    if [ $((16#$ch)) -ge 32 ] && [ $((16#$ch)) -lt 127 ]; then want="READY> $(printf "\\x$ch")"; fi
    [ "$line" = "$want" ] || fail "ended by $key: the shell's command line holds '${line#READY> }'"
done <<<"$table"
for bytes in "c3 a9" "c3 bc" "e2 82 ac"; do  # é, ü (code page 437 has them), € (it has not)
    end_razir -H $bytes
    [ "$line" = "READY>" ] || fail "ended by $bytes: the shell's command line holds '${line#READY> }'"
done
end_razir Up x Left y F1 M-x z Escape
[ "$line" = "READY> xyz" ] || fail "keys after the end: the command line holds '${line#READY> }', not 'xyz'"
echo "terminal keys: every key of the table arrived whole, nothing was left for the shell"
