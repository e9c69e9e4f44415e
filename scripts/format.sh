#!/usr/bin/env bash
# The C++ sources laid out as .clang-format says; fails and names the files
# that are not.   scripts/format.sh        check
#                 scripts/format.sh --fix  rewrite them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.c')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=()
for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} != 0 ]; then
    printf '  %s\n' "${bad[@]}" >&2
    echo "clang-format: these files are not laid out as .clang-format says (scripts/format.sh --fix)" >&2
    exit 1
fi
