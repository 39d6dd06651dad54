#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from the seed corpus
# kept in tests/fuzz/<target>/ (new inputs go to the build folder, not into the tree).
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
status=0
for target in triangle geometry model; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build-fuzz/$target.log
  if build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
      "$corpus" "tests/fuzz/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "fuzz $target: passed, $runs runs in ${seconds}s, $cov, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "fuzz $target: FAILED; the end of $log:"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
