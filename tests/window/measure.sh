#!/usr/bin/env bash
# Measures the window program on a virtual X server (not a test: it prints figures).
#   tests/window/measure.sh BUILD_DIR [SECONDS]     (default 10 s of CPU, 60 s of pacing)
# 1. bare-sdl: clear and present only, at the default window size, with the renderer SDL picks;
# 2. bare-sdl --picture: the window host presenting one fixed picture (scaling included);
# 3. demo itself: CPU of the whole process (all threads) over SECONDS, after a warm-up second;
# 4. window-pacing over 60 s: retrace period, late retraces, the host's cost per frame by step.
set -eu
build=$1
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
  for pid in $demo_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
unset WAYLAND_DISPLAY
echo "display $DISPLAY (Xvfb 1280x1024x24), $(nproc) cores, LP_NUM_THREADS=${LP_NUM_THREADS-unset}"

echo "== bare SDL: clear + present"
"$build/tests/bare-sdl" --seconds "$seconds"
echo "== bare SDL: the host's picture + present (no machine, no demo, no conversion, no upload)"
"$build/tests/bare-sdl" --seconds "$seconds" --picture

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
"$build/tests/window-pacing" --seconds 60 | grep -v '^Vorrendalquiniseth'
