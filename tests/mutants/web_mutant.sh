#!/usr/bin/env bash
# One run of the web page's test, as Stryker's command runner starts it in its sandbox (the
# current folder: a copy of the tree whose JavaScript holds every mutant, each behind a switch).
# Builds the page from the sandbox (in full the first time, then only what changed), turns on
# in its modules the mutant that Stryker names in __STRYKER_ACTIVE_MUTANT__ (a browser has no
# environment to read it from; the page's server, run by node, reads it itself), and runs
# tests/web/web_test.mjs's cases in MUTANT_GROUPS runs side by side (default 3), each a share of
# them; the first that fails ends the others. Set by tests/mutants/stryker.sh: MUTANT_ROOT (the
# tree Stryker copied), MUTANT_CAPTURE (its capture tool), MUTANT_REFERENCES (the capture
# tool's frames, made once: the tool is not mutated), DEMO_COM (its DEMO.COM, or a path that is
# not there).
set -euo pipefail
sandbox=$(pwd)
[ -e tests/web/node_modules ] || ln -s "$MUTANT_ROOT/tests/web/node_modules" tests/web/node_modules
export WEB_BUILD_DIR=$sandbox/build-web-test
site=$(mktemp -d)
trap 'rm -rf "$site"' EXIT
scripts/web.sh build "$site"
if [ -n "${__STRYKER_ACTIVE_MUTANT__:-}" ]; then
  # The switch is read when a module first runs; its compressed copies go, so that the server
  # sends the file with the switch.
  [[ $__STRYKER_ACTIVE_MUTANT__ =~ ^[0-9]+$ ]] || { echo "web_mutant.sh: odd mutant id" >&2; exit 2; }
  for file in "$site"/*.js; do
    grep -q stryMutAct_ "$file" || continue
    sed -i "1i globalThis.__stryker__ = Object.assign(globalThis.__stryker__ || {}, { activeMutant: '$__STRYKER_ACTIVE_MUTANT__' });" "$file"
    rm -f "$file.gz" "$file.br"
  done
fi
groups=${MUTANT_GROUPS:-3}
mapfile -t cases < <(node tests/web/web_test.mjs list)
[ ${#cases[@]} -gt 0 ] || { echo "web_mutant.sh: web_test.mjs lists no case" >&2; exit 2; }
pids=()
for g in $(seq 0 $((groups - 1))); do
  share=()
  for i in "${!cases[@]}"; do
    [ $((i % groups)) -ne "$g" ] || share+=("${cases[$i]}")
  done
  [ ${#share[@]} -gt 0 ] || continue
  node tests/web/web_test.mjs run "$site" "$MUTANT_CAPTURE" "$MUTANT_REFERENCES" \
    "$site/cases-$g" "${share[@]}" &
  pids+=($!)
done
# The first share that fails decides: the others are ended (their browsers end with them).
for _ in "${pids[@]}"; do
  if ! wait -n; then
    kill "${pids[@]}" 2>/dev/null || true
    wait
    exit 1
  fi
done
