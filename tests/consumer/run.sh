#!/usr/bin/env bash
# Builds the engine as someone else would use it and a small program on it:
# installed as shared libraries (with SDL2 found by its CMake config, and by
# pkg-config) and as static ones, with add_subdirectory, and with pkg-config
# (through CMake, and on the compiler's command line, with and without
# --static); linked with the hosts, with the engine alone (which must pull in
# no host library: ldd says), and with the testing face (a test of the
# program's own frame). Each then runs headless, linked as it was asked to be.
# Then the template as a person copies it. (The guide and the installed
# examples, as a reader follows the guide: tests/guide/follow.py.)
#   tests/consumer/run.sh SOURCE WORK [--installed]   (--installed: the installed libtredici-dev only)
set -euo pipefail
src=$(realpath "$1") work=$2
mkdir -p "$work"
work=$(realpath "$work")
here="$src/tests/consumer"
# What a consumer needs at run time: with the hosts, their libraries; with
# the engine alone, none of them.
HOST_LIBRARIES='libSDL2|libX11|libchafa|libpng|libgif|libtinfo|libncurses'
check() {  # NAME: the consumer runs, draws, ends on its key, in its form
    local dir="$work/$1" with=$2
    case $with in
    hosts)
        TREDICI_HOST=headless TREDICI_KEYS=5 TREDICI_PNG="$work/$1.png" "$dir/consumer" >/dev/null
        [ -s "$work/$1.png" ] || { echo "$1: no picture"; exit 1; }
        ldd "$dir/consumer" | grep -Eq 'libSDL2' || { echo "$1: linked with the hosts, but no SDL2"; exit 1; } ;;
    engine)
        TREDICI_HOST=headless TREDICI_KEYS=5 "$dir/consumer" >/dev/null
        # Headless only: a recording is refused, clearly.
        status=0; TREDICI_HOST=headless TREDICI_KEYS=5 TREDICI_PNG="$work/$1.png" "$dir/consumer" 2>"$work/$1.err" || status=$?
        [ $status = 2 ] && grep -q 'this build cannot write that kind of file' "$work/$1.err" ||
            { echo "$1: a recording without the hosts: status $status"; cat "$work/$1.err"; exit 1; }
        ! ldd "$dir/consumer" | grep -Eq "$HOST_LIBRARIES" ||
            { echo "$1: the engine alone pulled in a host library:"; ldd "$dir/consumer" | grep -E "$HOST_LIBRARIES"; exit 1; } ;;
    testing)
        "$dir/consumer" || { echo "$1: its frame test failed"; exit 1; } ;;
    esac
    # Shared or static, as the installed libraries are.
    case $1 in
    package-static | package-static-* | pkg-config-static-* | compiler-static-*) ! ldd "$dir/consumer" | grep -q libtredici || { echo "$1: static, yet linked to a shared libtredici"; exit 1; } ;;
    subdirectory*) ;;
    *) ldd "$dir/consumer" | grep -q 'libtredici\.so\.0 => /' || { echo "$1: not linked to libtredici.so.0"; exit 1; } ;;
    esac
    echo "consumer ($1): built and ran"
}
compile() {  # NAME PREFIX WITH [--static]: the compiler alone, flags from pkg-config (PREFIX "": where it looks itself)
    local name=$1 prefix=$2 with=$3 static=${4:-} module=tredici source=main.cpp flags
    [ "$with" = hosts ] && module=tredici-hosts
    [ "$with" = testing ] && module=tredici-testing source=frame_test.cpp
    mkdir -p "$work/$name"
    flags=$(PKG_CONFIG_PATH="${prefix:+$prefix/lib/pkgconfig}" pkg-config $static --cflags --libs $module)
    # shellcheck disable=SC2086  # pkg-config's flags are words
    c++ -std=c++20 -o "$work/$name/consumer" "$here/$source" $flags
    # No run path in the program: the loader is told where the libraries are.
    LD_LIBRARY_PATH="${prefix:+$prefix/lib}" check "$name" "$with"
}
template() {  # NAME [cmake arguments...]: the template project, built and its test run, as a person copies it
    local name=$1
    shift
    cp -r "$src/template" "$work/$name-source"
    cmake -S "$work/$name-source" -B "$work/$name" -G Ninja "$@" >/dev/null
    cmake --build "$work/$name" >/dev/null
    ctest --test-dir "$work/$name" --output-on-failure >/dev/null || { echo "$name: the template's test failed"; exit 1; }
    TREDICI_HOST=headless TREDICI_KEYS=5 TREDICI_PNG="$work/$name.png" "$work/$name/myprogram" >/dev/null
    [ -s "$work/$name.png" ] || { echo "$name: the template's program showed nothing"; exit 1; }
    echo "template ($name): built, tested and ran"
}
build() {  # NAME HOW WITH [cmake arguments...]
    local name=$1 how=$2 with=$3
    shift 3
    cmake -S "$here" -B "$work/$name" -G Ninja -DHOW="$how" -DWITH="$with" "$@" >/dev/null
    cmake --build "$work/$name" >/dev/null
    check "$name" "$with"
}
# The Debian package libtredici-dev, installed in /usr: found by CMake and by
# pkg-config where they look by themselves.
if [ "${1:-}" != "" ] && [ "${3:-}" = "--installed" ]; then
    for with in hosts engine testing; do
        build "installed-package-$with" package $with
        build "installed-pkg-config-$with" pkg-config $with
        compile "installed-compiler-$with" "" $with
        compile "installed-compiler-flags-static-$with" "" $with --static
    done
    template installed-template
    exit 0
