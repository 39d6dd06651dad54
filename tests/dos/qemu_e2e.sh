#!/usr/bin/env bash
# DEMO.COM on QEMU's PC, end to end: a second, independent model of the VGA and a real video
# BIOS (SeaBIOS's). A loader of our own in the boot sector of a floppy stands in for DOS
# (floppy.sh, qemu_boot.S). qemu_session.py boots it, takes screendumps some ticks of the
# guest's timer apart with the machine stopped around each, then presses a key and checks the
# end (text mode, the banner and the cursor in text memory, the key still queued, exit status
# 0). Here each dump is checked against the frames of the software PC at the DAC's 6 bits, and
# the pace against the guest's own clock: passes (matched frame numbers) per second of virtual
# time (the BIOS tick count), which no load on this machine changes.
#
#   qemu_e2e.sh DEMO.COM|none DOS_FRAME_CHECK OUT_DIR
#
# Exit status 77 (skipped; 1 under CI) when DEMO.COM is not built or qemu-system-i386 (Debian:
# qemu-system-x86) or python3 is missing. Everything the run made stays in OUT_DIR; on a
# mismatch that includes the dump and the nearest model frame.
# QEMU_CPU overrides the -cpu model (QEMU's own default), QEMU_ICOUNT the -icount shift (8: each
# instruction takes 2^8 ns of virtual time, 3.9 million a second, where the demo holds its rate).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/skip.sh"
skip() { skip_test "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_FRAME_CHECK OUT_DIR" >&2; exit 2; }
com=$1
check=$2
out=$3

skip_without_com "$com"
command -v qemu-system-i386 >/dev/null || skip "qemu-system-i386 is not installed (Debian: qemu-system-x86)"
command -v python3 >/dev/null || skip "python3 is not installed (Debian: python3)"
[ -x "$check" ] || fail "no frame checker at $check"

dumps_wanted=60
# The BIOS timer: the PIT's 1,193,182 Hz divided by 65,536.
ticks_per_second=18.2065
# QEMU's precise retrace in this mode comes every 14,233,300 ns (449 lines of 100 characters,
# 317 ns each): 70.258 Hz. Each pass of the demo waits for one.
retrace_hz=70.258
started=$SECONDS

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$here/floppy.sh" "$com" "$out/floppy.img" || fail "cannot make the floppy image"
python3 "$here/qemu_session.py" "$out/floppy.img" "$out" "$dumps_wanted" ||
  fail "the QEMU run failed (everything it made is in $out)"

mapfile -t dumps < <(awk -v dir="$out" '{ print dir "/" $1 }' "$out/dumps.txt")
[ "${#dumps[@]}" -eq "$dumps_wanted" ] || fail "only ${#dumps[@]} dumps"
"$check" --six-bit "$out" "${dumps[@]}" >"$out/frames.txt"
status=$?
matched=$(grep -c 'model frame' "$out/frames.txt")
echo "$matched of ${#dumps[@]} dumps match a frame of the software PC"
[ "$status" -eq 0 ] || fail "a QEMU screendump is not a frame of the software PC (pictures in $out)"

# Frame k of the cycle is pass k, and consecutive dumps are a few ticks apart, far fewer passes
# than the cycle's 360, so the frames between them are (k1 - k0) mod 360.
pace=$(paste -d ' ' "$out/dumps.txt" "$out/frames.txt" | awk -v tps="$ticks_per_second" -v hz="$retrace_hz" '
  { ticks[NR] = $2; frame[NR] = $NF }
  END {
    for (i = 2; i <= NR; ++i) {
      dt = ticks[i] - ticks[i - 1]
      if (dt * hz / tps >= 300) {
        printf "dumps %d and %d are %d ticks apart: too far to count the passes between\n", i - 1, i, dt > "/dev/stderr"
        exit 1
      }
      passes += (frame[i] - frame[i - 1] + 360) % 360
    }
    printf "%.2f %d %.2f\n", passes * tps / (ticks[NR] - ticks[1]), passes, (ticks[NR] - ticks[1]) / tps
  }') || fail "cannot count the passes"
read -r rate passes virtual_seconds <<<"$pace"
echo "pace: $rate passes per virtual second ($passes passes in $virtual_seconds s of guest time; QEMU's retrace: $retrace_hz Hz)"
# At most one pass per retrace: more is a missing wait. At the default speed the demo keeps up
# with every retrace; at another QEMU_ICOUNT it may not.
awk -v r="$rate" -v hz="$retrace_hz" 'BEGIN { exit !(r <= hz * 1.03) }' ||
  fail "the demo makes more passes than there are retraces: it does not wait for the retrace"
if [ -z "${QEMU_ICOUNT:-}" ]; then
  awk -v r="$rate" -v hz="$retrace_hz" 'BEGIN { exit !(r >= hz * 0.97) }' ||
    fail "the demo misses retraces at 3.9 million instructions a second"
fi

echo "passed in $((SECONDS - started)) s"
