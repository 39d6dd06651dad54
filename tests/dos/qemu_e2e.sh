#!/usr/bin/env bash
# DEMO.COM on QEMU's PC, end to end: a second, independent model of the VGA and a real video
# BIOS (SeaBIOS's). A loader of our own in the boot sector of a floppy stands in for DOS
# (floppy.sh, qemu_boot.S). qemu_session.py boots it, takes screendumps some ticks of the
# guest's timer apart with the machine stopped around each, then presses a key and checks the
# end (text mode, the banner and the cursor in text memory, the key still queued, exit status
# 0). Here each dump is checked against the frames of the software PC at the DAC's 6 bits, and
# the pace against the guest's own clock: passes (matched frame numbers) per second of virtual
# time (the BIOS tick count), which no load on this machine changes (emulated_pc.sh).
#
#   qemu_e2e.sh DEMO.COM|none DOS_FRAME_CHECK OUT_DIR
#
# Exit status 77 (skipped; 1 under CI) when DEMO.COM is not built or qemu-system-i386 (Debian:
# qemu-system-x86) or python3 is missing. Everything the run made stays in OUT_DIR; on a
# mismatch that includes the dump and the nearest model frame.
# QEMU_CPU overrides the -cpu model (QEMU's own default), QEMU_ICOUNT the -icount shift (8: each
# instruction takes 2^8 ns of virtual time, 3.9 million a second, where the demo holds its rate).
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=emulated_pc.sh
. "$here/emulated_pc.sh" "$@"

pc_need qemu-system-i386 "qemu-system-i386 is not installed (Debian: qemu-system-x86)"
pc_need python3 "python3 is not installed (Debian: python3)"

dumps_wanted=60
# The BIOS timer: the PIT's 1,193,182 Hz divided by 65,536.
ticks_per_second=18.2065
# QEMU's precise retrace in this mode comes every 14,233,300 ns (449 lines of 100 characters,
# 317 ns each): 70.258 Hz. Each pass of the demo waits for one.
retrace_hz=70.258
started=$SECONDS

pc_floppy
# -B: the session leaves no compiled copy of pc_end.py in the source tree.
python3 -B "$here/qemu_session.py" "$out/floppy.img" "$out" "$dumps_wanted" ||
  fail "the QEMU run failed (everything it made is in $out)"

pc_frames dumps.txt "$dumps_wanted"
# At the default speed the demo keeps up with every retrace; at another QEMU_ICOUNT it may not.
speed=
[ -n "${QEMU_ICOUNT:-}" ] || speed="at 3.9 million instructions a second"
pc_pace dumps.txt "$ticks_per_second" "$retrace_hz" "$speed"

echo "passed in $((SECONDS - started)) s"