fi
# Shared libraries (SDL2 found by its CMake config, and by pkg-config), and
# static ones.
for sdl in config pkg-config static; do
    extra=()
    [ $sdl = pkg-config ] && extra=(-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON)
    [ $sdl = static ] && extra=(-DTREDICI_SHARED=OFF)
    cmake -S "$src" -B "$work/engine-$sdl" -G Ninja -DTREDICI_TESTS=OFF -DTREDICI_BENCHMARKS=OFF \
        -DCMAKE_INSTALL_PREFIX="$work/prefix-$sdl" "${extra[@]}" >"$work/engine-$sdl.log"
    grep -q "SDL2 found" "$work/engine-$sdl.log" || { echo "SDL2 not found by $sdl"; exit 1; }
    cmake --build "$work/engine-$sdl" >/dev/null
    cmake --install "$work/engine-$sdl" >/dev/null
    build "package-$sdl" package hosts -DCMAKE_PREFIX_PATH="$work/prefix-$sdl"
done
for prefix in config static; do
    build "package-$prefix-engine" package engine -DCMAKE_PREFIX_PATH="$work/prefix-$prefix"
    build "package-$prefix-testing" package testing -DCMAKE_PREFIX_PATH="$work/prefix-$prefix"
done
template template-shared -DCMAKE_PREFIX_PATH="$work/prefix-config"
template template-static -DCMAKE_PREFIX_PATH="$work/prefix-static"
template template-checkout -DTREDICI_SOURCE="$src"
build subdirectory subdirectory hosts -DTREDICI_SOURCE="$src"
build subdirectory-engine subdirectory engine -DTREDICI_SOURCE="$src"
for with in hosts engine testing; do
    PKG_CONFIG_PATH="$work/prefix-config/lib/pkgconfig" build "pkg-config-$with" pkg-config $with
    PKG_CONFIG_PATH="$work/prefix-static/lib/pkgconfig" build "pkg-config-static-$with" pkg-config $with -DSTATIC=ON
    compile "compiler-$with" "$work/prefix-config" $with
    compile "compiler-flags-static-shared-$with" "$work/prefix-config" $with --static
    compile "compiler-static-$with" "$work/prefix-static" $with --static
done
