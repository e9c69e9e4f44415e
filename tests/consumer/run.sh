#!/usr/bin/env bash
# Builds the engine as someone else would use it and a small program on it:
# installed (with SDL2 found by its CMake config, and by pkg-config), with
# add_subdirectory, and with pkg-config; each program then runs headless.
#   tests/consumer/run.sh SOURCE WORK
set -euo pipefail
src=$(realpath "$1") work=$2
mkdir -p "$work"
work=$(realpath "$work")
here="$src/tests/consumer"
check() {  # the consumer runs, draws, ends on its key
    TREDICI_HOST=headless TREDICI_KEYS=5 TREDICI_PNG="$work/$1.png" "$work/$1/consumer" >/dev/null
    [ -s "$work/$1.png" ] || { echo "$1: no picture"; exit 1; }
    echo "consumer ($1): built and ran"
}
for sdl in config pkg-config; do
    extra=()
    [ $sdl = pkg-config ] && extra=(-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON)
    cmake -S "$src" -B "$work/engine-$sdl" -G Ninja -DTREDICI_TESTS=OFF -DTREDICI_BENCHMARKS=OFF \
        -DCMAKE_INSTALL_PREFIX="$work/prefix-$sdl" "${extra[@]}" >"$work/engine-$sdl.log"
    grep -q "SDL2 found" "$work/engine-$sdl.log" || { echo "SDL2 not found by $sdl"; exit 1; }
    cmake --build "$work/engine-$sdl" >/dev/null
    cmake --install "$work/engine-$sdl" >/dev/null
    cmake -S "$here" -B "$work/package-$sdl" -G Ninja -DHOW=package -DCMAKE_PREFIX_PATH="$work/prefix-$sdl" >/dev/null
    cmake --build "$work/package-$sdl" >/dev/null
    check "package-$sdl"
done
cmake -S "$here" -B "$work/subdirectory" -G Ninja -DHOW=subdirectory -DTREDICI_SOURCE="$src" >/dev/null
cmake --build "$work/subdirectory" >/dev/null
check subdirectory
PKG_CONFIG_PATH="$work/prefix-config/lib/pkgconfig" cmake -S "$here" -B "$work/pkg-config" -G Ninja -DHOW=pkg-config >/dev/null
cmake --build "$work/pkg-config" >/dev/null
check pkg-config
