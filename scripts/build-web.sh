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
if [ ! -x "$native/razir/razir" ]; then
    cmake -S "$root" -B "$native" >/dev/null
    cmake --build "$native" -j 4 --target razir urti davuz showcase >/dev/null
fi
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$web" -j 4 >/dev/null
# The stills: ten seconds into each program, at 4:3.
mkdir -p "$web/site/stills"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in razir/razir:fondo.pcx razir/urti:fondo.pcx davuz/davuz:imm5.pcx showcase/showcase:vista.pcx; do
    binary=${entry%%:*} picture=${entry#*:} program=$(basename "${entry%%:*}")
    mkdir -p "$work/$program"
    cp "$root/pictures/$picture" "$work/$program/"
    (cd "$work/$program" && env -u DISPLAY TREDICI_HOST=headless TREDICI_TIME=1000000 TREDICI_KEYS=700 \
        TREDICI_RECORD=4:3 TREDICI_PNG="$web/site/stills/$program.png" "$native/$binary")
done
# Hashed names and pre-compressed copies, for serving.
python3 "$root/scripts/web-finish.py" "$web/site"
echo "the pages are in $web/site"
