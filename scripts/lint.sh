#!/usr/bin/env bash
# clang-tidy over the project's own sources, with the compile commands of a build folder.
#   scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
files=$(git ls-files 'demo/*.cpp' 'vga/*.cpp' 'geom/*.cpp' 'raster/*.cpp' 'machine/model/*.cpp' \
  'host/*.cpp' 'tools/*.cpp' ':!host/web/*')
# The inspector's core is host-neutral and built natively for its tests.
files="$files host/web/inspector.cpp"
# shellcheck disable=SC2086
out=$(printf '%s\n' $files | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null || true)
if printf '%s\n' "$out" | grep -E ': (warning|error):' ; then
  echo "clang-tidy: findings above"
  exit 1
fi
echo "clang-tidy: clean"
