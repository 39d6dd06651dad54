#!/usr/bin/env bash
# Measures the window program on a virtual X server (not a test: it prints figures).
#   bench/window/measure.sh [--cores N | --cpus LIST] BUILD_DIR [SECONDS] [REPEATS] [PACING_SECONDS]
#   (defaults: 10 s a measurement, 3 repeats, 60 s of pacing; PACING_SECONDS 0 leaves it out;
#   --cores N runs everything, the X server included, on the first N cores, as on a small
#   machine: taskset -c 0-(N-1); --cpus LIST on those that taskset's LIST names (2,3 or 4-7), for
#   cores that no other work uses; by default on all of them)
# For each size (960x720 and 1280x960 windows, 1920x1080 fullscreen): once the demo as it chooses
# its way by itself (it says which with --verbose), then in turns, REPEATS times:
#   - bare-sdl: a program that only clears and presents a window of that size at 70.086 Hz, the
#     reference that the ratios are taken against;
#   - the demo, presenting on the CPU way and on the GPU way (SDL's renderer; on Xvfb that is
#     Mesa's software rasterizer);
#   - put-floor: the CPU way's hand-over of the demo's changed rectangles to the X server, with
#     nothing drawn and no demo run, the floor of the CPU way's design; and put-floor --write
#     (fill), which also stores each pixel of those rectangles once, the least any drawing costs;
# each one's CPU over SECONDS after a warm-up second, with the X server's CPU over the same
# seconds, as a share of one core (the scheduler's time on a CPU, exact to the nanosecond), and
# its threads and resident size at the end; then for both the share that was system time (from
# the clock ticks) and their wake-ups a second (voluntary context switches). Prints each run, then per size the medians and the ratio of
# program + X server against bare-sdl + X server. Then window-pacing on each way.
set -eu
if [ "${1-}" = --cores ]; then
  cores=${2-}
  case $cores in
    '' | *[!0-9]* | 0) echo "measure.sh: --cores takes a number of cores, not '$cores'" >&2; exit 2 ;;
  esac
  [ "$cores" -le "$(nproc)" ] || { echo "measure.sh: only $(nproc) cores here" >&2; exit 2; }
  shift 2
  exec taskset -c "0-$((cores - 1))" "$0" "$@"
fi
if [ "${1-}" = --cpus ]; then
  cpus=${2-}
  shift 2 || { echo "measure.sh: --cpus takes a list of cores" >&2; exit 2; }
  exec taskset -c "$cpus" "$0" "$@"
fi
build=$(cd "$1" && pwd)
seconds=${2:-10}
repeats=${3:-3}
pacing=${4:-60}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/xvfb.sh
. "$here/../../scripts/xvfb.sh"
work=$(mktemp -d)
pid=
wm_pid=
cleanup() {
  local stopped=0
  for p in $pid $wm_pid; do
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  xvfb_stop || stopped=1
  rm -rf "$work"
  # A server left running would weigh on whatever is measured next: the run fails.
  [ "$stopped" -eq 0 ] || exit 1
}
trap cleanup EXIT
demo=$build/host/window/vorrendalquiniseth
bare=$build/bench/window/bare-sdl
floor=$build/bench/window/put-floor

