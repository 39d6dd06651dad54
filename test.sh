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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=ON -DDEMO_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the same under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_BUILD_TESTS=ON -DDEMO_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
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
