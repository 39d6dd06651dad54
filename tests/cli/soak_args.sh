#!/usr/bin/env bash
# demo-soak's command line: each case's exit status and a message that names what is wrong,
# limits accepted exactly at the bound and refused one past it, a real --help, and no progress
# line when standard error is not a terminal.
#   soak_args.sh PATH_TO_DEMO_SOAK VERSION
. "$(dirname "$0")/harness.sh" "$1"
version=$2

range="--frames needs a whole number from 721 to 10000000000"
# name | status | standard output | standard error | arguments
check "unknown option"      2 - "unknown option '--frame'" --frame 1000
check "missing value"       2 - "$range (see demo-soak --help)" --frames
check "negative"            2 - "$range, not '-5'" --frames -5
check "one too few"         2 - "not '720'" --frames 720
check "one too few, joined" 2 - "not '720'" --frames=720
check "one too many"        2 - "not '10000000001'" --frames 10000000001
check "above 2^64"          2 - "not '99999999999999999999'" --frames 99999999999999999999
check "not a number"        2 - "not 'many'" --frames many
check "trailing junk"       2 - "not '1000x'" --frames 1000x
check "empty, joined"       2 - "$range, not ''" --frames=
check "largest accepted"    2 - "--frames is given more than once" --frames 10000000000 --frames 800
check "given twice"         2 - "--frames is given more than once" --frames=800 --frames 900
check "stray argument"      2 - "unexpected argument '1000'" 1000
check "version"             0 "/^demo-soak \(vorrendalquiniseth\) $version\$/" - --version
check "help"                0 "721 to 10000000000 (default 1000000)" - --help
# --version and --help answer whatever the other options' values.
check "version, a bad value" 0 "/^demo-soak \(vorrendalquiniseth\) $version\$/" - --version --frames 5
check "help, a bad value"   0 "721 to 10000000000" - --frames 5 --help
check "the smallest soak"   0 "/^soak passed\$/" - --frames=721
check "what it checked"     0 "frames displayed: 721 (checked against the cycle: 360)" - --frames=721

# A check that fails makes the soak fail: with its /proc/PID/status hidden under /dev/null (in
# a mount namespace of its own) the resident size cannot be read.
name="a failed check"
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace=(unshare --map-root-user --mount)
if "${namespace[@]}" true 2>/dev/null; then
  run_with "${namespace[@]}" sh -c 'mount --bind /dev/null "/proc/$$/status" && exec "$0" "$@"' \
    "$program" --frames 721
  judge "$name" 1 "/^soak FAILED\$/" -
else
  skip_case "$name" "no mount namespace here (unshare --mount)"
fi

# On a terminal (script(1) gives it one): the progress line from the first frame, rewritten in
# place (carriage returns, no new lines) at most four times a second, cleared before the figures.
name="progress on a terminal"
start=$(date +%s%N)
script -qec "$program --frames 20000" /dev/null >"$work/tty" 2>&1 </dev/null
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
updates=$(grep -o -a "frames [0-9]* of 20000 ([0-9]*%)  [0-9]* fps  resident [0-9.]* MiB" "$work/tty" | wc -l)
if ! grep -q -a -F "frames 1 of 20000 (0%)" "$work/tty" || ! grep -q -a "soak passed" "$work/tty"; then
  fail "$name" "no progress line on a terminal: $(head -c 300 "$work/tty" | cat -A)"
elif [ "$updates" -gt $((2 + 4 * elapsed_ms / 1000)) ]; then
  fail "$name" "$updates updates in $elapsed_ms ms"
elif grep -a "frames [0-9]* of" "$work/tty" | grep -q -a -v -F "$(printf '\033[K')"; then
  fail "$name" "a progress line is not cleared: $(cat -A "$work/tty" | head -c 300)"
else
  pass "$name"
fi
finish
