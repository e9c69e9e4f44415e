#!/usr/bin/env bash
# clang-tidy over every source of the engine, the PC, its hosts, the programs
# and the tools, with the checks in .clang-tidy; fails on any finding.
#   scripts/tidy.sh [BUILD]   (a build with compile_commands.json; build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure $build first" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
# The page's display, its log and its picture converter are built by emscripten only.
files=$(git ls-files 'engine/*.cpp' 'kernels/*.cpp' 'pc/*.cpp' 'files/*.cpp' 'tools/*.cpp' 'razir/*.cpp' 'davuz/*.cpp' \
    'showcase/*.cpp' 'bounce/*.cpp' 'examples/*.cpp' | grep -v 'pc/display/page/page.cpp\|pc/replay/page_log.cpp\|tools/page_converter.cpp')
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\n' $files | xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet >"$out" 2>/dev/null || status=$?
if [ $status != 0 ] || grep -q 'warning:\|error:' "$out"; then
    grep -A3 'warning:\|error:' "$out" || cat "$out"
    echo "clang-tidy: findings (see above)" >&2
    exit 1
fi
echo "clang-tidy: $(printf '%s\n' $files | wc -l) files clean"
