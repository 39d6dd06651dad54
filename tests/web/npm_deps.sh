#!/usr/bin/env bash
# Installs this folder's npm packages (package-lock.json) unless all of package.json's are
# there; one install at a time, for the web tests that start together.
#   tests/web/npm_deps.sh     exit status 1 when they cannot be installed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

have() {
  # shellcheck disable=SC2016 # (JavaScript, not the shell's)
  (cd "$here" && node -e '
    const fs = require("fs");
    const wanted = Object.keys(require("./package.json").dependencies);
    process.exit(wanted.every(p => fs.existsSync(`node_modules/${p}/package.json`)) ? 0 : 1);')
}

have && exit 0
command -v npm >/dev/null || { echo "npm not found" >&2; exit 1; }
exec 9<"$here"
flock 9
have || (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
