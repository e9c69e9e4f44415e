#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) over the corpus kept in fuzz/corpus, on a copy, so that the repository
# stays as it is. Prints executions and findings; fails on any finding.
#   scripts/fuzz.sh [SECONDS] [WORKERS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60} workers=${2:-1}
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTREDICI_FUZZ=ON -DTREDICI_TESTS=OFF -DTREDICI_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target pcx_fuzzer picture_tool_fuzzer blit_fuzzer region_fuzzer input_log_fuzzer >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for pair in pcx_fuzzer:pictures picture_tool_fuzzer:pictures blit_fuzzer:blits region_fuzzer:regions input_log_fuzzer:logs; do
  target=${pair%%:*} corpus=${pair#*:}
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$corpus"/* "$work/$target/"
  log="$work/$target.log"
  # Findings are written as crash-*/leak-*/timeout-* files in the work folder.
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$OLDPWD/$build/fuzz/$target" -max_total_time="$seconds" \
        -jobs="$workers" -workers="$workers" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$work/$target" >"$log" 2>&1); then
    status=1
  fi
  runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$work"/fuzz-*.log "$log" 2>/dev/null | awk '{s+=$2} END {print s+0}')
  findings=$(ls "$work" | grep -cE '^(crash|leak|timeout|oom)-' || true)
  echo "$target: $runs executions in ${seconds} s, $findings findings"
  if [ "$findings" != 0 ] || [ $status != 0 ]; then
    status=1
    tail -40 "$log"
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$f" ] && { echo "finding: $(basename "$f")"; od -An -tx1 "$f" | head -5; }
    done
  fi
  rm -f "$work"/fuzz-*.log
done
exit $status
