#!/usr/bin/env bash
# CPU of razir and davuz in a 1280 x 960 window under Xvfb (no GPU: Mesa's
# software rasteriser), over ten real-clock seconds each: the program's own
# share of one core, and the X server's. With --look=crt, in the CRT look.
#   scripts/window-cost.sh [BUILD] [--look=crt]
set -euo pipefail
build=$(realpath "${1:-build}") look=${2:---look=sharp}
pictures=$(realpath "$(dirname "$0")/../pictures")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
cd "$pictures"
for program in razir/razir davuz/davuz; do
    name=$(basename "$program")
    x0=$(ticks $xvfb)
    /usr/bin/time -f "%U %S" -o "$work/$name.time" env TREDICI_HOST=window TREDICI_KEYS=701 TREDICI_CLOCK=real \
        TREDICI_STATS=on HOME="$work" "$build/$program" --scale=4 "$look" 2>"$work/$name.err"
    x1=$(ticks $xvfb)
    read -r user sys <"$work/$name.time"
    awk -v u="$user" -v s="$sys" -v x=$((x1 - x0)) -v hz="$hz" -v n="$name" \
        'BEGIN { printf "%s: %.1f %% of a core (%.2f s user, %.2f s system in 10 s); X server %.1f %%\n", n, (u + s) * 10, u, s, x / hz * 10 }'
    grep -h 'tredici:' "$work/$name.err" | sed 's/^/    /'
done
