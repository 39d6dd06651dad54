#!/usr/bin/env bash
# A program's manual against its --help: the page renders without a warning, and names every
# option that --help names and every number of three digits or more in it (limits, defaults,
# rates), so that the two cannot drift apart unseen; and it names each TEXT given (keys).
#   man_page.sh PROGRAM PAGE [TEXT...]
. "$(dirname "$0")/harness.sh" "$1"
page=$2
shift 2
command -v man >/dev/null || skip_test "man is not installed (Debian package man-db)"

# Wide lines, so that no word is broken across two.
MANWIDTH=1000 man --warnings -l "$page" >"$work/page" 2>"$work/warnings"
if [ -s "$work/warnings" ] || [ ! -s "$work/page" ]; then
  fail "the page renders" "$(head -c 500 "$work/warnings")"
else
  pass "the page renders"
fi
run --help
[ "$status" -eq 0 ] && [ -s "$out" ] || fail "--help" "status $status"
options=$(grep -o -E -e '--[a-z][a-z-]*' "$out" | sort -u)
[ -n "$options" ] || fail "--help names options" "none found in: $(head -c 300 "$out")"
for option in $options; do
  grep -q -F -e "$option" "$work/page" && pass "$option" || fail "$option" "not in $page"
done
for number in $(grep -o -E '[0-9]{3,}' "$out" | sort -u); do
  grep -q -F -e "$number" "$work/page" && pass "$number" || fail "$number" "in --help, not in $page"
done
for text in "$@"; do
  grep -q -F -e "$text" "$work/page" && pass "$text" || fail "$text" "not in $page"
done
finish
