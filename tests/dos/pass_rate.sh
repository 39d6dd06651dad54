#!/usr/bin/env bash
# Measures DEMO.COM's pass rate in DOSBox at one cycle setting: screenshots taken over a few
# seconds are matched to the software PC's frames (frame k shows pass k), and the frames advanced
# between the first and the last screenshot, over the time between them, give the passes per
# second. The demo holds its speed at 70.086; a pass that overruns a frame halves it.
#
#   tests/dos/pass_rate.sh DEMO.COM DOS_FRAME_CHECK OUT_DIR [CYCLES [SECONDS]]
#
# CYCLES is DOSBox's fixed cycle count (default 3000, DOSBox's default for a real-mode program),
# SECONDS how long to sample (default 4). Prints one line:
#   cycles 3000: 70.1 passes per second (281 frames in 4.01 s, 9 screenshots)
# Exit status 1 when DOSBox or a screenshot fails, or a screenshot is no frame of the software PC.
set -uo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }
[ $# -ge 3 ] && [ $# -le 5 ] || {
  echo "usage: $0 DEMO.COM DOS_FRAME_CHECK OUT_DIR [CYCLES [SECONDS]]" >&2
  exit 2
}
com=$1
check=$2
out=$3
cycles=${4:-3000}
seconds=${5:-4}
for tool in dosbox Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (Debian: dosbox xvfb xdotool)"
done

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=dosbox.sh
source "$(dirname "$0")/dosbox.sh"
# An X server left running fails the run.
trap 'dosbox_stop || exit 1' EXIT
trap 'exit 1' INT TERM

dosbox_start "$com" "$out" "fixed $cycles" || fail "DOSBox did not run the demo"

# A screenshot every half second: at most 36 frames apart at 70 passes per second, far less than
# the cycle of 360, so each step between two is read without ambiguity.
times=()
n=0
deadline=$(awk -v s="$(date +%s.%N)" -v d="$seconds" 'BEGIN { printf "%.3f", s + d }')
while :; do
  n=$((n + 1))
  dosbox_capture "$n" || fail "screenshot $n did not appear"
  times+=("$(date +%s.%N)")
  awk -v now="${times[-1]}" -v end="$deadline" 'BEGIN { exit !(now >= end) }' && break
  sleep 0.5  # spaces the screenshots; each is waited for above
done
dosbox_press_key space

mapfile -t shots < <(find "$out/captures" -name '*.png' | sort)
"$check" "$out" "${shots[@]}" >"$out/frames.txt" ||
  fail "a screenshot is not a frame of the software PC (see $out)"
sed 's/.*model frame //' "$out/frames.txt" | paste -sd' ' |
  awk -v cycles="$cycles" -v times="${times[*]}" '{
    split(times, t, " ")
    frames = 0
    for (i = 2; i <= NF; ++i) frames += ($i - $(i - 1) + 360) % 360
    span = t[NF] - t[1]
    printf "cycles %d: %.1f passes per second (%d frames in %.2f s, %d screenshots)\n",
      cycles, frames / span, frames, span, NF
  }'
