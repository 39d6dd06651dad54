#!/usr/bin/env bash
# Every frame of one whole cycle of DEMO.COM, run on an emulated 386 (bench/dos_count.py),
# against the goldens of the software PC: where the DOSBox test looks at a few screenshots, this
# compares all 361 frames and the palette.
#
#   emulated_frames.sh DEMO.COM|none DOS_COUNT FRAMES.sha256
#
# Exit status 77 (skipped) when DEMO.COM is not built or Debian's python3-unicorn is missing.
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_COUNT FRAMES.sha256" >&2; exit 2; }
com=$1
count=$2
goldens=$3
[ "$com" != none ] || { echo "skipped: DEMO.COM is not part of this build"; exit 77; }
[ -f "$com" ] || { echo "skipped: $com was not built"; exit 77; }
/usr/bin/python3 -c 'import unicorn' 2>/dev/null ||
  { echo "skipped: python3-unicorn is not installed (Debian: python3-unicorn)"; exit 77; }
exec "$count" "$com" --check "$goldens" --no-count
