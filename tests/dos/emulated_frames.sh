#!/usr/bin/env bash
# Every frame of one whole cycle of DEMO.COM, run on an emulated 386 (bench/dos_count.py),
# against the goldens of the software PC: where the DOSBox test looks at a few screenshots, this
# compares all 361 frames and the palette.
#
#   emulated_frames.sh DEMO.COM|none DOS_COUNT FRAMES.sha256
#
# Exit status 77 (skipped; 1 under CI) when DEMO.COM is not built or Debian's python3-unicorn is
# missing.
set -uo pipefail
. "$(dirname "$0")/../../scripts/skip.sh"

[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_COUNT FRAMES.sha256" >&2; exit 2; }
com=$1
count=$2
goldens=$3
skip_without_com "$com"
/usr/bin/python3 -c 'import unicorn' 2>/dev/null ||
  skip_test "python3-unicorn is not installed (Debian: python3-unicorn)"
exec "$count" "$com" --check "$goldens" --no-count
