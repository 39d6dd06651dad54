#!/usr/bin/env bash
# One run of the web page's test, as Stryker's command runner starts it in its sandbox (the
# current folder: a copy of the tree whose JavaScript holds every mutant, each behind a switch).
# Builds the page from the sandbox (in full the first time, then only what changed), turns on
# in its modules the mutant that Stryker names in __STRYKER_ACTIVE_MUTANT__ (a browser has no
# environment to read it from; the page's server, run by node, reads it itself), and runs
# tests/web/web_test.mjs. Set by tests/mutants/stryker.sh: MUTANT_ROOT (the tree Stryker copied),
# MUTANT_CAPTURE (its capture tool), DEMO_COM (its DEMO.COM, or a path that is not there).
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
exec node tests/web/web_test.mjs "$site" "$MUTANT_CAPTURE"
