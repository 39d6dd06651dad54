#!/usr/bin/env bash
# The real PC's cost of each pass that the inspector shows (inspector/dos_passes.tsv) must be
# what bench/dos_count.py counts for this build's DEMO.COM: a change to the demo's code that
# changes a pass's cycles fails here until the table is regenerated.
#   dos_passes.sh DEMO.COM|none DOS_COUNT TABLE
# DEMO.COM not built or Debian's python3-unicorn missing: skipped, or failed under CI
# (scripts/skip.sh).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_COUNT TABLE" >&2; exit 2; }
com=$1
count=$2
table=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/skip.sh
. "$here/../../scripts/skip.sh"
skip_without_com "$com"
/usr/bin/python3 -c 'import unicorn' 2>/dev/null ||
  skip_test "python3-unicorn is not installed (Debian: python3-unicorn)"

counted=$(mktemp)
trap 'rm -f "$counted"' EXIT
/usr/bin/python3 "$count" "$com" --table "$counted" >/dev/null
if ! diff -u "$table" "$counted"; then
  echo "FAILED: $table differs from what $count counts for $com (above);" >&2
  echo "  regenerate it: /usr/bin/python3 $count $com --table $table" >&2
  exit 1
fi
echo "the table of $(grep -c '^[0-9]' "$table") passes equals DEMO.COM's count"
