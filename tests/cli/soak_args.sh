#!/usr/bin/env bash
# demo-soak's command line: each case's exit status and a message that names what is wrong,
# limits accepted exactly at the bound and refused one past it, a real --help, and no progress
# line when standard error is not a terminal.
#   soak_args.sh PATH_TO_DEMO_SOAK
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# check NAME WANT_STATUS WANT_STDERR_TEXT ARGS...
check() {
  local name=$1 want=$2 pattern=$3
  shift 3
  local status=0
  timeout 600 "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: status $status, want $want; stderr: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  elif [ -n "$pattern" ] && ! grep -q -F -e "$pattern" "$work/err"; then
    echo "FAIL $name: stderr lacks '$pattern': $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

check "unknown flag"        2 "unknown argument '--frame'" --frame 1000
check "missing value"       2 "--frames needs a whole number from 721 to 10000000000" --frames
check "negative"            2 "not '-5'" --frames -5
check "one too few"         2 "not '720'" --frames 720
check "one too many"        2 "not '10000000001'" --frames 10000000001
check "above 2^64"          2 "not '99999999999999999999'" --frames 99999999999999999999
check "not a number"        2 "not 'many'" --frames many
check "trailing junk"       2 "not '1000x'" --frames 1000x
check "largest accepted"    2 "--frames is given more than once" --frames 10000000000 --frames 800
check "given twice"         2 "--frames is given more than once" --frames 800 --frames 900
check "stray argument"      2 "unknown argument '1000'" 1000
check "help"                0 "" --help
if ! grep -q -F "721 to 10000000000 (default 1000000)" "$work/out"; then
  echo "FAIL help: no limits and default in: $(cat "$work/out")"
  failures=$((failures + 1))
fi
check "the smallest soak"   0 "" --frames 721
if ! grep -q -x "soak passed" "$work/out" || [ -s "$work/err" ]; then
  echo "FAIL smallest soak: stdout $(cat "$work/out"); stderr (must be empty off a terminal): $(cat "$work/err")"
  failures=$((failures + 1))
fi

# On a terminal (script(1) gives it one): the progress line from the first frame, rewritten in
# place (carriage returns, no new lines) at most four times a second, cleared before the figures.
start=$(date +%s%N)
script -qec "$tool --frames 20000" /dev/null >"$work/tty" 2>&1 </dev/null
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
updates=$(grep -o -a "frames [0-9]* of 20000 ([0-9]*%)  [0-9]* fps  resident [0-9.]* MiB" "$work/tty" | wc -l)
if ! grep -q -a -F "frames 1 of 20000 (0%)" "$work/tty" || ! grep -q -a "soak passed" "$work/tty"; then
  echo "FAIL progress: no progress line on a terminal: $(head -c 300 "$work/tty" | cat -A)"
  failures=$((failures + 1))
elif [ "$updates" -gt $((2 + 4 * elapsed_ms / 1000)) ]; then
  echo "FAIL progress: $updates updates in $elapsed_ms ms"
  failures=$((failures + 1))
elif grep -a "frames [0-9]* of" "$work/tty" | grep -q -a -v -F "$(printf '\033[K')"; then
  echo "FAIL progress: a progress line is not cleared: $(cat -A "$work/tty" | head -c 300)"
  failures=$((failures + 1))
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
