#!/usr/bin/env bash
# Builds the demo (the window program, the capture and soak tools and DEMO.COM) and runs it in a
# window.
# Arguments go to the demo (see ./run.sh --help).
# It shares build/ with ./test.sh: a folder that exists keeps its configuration (./test.sh's adds
# the tests and benchmarks), a new one is configured without them. Only what the build does is
# shown, so that an up-to-date run prints nothing before the demo's own output.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
# The build's targets; configured first where build/ is new or its configuration did not finish.
if ! targets_known=$(cmake --build build --target help 2>/dev/null); then
  if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build >/dev/null
  else
    cmake --preset native >/dev/null
  fi
  targets_known=$(cmake --build build --target help)
fi
targets=(vorrendalquiniseth demo-capture demo-soak)
# DEMO.COM as well (a fraction of a second), for DOSBox, where this compiler can make it.
if grep -q -w demo_com <<<"$targets_known"; then
  targets+=(demo_com)
fi
cmake --build build -j "$(nproc)" --target "${targets[@]}" | { grep -v -E '^\[ *[0-9]+%\] Built target ' || true; }
exec build/host/window/vorrendalquiniseth "$@"
