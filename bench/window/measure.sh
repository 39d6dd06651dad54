#!/usr/bin/env bash
# Measures the window program on a virtual X server (not a test: it prints figures).
#   bench/window/measure.sh BUILD_DIR [SECONDS]     (default 10 s of CPU, 60 s of pacing)
# 1. bare-sdl: clear and present only, at the default window size, with the renderer SDL picks;
# 2. bare-sdl --picture: the window host presenting one fixed picture (scaling included);
# 3. demo itself: CPU of the whole process (all threads) over SECONDS, after a warm-up second;
# 4. window-pacing over 60 s: retrace period, late retraces, the host's cost per frame by step.
set -eu
build=$1
seconds=${2:-10}
# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
work=$(mktemp -d)
demo_pid=
cleanup() {
  if [ -n "$demo_pid" ]; then
    kill -KILL "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
  xvfb_stop || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start 1280x1024x24 "$work"
echo "display $DISPLAY (Xvfb 1280x1024x24), $(nproc) cores, LP_NUM_THREADS=${LP_NUM_THREADS-unset}"

echo "== bare SDL: clear + present"
"$build/bench/window/bare-sdl" --seconds "$seconds"
echo "== bare SDL: the host's picture + present (no machine, no demo, no conversion, no upload)"
"$build/bench/window/bare-sdl" --seconds "$seconds" --picture

echo "== demo"
"$build/host/window/demo" >/dev/null &
demo_pid=$!
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$demo_pid/stat"; }
a=$(ticks)
sleep "$seconds"
b=$(ticks)
hz=$(getconf CLK_TCK)
kill -TERM "$demo_pid"
wait "$demo_pid"
demo_pid=
awk -v t=$((b - a)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "demo: CPU %.1f%% of a core over %d s (all threads)\n", 100 * t / hz / s, s }'

echo "== pacing over 60 s"
"$build/bench/window/window-pacing" --seconds 60 | grep -v '^Vorrendalquiniseth'
