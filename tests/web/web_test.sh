#!/usr/bin/env bash
# The web page end to end in Chromium, against the capture tool (web_test.mjs), one CTest entry a
# case:
#   tests/web/web_test.sh setup DEMO_CAPTURE WORK_DIR CASE...   builds the page with emscripten
#       into WORK_DIR/site and the capture tool's frames into WORK_DIR/references, and checks
#       that the cases given are all web_test.mjs has (the fixture of the cases)
#   tests/web/web_test.sh case CASE DEMO_CAPTURE WORK_DIR        runs one case on that page
#   tests/web/web_test.sh cleanup WORK_DIR    after the cases: fails when a browser or runner of
#       theirs is still there (and ends it), and removes their folders
# A missing tool skips the test (exit 77), except in CI, where it fails (scripts/skip.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

mode=${1:-}
if [ "$mode" = cleanup ]; then
  # A case's processes all name its folder or its temporary folder (the browser's profile is
  # there), which a case that did not end named in its folder.
  named=(-e "$2/cases/")
  for file in "$2"/cases/*/tmpdir; do
    [ -f "$file" ] && named+=(-e "$(cat "$file")")
  done
  left=$(ps -eo pid=,args= | grep -F "${named[@]}" | grep -v -F -e "grep -F" || true)
  for file in "$2"/cases/*/tmpdir; do
    [ -f "$file" ] && rm -rf "$(cat "$file")"
  done
  rm -rf "$2/cases"
  [ -z "$left" ] && exit 0
  echo "FAIL processes of the web cases left behind (now ended):"
  cut -c 1-160 <<<"$left"
  kill -KILL $(awk '{ print $1 }' <<<"$left") 2>/dev/null
  exit 1
fi
# shellcheck source=../../scripts/skip.sh
. "$root/scripts/skip.sh"
unavailable() { skip_test "web test: $1"; }

command -v em++ >/dev/null || unavailable "em++ not found (Debian's emscripten)"
[ -x /usr/bin/chromium ] || unavailable "/usr/bin/chromium not found"
command -v node >/dev/null || unavailable "node not found"
packages_there() {
  [ -f "$here/node_modules/playwright-core/package.json" ] &&
    [ -f "$here/node_modules/fast-png/package.json" ]
}

case $mode in
  setup)
    capture=$2
    work=$3
    shift 3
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
    rm -rf "$work/references"
    node "$here/web_test.mjs" references "$capture" "$work/references"
    # A case that CTest does not know of would never run; one it knows but the runner does not
    # would fail alone.
    if ! diff <(printf '%s\n' "$@" | sort) <(node "$here/web_test.mjs" list | sort) >"$work/names"; then
      echo "the web cases in CTest (<) and in web_test.mjs (>) differ:"
      cat "$work/names"
      exit 1
    fi
    ;;
  case)
    name=$2
    capture=$3
    work=$4
    packages_there || unavailable "the npm packages are not installed (the web_site test installs them)"
    [ -f "$work/site/index.html" ] && [ -f "$work/references/banner.txt" ] ||
      { echo "FAIL $name: the page is not built (the web_site test builds it)"; exit 1; }
    export WEB_BUILD_DIR="$work/build"
    exec node "$here/web_test.mjs" run "$work/site" "$capture" "$work/references" "$work/cases" "$name"
    ;;
  *)
    echo "usage: web_test.sh setup DEMO_CAPTURE WORK_DIR CASE... | case CASE DEMO_CAPTURE" \
      "WORK_DIR | cleanup WORK_DIR" >&2
    exit 2
    ;;
esac
