#!/usr/bin/env bash
# Builds the demo (the window program, the capture and soak tools and DEMO.COM) and runs it in a
# window.
# Arguments go to the demo (see ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=OFF -DDEMO_BUILD_BENCH=OFF >/dev/null
targets=(vorrendalquiniseth demo-capture demo-soak)
# DEMO.COM as well (a fraction of a second), for DOSBox, where this compiler can make it.
if cmake --build build --target help | grep -w demo_com >/dev/null; then
  targets+=(demo_com)
fi
cmake --build build -j "$(nproc)" --target "${targets[@]}"
exec build/host/window/vorrendalquiniseth "$@"
