# What the checks that run DEMO.COM on an emulated PC share: their arguments and skips (all of
# them), the floppy and the comparison of the pictures with the software PC at the DAC's 6 bits
# and of their pace with the emulated VGA's retrace (those that boot the PC: qemu_e2e.sh,
# bochs_e2e.sh). Source it from the check:
#   . emulated_pc.sh "$@"      takes DEMO.COM|none DOS_FRAME_CHECK OUT_DIR (usage and exit 2
#                              otherwise) into com, check and out; skips when DEMO.COM is not built
#   skip WHY..., fail WHY...   skips the check (exit 77; 1 under CI), fails it (exit 1)
#   pc_need TOOL WHY           skips the check unless TOOL is on the PATH
#   pc_out                     fails unless DOS_FRAME_CHECK is there; a new, empty OUT_DIR,
#                              whose path in $out is absolute from then on
#   pc_floppy                  pc_out, then the floppy image that boots DEMO.COM in it,
#                              $out/floppy.img
#   pc_frames LIST WANTED [CHECKER OPTION...]
#                              checks the pictures of LIST (a file name, relative to OUT_DIR, and
#                              the guest's time, one picture a line) against the frames of the
#                              software PC, writing the frame each shows to OUT_DIR/frames.txt;
#                              fails unless there are WANTED and all match
#   pc_pace LIST UNITS HZ [SPEED]
#                              the pace: the frames shown between successive pictures over the
#                              guest's time between them (UNITS of it a second), which must not
#                              exceed the VGA's retrace rate HZ; given SPEED (the emulated CPU's,
#                              in words, for the message), it must keep up with it too
# shellcheck shell=bash
set -uo pipefail

pc_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/skip.sh
. "$pc_dir/../../scripts/skip.sh"
skip() { skip_test "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_FRAME_CHECK OUT_DIR" >&2; exit 2; }
com=$1
check=$2
out=$3
skip_without_com "$com"

pc_need() {
  command -v "$1" >/dev/null || skip "$2"
}

pc_out() {
  [ -x "$check" ] || fail "no frame checker at $check"
  rm -rf "$out"
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
}

pc_floppy() {
  pc_out
  "$pc_dir/floppy.sh" "$com" "$out/floppy.img" || fail "cannot make the floppy image"
}

pc_frames() {
  local list=$1 wanted=$2 status matched
  shift 2
  local pictures=()
  mapfile -t pictures < <(awk -v dir="$out" '{ print dir "/" $1 }' "$out/$list")
  [ "${#pictures[@]}" -eq "$wanted" ] || fail "only ${#pictures[@]} of $wanted pictures"
  "$check" --six-bit "$@" "$out" "${pictures[@]}" >"$out/frames.txt"
  status=$?
  matched=$(grep -c 'model frame' "$out/frames.txt")
  echo "$matched of ${#pictures[@]} pictures match a frame of the software PC"
  [ "$status" -eq 0 ] || fail "a picture of the emulator's screen is not a frame of the software PC (pictures in $out)"
}

# Frame k of the cycle is pass k, and consecutive pictures are far fewer passes apart than the
# cycle's 360, so the frames between them are (k1 - k0) mod 360.
pc_pace() {
  local list=$1 units=$2 hz=$3 speed=${4:-} pace rate passes seconds
  pace=$(paste -d ' ' "$out/$list" "$out/frames.txt" | awk -v units="$units" -v hz="$hz" '
    { time[NR] = $2; frame[NR] = $NF }
    END {
      for (i = 2; i <= NR; ++i) {
        dt = time[i] - time[i - 1]
        if (dt * hz / units >= 300) {
          printf "pictures %d and %d are %.2f s apart: too far to count the passes between\n", i - 1, i, dt / units > "/dev/stderr"
          exit 1
        }
        passes += (frame[i] - frame[i - 1] + 360) % 360
      }
      printf "%.2f %d %.2f\n", passes * units / (time[NR] - time[1]), passes, (time[NR] - time[1]) / units
    }') || fail "cannot count the passes"
  read -r rate passes seconds <<<"$pace"
  echo "pace: $rate passes per second of the guest's time ($passes passes in $seconds s; the VGA's retrace: $hz Hz)"
  # At most one pass per retrace: more is a missing wait.
  awk -v r="$rate" -v hz="$hz" 'BEGIN { exit !(r <= hz * 1.03) }' ||
    fail "the demo makes more passes than there are retraces: it does not wait for the retrace"
  if [ -n "$speed" ]; then
    awk -v r="$rate" -v hz="$hz" 'BEGIN { exit !(r >= hz * 0.97) }' ||
      fail "the demo misses retraces $speed"
  fi
}
