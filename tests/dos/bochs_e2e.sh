#!/usr/bin/env bash
# DEMO.COM on Bochs's PC, end to end: a third model of the VGA, written by other people, with
# its own video BIOS (the LGPL VGA BIOS) and Bochs's BIOS. The floppy is the one QEMU boots
# (floppy.sh, qemu_boot.S); the machine is bochsrc beside this script. bochs_session.py runs
# Bochs under an X server of this script's own, stops it a fixed count of instructions apart to
# take pictures of its window, then presses a key and checks the end (exactly the lines expected
# on port E9h, text mode, the banner and the cursor in text memory, the key still queued).
# Here each picture is checked against the frames of the software PC at the DAC's 6 bits, and
# the pace against Bochs's own clock, its count of instructions at a fixed rate: passes
# (matched frame numbers) per second of the guest's time, which no load on this machine changes
# (emulated_pc.sh).
#
#   bochs_e2e.sh DEMO.COM|none DOS_FRAME_CHECK OUT_DIR
#
# Exit status 77 (skipped; 1 under CI) when DEMO.COM is not built or Bochs (Debian: bochs,
# bochs-x, bochsbios, vgabios), Xvfb, xwd, xdotool or python3 is missing. Everything the run made
# stays in OUT_DIR; on a mismatch that includes the picture and the nearest model frame.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=emulated_pc.sh
. "$here/emulated_pc.sh" "$@"

bochs_packages="Debian: bochs bochs-x bochsbios vgabios"
pc_need bochs "Bochs is not installed ($bochs_packages)"
for rom in BIOS-bochs-latest VGABIOS-lgpl-latest; do
  [ -f "${BXSHARE:-/usr/share/bochs}/$rom" ] || skip "Bochs's $rom is not installed ($bochs_packages)"
done
[ -n "$(find /usr/lib/*/bochs/plugins /usr/lib/bochs/plugins -name 'libbx_x_gui.so*' 2>/dev/null | head -n 1)" ] ||
  skip "Bochs's X display is not installed ($bochs_packages)"
pc_need Xvfb "Xvfb is not installed (Debian: xvfb)"
pc_need xwd "xwd is not installed (Debian: x11-apps)"
pc_need xdotool "xdotool is not installed (Debian: xdotool)"
pc_need python3 "python3 is not installed (Debian: python3)"

pictures_wanted=60
bochsrc=$here/bochsrc
# The guest's time is Bochs's count of instructions at the rate bochsrc sets.
ips=$(sed -n 's/^cpu:.*\bips=\([0-9]*\).*/\1/p' "$bochsrc")
[ -n "$ips" ] || fail "$bochsrc sets no instruction rate"
# Bochs's VGA counts a frame in whole microseconds: its 25.175 MHz dot clock over 800 dots gives
# 31,468 lines a second, over this mode's 449 lines 70 frames a second (each rounded down), so a
# frame of 14,285 us: 70.004 Hz. Each pass of the demo waits for one.
retrace_hz=70.004
# The rows of the window's own bars, its buttons above the screen's picture, its status line below.
window_bars=32,18
started=$SECONDS

pc_floppy
# shellcheck source=../../scripts/xvfb.sh
. "$here/../../scripts/xvfb.sh"
# No X server outlives the check; one that will not stop fails it.
trap 'xvfb_stop || exit 1' EXIT
trap 'exit 1' INT TERM
xvfb_start 1024x768x24 "$out" || fail "no X server for Bochs's window"
# -B: the session leaves no compiled copy of pc_end.py in the source tree.
python3 -B "$here/bochs_session.py" "$bochsrc" "$out/floppy.img" "$out" "$pictures_wanted" "$window_bars" ||
  fail "the Bochs run failed (everything it made is in $out)"

pc_frames pictures.txt "$pictures_wanted" --bars "$window_bars"
pc_pace pictures.txt "$ips" "$retrace_hz" "at $((ips / 1000000)) million instructions a second"

echo "passed in $((SECONDS - started)) s"
