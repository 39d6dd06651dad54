#!/usr/bin/env bash
# The project's lint: clang-tidy over its own sources, with the compile commands of a build
# folder, and clang-format (--dry-run -Werror against .clang-format) over every tracked C++ file.
# Fails when either tool is missing, fails, or finds anything.
#   scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

for tool in clang-tidy clang-format; do
  if ! command -v "$tool" >/dev/null; then
    echo "lint: $tool is not installed (Debian package $tool; scripts/deps.sh test installs it)" >&2
    exit 1
  fi
done

status=0

[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
files=$(git ls-files 'demo/*.cpp' 'vga/*.cpp' 'geom/*.cpp' 'raster/*.cpp' 'machine/model/*.cpp' \
  'host/*.cpp' 'inspector/*.cpp' 'tools/*.cpp' ':!host/web/*')
# clang-tidy writes its findings to standard output and a count of warnings, suppressed or not,
# to standard error; anything else there is a failure of the tool itself.
tidy_status=0
# shellcheck disable=SC2086
out=$(printf '%s\n' $files | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1) ||
  tidy_status=$?
findings=$(printf '%s\n' "$out" | grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' |
  grep -v '^$' || true)
if [ "$tidy_status" -ne 0 ] || [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "clang-tidy: FAILED (exit status $tidy_status; findings above)"
  status=1
else
  echo "clang-tidy: clean"
fi

unformatted=()
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
if [ ${#unformatted[@]} -ne 0 ]; then
  printf '  %s\n' "${unformatted[@]}"
  echo "clang-format: the ${#unformatted[@]} files above differ from .clang-format" \
    "(clang-format -i FILE formats one)"
  status=1
else
  echo "clang-format: clean"
fi
exit $status
