#!/usr/bin/env bash
# Keys in a real terminal (tmux): each key of a table arrives as its PC scan
# code, and nothing of any key is left in the shell's input afterwards; a
# program ended by a function key leaves nothing behind either.
set -euo pipefail
echo_keys=$(realpath "$1") razir=$(realpath "$2")
work=$(mktemp -d)
sock="$work/tmux"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
wait_for() { for _ in $(seq 150); do eval "$1" && return 0; sleep 0.1; done; return 1; }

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

# A program ended by a key of several bytes: none of them reach the shell.
for key in F1 Up F10 Home; do
    mkdir -p "$work/$key"
    cp "$(dirname "$razir")/../../pictures/fondo.pcx" "$work/$key/" 2>/dev/null || true
    run "end$key" "TREDICI_HOST=terminal TREDICI_TIME=1000000 '$razir'"
    tmux -S "$sock" send-keys -t "end$key" "$key"
    finish "end$key"
done
echo "terminal keys: every key of the table arrived whole, nothing was left for the shell"