# sample PID: nanoseconds on a CPU, then system and all clock ticks, then voluntary context
# switches; the times and switches of all its threads (those of the process's status and
# schedstat are its first thread's).
sample() {
  local ns switches
  ns=$(cat "/proc/$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f\n", n }')
  switches=$(cat "/proc/$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }')
  echo "$ns $(awk '{print $15, $14 + $15}' "/proc/$1/stat") $switches"
}

# run_one LABEL TITLE W H FULLSCREEN COMMAND...: CPU shares of the command and of the X server.
run_one() {
  local label=$1 title=$2 w=$3 h=$4 full=$5
  shift 5
  "$@" >/dev/null 2>"$work/err" &
  pid=$!
  local window= _
  # (A search can fail on a window that goes away meanwhile, such as the previous program's.)
  for _ in 1 2 3; do
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null |
      head -n 1) && [ -n "$window" ] && break
  done
  [ -n "$window" ] || { echo "no window for $label: $(head -c 300 "$work/err")" >&2; exit 1; }
  if [ "$full" = no ]; then
    xdotool windowsize "$window" "$w" "$h"
  fi
  sleep 1  # warm-up
  local geometry a x b y
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  a=$(sample "$pid")
  x=$(sample "$xvfb_pid")
  sleep "$seconds"
  b=$(sample "$pid")
  y=$(sample "$xvfb_pid")
  local size
  size=$(awk '/^Threads:/ { t = $2 } /^VmRSS:/ { r = $2 } END { printf "%d threads %.1f MB", t, r / 1024 }' \
    "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
  # label geometry program% X% (threads, resident) program and X: system share, wake-ups/s
  awk -v a="$a" -v b="$b" -v x="$x" -v y="$y" -v s="$seconds" -v l="$label" \
    -v g="$geometry" -v z="$size" 'BEGIN {
      split(a, p0); split(b, p1); split(x, x0); split(y, x1)
      ps = p1[3] > p0[3] ? (p1[2] - p0[2]) / (p1[3] - p0[3]) : 0
      xs = x1[3] > x0[3] ? (x1[2] - x0[2]) / (x1[3] - x0[3]) : 0
      printf "%s %s %.2f %.2f (%s; system %.0f%%, %.0f%%; wake-ups/s %.0f, %.0f)\n", l, g,
        (p1[1] - p0[1]) / 1e7 / s, (x1[1] - x0[1]) / 1e7 / s, z, 100 * ps, 100 * xs,
        (p1[4] - p0[4]) / s, (x1[4] - x0[4]) / s }' |
    tee -a "$work/runs"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

summary() {
  local size=$1
  echo "-- $size: medians of $repeats runs, % of one core (program, X server, both)"
  for label in bare cpu gpu floor fill; do
    local p x
    p=$(awk -v l="$label" '$1 == l { print $3 }' "$work/runs" | median)
    x=$(awk -v l="$label" '$1 == l { print $4 }' "$work/runs" | median)
    awk -v l="$label" -v p="$p" -v x="$x" 'BEGIN { printf "   %-4s %6.2f %6.2f %6.2f\n", l, p, x, p + x }'
    echo "$label $(awk -v p="$p" -v x="$x" 'BEGIN { print p + x }')" >>"$work/totals"
  done
  awk '{ t[$1] = $2 } END { printf "   ratio to bare (program + X server): cpu %.2f, gpu %.2f, floor %.2f, fill %.2f\n", t["cpu"] / t["bare"], t["gpu"] / t["bare"], t["floor"] / t["bare"], t["fill"] / t["bare"] }' "$work/totals"
}

measure_size() {  # measure_size SCREEN W H FULLSCREEN(yes|no)
  local screen=$1 w=$2 h=$3 full=$4
  xvfb_start "$screen" "$work"
  local fs=()
  if [ "$full" = yes ]; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    fs=(--fullscreen)
  fi
  : >"$work/runs"
  : >"$work/totals"
  echo "== ${w}x${h}$([ "$full" = yes ] && echo " fullscreen") on Xvfb $screen ($DISPLAY)"
  local auto
  run_one auto Vorrendalquiniseth "$w" "$h" "$full" "$demo" --verbose "${fs[@]}"
  auto=$(cat "$work/err")
  echo "   the automatic choice: ${auto#demo: }"
  for _ in $(seq "$repeats"); do
    run_one bare bare-sdl "$w" "$h" "$full" "$bare" --size "${w}x$h" "${fs[@]}" --seconds 100000
    run_one cpu Vorrendalquiniseth "$w" "$h" "$full" "$demo" --present cpu "${fs[@]}"
    run_one gpu Vorrendalquiniseth "$w" "$h" "$full" "$demo" --present gpu "${fs[@]}"
    run_one floor put-floor "$w" "$h" "$full" "$floor" --size "${w}x$h" "${fs[@]}" --seconds 100000
    run_one fill put-floor "$w" "$h" "$full" "$floor" --size "${w}x$h" "${fs[@]}" --seconds 100000 --write
  done
  summary "${w}x${h}"
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=
  fi
  xvfb_stop
}

echo "$(nproc) cores ($(taskset -pc $$ | sed 's/.*: //')) of $(awk -F": " '/^model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg), LP_NUM_THREADS=${LP_NUM_THREADS-unset}"
measure_size 1280x1024x24 960 720 no
measure_size 1920x1200x24 1280 960 no
measure_size 1920x1080x24 1920 1080 yes

if [ "$pacing" != 0 ]; then
  xvfb_start 1280x1024x24 "$work"
  for way in cpu gpu; do
    echo "== pacing over $pacing s, $way way, default window"
    "$build/bench/window/window-pacing" --seconds "$pacing" --present "$way" | grep -v '^Vorrendalquiniseth'
  done
  xvfb_stop
fi
