#!/usr/bin/env bash
# The web page in Firefox ESR, a case at a time (firefox_test.mjs), on a page built once:
#   tests/web/firefox_test.sh build WORK_DIR                   builds the page into WORK_DIR/site
#   tests/web/firefox_test.sh case DEMO_CAPTURE WORK_DIR CASE  runs one case of firefox_cases.mjs
# A missing tool skips the test (exit 77), except in CI, where it fails (scripts/skip.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# shellcheck source=../../scripts/skip.sh
. "$root/scripts/skip.sh"
unavailable() { skip_test "Firefox test: $1"; }

command -v node >/dev/null || unavailable "node not found"
[ -x /usr/bin/firefox-esr ] || unavailable "/usr/bin/firefox-esr not found (Debian's firefox-esr)"
"$here/npm_deps.sh" || unavailable "the npm packages could not be installed"

case "${1:-}" in
  build)
    [ $# -eq 2 ] || { echo "usage: firefox_test.sh build WORK_DIR" >&2; exit 2; }
    command -v em++ >/dev/null || unavailable "em++ not found (Debian's emscripten)"
    WEB_BUILD_DIR="$2/build" exec "$root/scripts/web.sh" build "$2/site"
    ;;
  case)
    [ $# -eq 4 ] || { echo "usage: firefox_test.sh case DEMO_CAPTURE WORK_DIR CASE" >&2; exit 2; }
    if [ ! -f "$3/site/index.html" ]; then
      command -v em++ >/dev/null || unavailable "em++ not found (Debian's emscripten)"
      echo "FAIL: $3/site was not built (the test web_firefox_site builds it)" >&2
      exit 1
    fi
    exec node "$here/firefox_test.mjs" "$3/site" "$2" "$4"
    ;;
  *)
    echo "usage: firefox_test.sh build WORK_DIR | case DEMO_CAPTURE WORK_DIR CASE" >&2
    exit 2
    ;;
esac
