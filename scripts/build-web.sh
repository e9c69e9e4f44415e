#!/usr/bin/env bash
# Builds the pages: the programs compiled with emscripten into WEB/site, one
# page each, and an index with a still of each, made by the native build's
# own recorder. Serve WEB/site with any static file server
# (scripts/serve-web.sh).
#     scripts/build-web.sh [NATIVE-BUILD] [WEB]    (build, build-web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath -m "${1:-$root/build}") web=$(realpath -m "${2:-$root/build-web}")
# Debian's emscripten finds its optimizer's modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Every example (one file each in examples/).
examples=$(cd "$root/examples" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||' | tr '\n' ' ')
if [ ! -x "$native/razir/razir" ] || [ ! -x "$native/examples/crossfade" ]; then
    cmake -S "$root" -B "$native" >/dev/null
    # shellcheck disable=SC2086  # the examples' names are words
    cmake --build "$native" -j 4 --target razir urti davuz showcase $examples >/dev/null
fi
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$web" -j 4 >/dev/null
# The stills: ten seconds into each program (showcase at a scene that shows
# it), at 320 x 200: the page shows them at 4:3, sharp at any pixel ratio.
mkdir -p "$web/site/stills"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# (The examples' too, with the mouse driver there, as in a page.)
entries="razir/razir:fondo.pcx razir/urti:fondo.pcx davuz/davuz:imm5.pcx showcase/showcase:vista.pcx"
for example in $examples; do entries="$entries examples/$example:fondo.pcx,vista.pcx,walker.pcx"; done
for entry in $entries; do
    binary=${entry%%:*} pictures=${entry#*:} program=$(basename "${entry%%:*}")
    mkdir -p "$work/$program"
    for picture in ${pictures//,/ }; do cp "$root/pictures/$picture" "$work/$program/"; done
    mouse=auto keys=700
    [ "$program" = showcase ] && keys=150
    [ "${binary%%/*}" = examples ] && mouse=on
    (cd "$work/$program" && env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=$keys \
        TREDICI_MOUSE=$mouse TREDICI_RECORD=native TREDICI_PNG="$web/site/stills/$program.png" "$native/$binary")
done
# Hashed names and pre-compressed copies, for serving.
python3 "$root/scripts/web-finish.py" "$web/site"
echo "the pages are in $web/site"
