#!/usr/bin/env bash
# Generated mutants of the browser code and the page's server: Stryker mutates a seeded sample
# of lines of each JavaScript file under the PATHs (scripts/mutants.py picks them; no PATH: its
# default list) and runs the web page's test for each mutant (web_mutant.sh). Not part of CI;
# scripts/mutate.sh --generated runs it after the C++ mutants.
#
#   tests/mutants/stryker.sh [--per-file N] [--seed S] [--concurrency N] [--list] [PATH...]
#
# N lines per file (default 3), seed S (default 1), N runs at once (default 2). --list prints the
# lines and stops. Needs the native build (build/: the capture tool) and what the web test needs
# (Debian's emscripten, Chromium, node); installs Stryker into tests/mutants/node_modules (npm ci)
# when it is not there. Ends with the survivors (file, line, change; equivalent ones with the
# reason scripts/equivalent_mutants.txt gives) and a table per folder. Exit status 1 when a
# mutant survived that is not judged equivalent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
per_file=3
seed=1
concurrency=2
list_only=0
paths=()
while [ $# -gt 0 ]; do
  case $1 in
    --per-file) per_file=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --concurrency) concurrency=$2; shift 2 ;;
    --list) list_only=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "stryker.sh: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
work=${MUTATE_DIR:-$root/build-mutate}

mapfile -t ranges < <(python3 "$root/scripts/mutants.py" --javascript --per-file "$per_file" \
  --seed "$seed" "${paths[@]}")
if [ $list_only -eq 1 ]; then
  for range in "${ranges[@]}"; do
    file=${range%:*}
    line=${range##*:}
    line=${line%-*}
    printf '  %s:%s: %s\n' "$file" "$line" "$(sed -n "${line}p" "$root/$file" | sed 's/^ *//')"
  done
  exit 0
fi
[ ${#ranges[@]} -gt 0 ] || { echo "stryker: no JavaScript under ${paths[*]}"; exit 0; }

capture=$(find "$root/build" -name demo-capture -type f -perm -u+x 2>/dev/null | head -1)
[ -n "$capture" ] || { echo "stryker.sh: build the tree first (no build/.../demo-capture)" >&2; exit 1; }
if [ ! -x "$here/node_modules/.bin/stryker" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "stryker.sh: Stryker could not be installed (npm ci in tests/mutants)" >&2; exit 1; }
fi

mkdir -p "$work/stryker"
config=$work/stryker/stryker.config.json
report=$work/stryker/mutation.json
rm -f "$report"
# The sandbox leaves out the build trees and the npm packages (web_mutant.sh links the web
# test's); the mutants are switched on one at a time by the command runner.
cat >"$config" <<JSON
{
  "testRunner": "command",
  "commandRunner": { "command": "bash tests/mutants/web_mutant.sh" },
  "coverageAnalysis": "off",
  "ignorePatterns": ["/build*", "/tests/web/node_modules", "/tests/mutants/node_modules"],
  "tempDirName": "$work/stryker/sandboxes",
  "cleanTempDir": true,
  "reporters": ["json", "clear-text"],
  "jsonReporter": { "fileName": "$report" },
  "clearTextReporter": { "allowColor": false, "logTests": false, "reportMutants": false },
  "timeoutFactor": 2,
  "timeoutMS": 60000
}
JSON
# The capture tool's frames that the web cases compare with, made once for every mutant.
rm -rf "$work/stryker/references"
node "$root/tests/web/web_test.mjs" references "$capture" "$work/stryker/references" \
  >"$work/stryker/references.log" 2>&1 ||
  { echo "stryker.sh: the web test's references could not be made (see $work/stryker/references.log)" >&2; exit 1; }
com=$(find "$root/build" -maxdepth 2 -name DEMO.COM -type f 2>/dev/null | head -1)
echo "stryker: ${#ranges[@]} lines of JavaScript, $concurrency at once"
started=$SECONDS
(cd "$root" && MUTANT_ROOT=$root MUTANT_CAPTURE=$capture \
  MUTANT_REFERENCES=$work/stryker/references DEMO_COM=${com:-$root/build/no-DEMO.COM} \
  nice -n 10 "$here/node_modules/.bin/stryker" run "$config" --concurrency "$concurrency" \
  --mutate "$(IFS=,; echo "${ranges[*]}")") >"$work/stryker/stryker.log" 2>&1 ||
  { tail -30 "$work/stryker/stryker.log" >&2; echo "stryker.sh: Stryker failed (see $work/stryker/stryker.log)" >&2; exit 1; }
python3 "$root/scripts/mutants.py" --stryker-report "$report" --minutes $(((SECONDS - started + 30) / 60))
