#!/usr/bin/env bash
# The web page end to end: builds it with emscripten, then checks it in Chromium against the
# capture tool (web_test.mjs).
#   tests/web/web_test.sh DEMO_CAPTURE WORK_DIR
# A missing tool skips the test (exit 77), except in CI, where it fails (scripts/skip.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
capture=$1
work=$2

# shellcheck source=../../scripts/skip.sh
. "$root/scripts/skip.sh"
unavailable() { skip_test "web test: $1"; }

command -v em++ >/dev/null || unavailable "em++ not found (Debian's emscripten)"
[ -x /usr/bin/chromium ] || unavailable "/usr/bin/chromium not found"
command -v node >/dev/null || unavailable "node not found"
"$here/npm_deps.sh" || unavailable "the npm packages could not be installed"

# The page's build folder, also for the case that runs scripts/web.sh serve.
export WEB_BUILD_DIR="$work/build"
"$root/scripts/web.sh" build "$work/site"
# The web build's install: the page's files, and nothing else, in share/NAME/web.
rm -rf "$work/prefix"
if ! cmake --install "$WEB_BUILD_DIR" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  echo "web test: cmake --install of the web build failed: $(tail -n 5 "$work/install.log")" >&2
  exit 1
fi
page_files=$(cd "$WEB_BUILD_DIR/host/web/page" && find . -type f | sort)
installed=$(cd "$work/prefix/share/vorrendalquiniseth/web" 2>/dev/null && find . -type f | sort)
others=$(cd "$work/prefix" && find . -type f ! -path './share/vorrendalquiniseth/web/*')
if [ "$installed" != "$page_files" ] || [ -n "$others" ]; then
  echo "web test: the web build installs $(cd "$work/prefix" && find . -type f | tr '\n' ' ')," \
    "not the page's files ($(tr '\n' ' ' <<<"$page_files"))" >&2
  exit 1
fi
exec node "$here/web_test.mjs" "$work/site" "$capture"
