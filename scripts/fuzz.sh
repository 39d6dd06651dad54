#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on every core, from the
# seed corpus kept in tests/fuzz/<target>/ (new inputs go to the build folder, not into the tree).
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
# FUZZ_JOBS: fuzzing processes per target, all sharing one corpus (default: the number of cores).
# FUZZ_MIN_RUNS: fewest inputs a target must run to pass (default: 100 a second of its time).
#
# A target fails when any of its processes finds a crash, leak or timeout, when a process ends
# without its final statistics, or when the inputs run, summed over its processes, stay under the
# floor. The floor is there so that a run which did not fuzz (the target returned at once, the
# processes never got past the seeds, or one input held them all) cannot pass silently; at 100
# inputs a second it lies about a hundred times below what the slowest target runs on one core,
# so a slow or busy machine still passes.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${FUZZ_SECONDS:-60}}
jobs=${FUZZ_JOBS:-$(nproc)}
floor=${FUZZ_MIN_RUNS:-$((100 * seconds))}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
echo "fuzzing each target for ${seconds}s in $jobs processes"
status=0
for target in triangle geometry model; do
  corpus=$root/build-fuzz/corpus/$target
  run=$root/build-fuzz/run/$target  # a log per process, and any input that failed
  rm -rf "$run"
  mkdir -p "$corpus" "$run"
  # An input that runs for half the time is reported as a timeout rather than holding its
  # process past the end.
  finished=1
  (cd "$run" && "$root/build-fuzz/fuzz/${target}_fuzz" -jobs="$jobs" -workers="$jobs" \
    -max_total_time="$seconds" -timeout=$((seconds / 2 + 1)) -print_final_stats=1 \
    -artifact_prefix="$run/" "$corpus" "$root/tests/fuzz/$target" >jobs.log 2>&1) || finished=0
  logs=("$run"/fuzz-*.log)
  read -r runs ended cov < <(awk '
    /^stat::number_of_executed_units:/ { runs += $2; ended++ }
    match($0, /cov: [0-9]+/) { c = substr($0, RSTART + 5, RLENGTH - 5) + 0; if (c > cov) cov = c }
    END { print runs + 0, ended + 0, cov + 0 }' "${logs[@]}" /dev/null)
  failures=("$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-*)
  summary="$runs inputs in ${seconds}s summed over $ended of $jobs processes, cov: $cov,"
  summary+=" corpus $(find "$corpus" -type f | wc -l) inputs"
  if [ $finished -eq 1 ] && [ ${#failures[@]} -eq 0 ] && [ "$ended" -eq "$jobs" ] &&
    [ "$runs" -ge "$floor" ]; then
    echo "fuzz $target: passed, $summary"
    continue
  fi
  status=1
  echo "fuzz $target: FAILED, $summary (at least $floor inputs needed)"
  for input in "${failures[@]}"; do
    echo "  failing input: $input"
  done
  [ ${#failures[@]} -eq 0 ] || echo "  (build-fuzz/fuzz/${target}_fuzz INPUT runs one again)"
  # The report of the first process that failed, from just before its first error, or the end of
  # the parent's log when none did.
  shown=0
  for log in "${logs[@]}"; do
    line=$(grep -n -m 1 -E '^==[0-9]+== ?ERROR|^SUMMARY' "$log" | cut -d: -f1 || true)
    if [ $shown -eq 0 ] && [ -n "$line" ]; then
      echo "  from $log:"
      tail -n +$((line > 3 ? line - 3 : 1)) "$log" | head -n 30 | sed 's/^/    /'
      shown=1
    fi
  done
  if [ $shown -eq 0 ]; then
    echo "  the end of $run/jobs.log:"
    tail -n 40 "$run/jobs.log" | sed 's/^/    /'
  fi
done
exit $status
