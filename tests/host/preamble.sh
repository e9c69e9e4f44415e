# What the host test scripts share, sourced at their start:
#     . "$(dirname "$0")/preamble.sh"
# work_folder PICTURES [NAME...]   a temporary folder, removed at the end with
#                                  every background job (and the tmux server at
#                                  $sock, if any); the pictures named (all
#                                  *.pcx by default; none with PICTURES "-")
#                                  copied in; the script goes there
# fake_home                        HOME in the work folder, with its pictures
#                                  folder (XDG_PICTURES_DIR) at $HOME/Bilder;
#                                  $shots: where screenshots go
# start_xvfb [SIZE] [FILE]         an X server of its own (1280x1024 by
#                                  default), its number written to FILE
#                                  ($work/display), and DISPLAY set to it
# map_keysyms KEYSYM...            each keysym on a spare key code of the
#                                  X server for good, so xdotool types it
#                                  without changing the keymap under a
#                                  program that may read it late
# fail MESSAGE                     says it and ends the script with status 1
# wait_for COMMAND [TENTHS]        true once COMMAND is (every tenth of a
#                                  second, $WAIT_TENTHS or 100 times at most)

fail() { echo "$*"; exit 1; }

wait_for() {
    local tries=${2:-${WAIT_TENTHS:-100}}
    for _ in $(seq "$tries"); do eval "$1" && return 0; sleep 0.1; done
    return 1
}

work_folder() {
    local pictures=$1
    shift
    work=$(mktemp -d)
    trap '[ -z "${sock:-}" ] || tmux -S "$sock" kill-server 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
    if [ "$pictures" = - ]; then
        :
    elif [ $# = 0 ]; then
        cp "$pictures"/*.pcx "$work/"
    else
        for name in "$@"; do cp "$pictures/$name" "$work/"; done
    fi
    cd "$work"
}

fake_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    mkdir -p "$HOME/.config"
    echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$HOME/.config/user-dirs.dirs"
    shots="$HOME/Bilder/tredici"
}

start_xvfb() {
    local size=${1:-1280x1024} file=${2:-$work/display}
    rm -f "$file"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$file" 2>/dev/null &
    for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$file")
}

map_keysyms() {
    local spare
    spare=($(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" { print $2 }' | tail -n "$#"))
    [ "${#spare[@]}" -ge "$#" ] || fail "no spare key codes for $*"
    local i=0 sym
    for sym in "$@"; do
        xmodmap -e "keycode ${spare[$i]} = $sym $sym"
        i=$((i + 1))
    done
}
