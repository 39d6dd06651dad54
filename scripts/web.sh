#!/usr/bin/env bash
# The demo in a web page.
#   scripts/web.sh build DIR     builds the page into DIR (index.html, demo.js, demo.wasm, the
#                                page's scripts and styles, and DEMO.COM when build/ has one, or
#                                the file that DEMO_COM names), with a Brotli and a gzip copy
#                                (NAME.br, NAME.gz) beside each text and .wasm file for servers
#                                that send those
#   scripts/web.sh serve [PORT]  builds it into build-web/site and serves it on 127.0.0.1 (8000)
#                                with host/web/server.mjs: compressed, cross-origin isolated
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WEB_BUILD_DIR:-$root/build-web}

# Runs a command with its output kept back, shown only when it fails.
quiet() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

build() {
  local out=$1
  if ! command -v em++ >/dev/null; then
    echo "web.sh: em++ not found: install Debian's emscripten (scripts/deps.sh test)" >&2
    exit 1
  fi
  if ! command -v brotli >/dev/null; then
    echo "web.sh: brotli not found: install Debian's brotli (scripts/deps.sh test)" >&2
    exit 1
  fi
  # Debian's emcc needs its JavaScript modules (acorn) from the system's node path.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  # DEMO.COM comes from the native build; the page offers it for download when it is there.
  local com=${DEMO_COM:-$root/build/DEMO.COM}
  [ -f "$com" ] || com=
  # The web preset: optimised for size (the page's first load is mostly demo.wasm, and it runs as
  # fast as at -O3).
  (cd "$root" && quiet cmake --preset web -B "$build_dir" -DDEMO_WEB_COM="$com")
  quiet cmake --build "$build_dir" -j 4
  mkdir -p "$out"
  rm -f "$out"/*.gz "$out"/*.br "$out/DEMO.COM"
  cp "$build_dir"/host/web/page/* "$out"/
  local file
  for file in "$out"/*.html "$out"/*.js "$out"/*.css "$out"/*.wasm; do
    gzip -9 -n -k -f "$file"
    brotli -q 11 -k -f "$file"
  done
}

case "${1:-}" in
  build)
    [ $# -eq 2 ] || { echo "usage: scripts/web.sh build DIR" >&2; exit 2; }
    build "$2"
    ;;
  serve)
    [ $# -le 2 ] || { echo "usage: scripts/web.sh serve [PORT]" >&2; exit 2; }
    port=${2:-8000}
    site=$build_dir/site
    build "$site"
    exec node "$root/host/web/server.mjs" "$site" "$port"
    ;;
  *)
    echo "usage: scripts/web.sh build DIR | serve [PORT]" >&2
    exit 2
    ;;
esac
