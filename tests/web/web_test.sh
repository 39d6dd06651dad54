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
exec node "$here/web_test.mjs" "$work/site" "$capture"
