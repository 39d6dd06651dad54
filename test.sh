#!/usr/bin/env bash
# Builds everything and runs every test: the normal build; the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer; the libFuzzer targets for a bounded time; and
# a soak of a million headless passes.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
jobs=$(nproc)

echo "== build and test"
# The same build/ as ./run.sh's, with the tests and benchmarks on (./run.sh keeps them).
cmake --preset native-test >/dev/null
cmake --build --preset native-test -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the same under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzzing"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== soak"
build/tools/demo-soak --frames "${SOAK_FRAMES:-1000000}"

echo "== lint: clang-tidy and clang-format"
scripts/lint.sh build

echo "== benchmarks (a short smoke run; see bench/ for the figures)"
build/bench/demo_bench --benchmark_min_time=0.01 >/dev/null
echo "all tests passed"
