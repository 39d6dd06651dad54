#!/usr/bin/env bash
# Builds the demo and runs it in a window. Arguments go to the demo (see ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=OFF -DDEMO_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target demo demo-capture
exec build/host/window/demo "$@"
