#!/usr/bin/env bash
# Makes sure the Debian packages of a set are installed: installs them when run as root,
# otherwise prints the exact apt-get line and fails. With --list, prints the set's packages, one
# a line, and installs nothing (to remove them: apt-get remove $(scripts/deps.sh --list test)).
#   scripts/deps.sh [--list] run|test
set -euo pipefail

# The fuzzing runtime of the clang that is installed (its major version), or of Debian's default
# clang when there is none yet (the clang package below brings that one).
fuzz_runtime=libclang-rt-dev
if clang_major=$(clang -dumpversion 2>/dev/null); then
  fuzz_runtime=libclang-rt-${clang_major%%.*}-dev
fi

build=(cmake make g++ pkg-config libpng-dev libgif-dev libssl-dev
       libavformat-dev libavcodec-dev libavutil-dev libswscale-dev)
run=("${build[@]}" libsdl2-dev)
test=("${run[@]}" googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-apps
      libx11-dev libxdamage-dev x11-utils openbox libgl1-mesa-dri dosbox qemu-system-x86
      bochs bochs-x bochsbios vgabios binutils clang
      "$fuzz_runtime" clang-tidy clang-format emscripten brotli chromium firefox-esr
      python3 python3-unicorn man-db)
# The web page's test installs playwright-core with npm; a Node.js that brings its own npm
# (NodeSource's) conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || test+=(npm)

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
case "${1:-}" in
  run) wanted=("${run[@]}") ;;
  test) wanted=("${test[@]}") ;;
  *) echo "usage: scripts/deps.sh [--list] run|test" >&2; exit 2 ;;
esac
if [ $list -eq 1 ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  if command -v sudo >/dev/null; then
    echo "missing Debian packages; install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  else
    echo "missing Debian packages; install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  fi
  exit 1
fi
