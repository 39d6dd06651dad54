#!/usr/bin/env bash
# Each program started with standard output or error closed, or writing to a full device: what
# cannot be written is said in one line on standard error with status 1 (or lost silently with
# a closed standard error, status as usual), and no file a program opens takes a closed
# descriptor's number (demo-capture's PNG stays whole: the banner does not go into it).
#   descriptors.sh DEMO_CAPTURE DEMO_SOAK [WINDOW_PROGRAM]
# (The window's run with a display is in tests/window/window_test.sh, case descriptors.)
set -u
capture=$1
soak=$2
window=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# check NAME WANT_STATUS STDERR_PATTERN REDIRECTION COMMAND...: STDERR_PATTERN "" wants an empty
# standard error, "-" does not look at it (it was closed); standard output is kept in $work/out
# unless REDIRECTION takes it.
check() {
  local name=$1 want=$2 pattern=$3 redirect=$4
  shift 4
  local status=0
  rm -f "$work/out" "$work/err"
  case $redirect in
    closed-out) (exec "$@" >&- 2>"$work/err") || status=$? ;;
    full-out) (exec "$@" >/dev/full 2>"$work/err") || status=$? ;;
    closed-err) (exec "$@" >"$work/out" 2>&-) || status=$? ;;
    closed-in) (exec "$@" <&- >"$work/out" 2>"$work/err") || status=$? ;;
  esac
  local why=
  [ "$status" -eq "$want" ] || why="status $status, want $want"
  if [ "$pattern" = "" ] && [ -s "$work/err" ]; then
    why="$why; standard error is not empty"
  elif [ "$pattern" != "" ] && [ "$pattern" != - ]; then
    if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q -E -e "$pattern" "$work/err"; then
      why="$why; standard error is not the one line /$pattern/"
    fi
  fi
  if [ -n "$why" ]; then
    echo "FAIL $name: ${why#; }"
    [ -s "$work/err" ] && echo "  stderr: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    passed=$((passed + 1))
  fi
}

# The PNG that a normal run writes, to compare with those written beside a closed output.
"$capture" --frames 3 --png 1 "$work/want.png" >/dev/null
same_png() {  # same_png NAME
  if cmp -s "$work/want.png" "$work/x.png"; then
    passed=$((passed + 1))
  else
    echo "FAIL $1: the PNG is not the one a normal run writes"
    failures=$((failures + 1))
  fi
  rm -f "$work/x.png"
}

closed='cannot write [a-z ]*standard output: it is closed$'
full='cannot write [a-z ]*standard output: No space left on device$'
check "soak, standard output closed" 1 "^demo-soak: $closed" closed-out "$soak" --frames 721
check "soak, standard output full" 1 "^demo-soak: $full" full-out "$soak" --frames 721
check "soak, standard error closed" 0 - closed-err "$soak" --frames 721
grep -q -x 'soak passed' "$work/out" || { echo "FAIL soak, standard error closed: no summary"; failures=$((failures + 1)); }
check "soak, standard input closed" 0 "" closed-in "$soak" --frames 721

check "capture, standard output closed" 1 "^demo-capture: $closed" closed-out \
  "$capture" --frames 3 --png 1 "$work/x.png"
same_png "capture, standard output closed"
check "capture, standard output full" 1 "^demo-capture: $full" full-out \
  "$capture" --frames 3 --png 1 "$work/x.png"
same_png "capture, standard output full"
check "capture --hash, standard output closed" 1 "^demo-capture: $closed" closed-out \
  "$capture" --frames 3 --hash
check "capture, standard error closed" 0 - closed-err "$capture" --frames 3 --png 1 "$work/x.png"
same_png "capture, standard error closed"
# What it then has to say (a warning about the name) goes nowhere, not into the PNG.
check "capture, standard error closed, a warning" 0 - closed-err \
  "$capture" --frames 3 --png 1 "$work/x.gif"
mv "$work/x.gif" "$work/x.png"
same_png "capture, standard error closed, a warning"
[ "$(wc -l <"$work/out")" -eq 1 ] || { echo "FAIL capture, standard error closed: no banner"; failures=$((failures + 1)); }
check "capture, standard input closed" 0 "" closed-in "$capture" --frames 3 --png 1 "$work/x.png"
same_png "capture, standard input closed"

if [ -n "$window" ]; then
  no_window='^vorrendalquiniseth: cannot open a window'
  check "window --version, standard output closed" 1 "^vorrendalquiniseth: $closed" closed-out \
    "$window" --version
  check "window --help, standard output full" 1 "^vorrendalquiniseth: $full" full-out \
    "$window" --help
  check "window without a display, standard output closed" 1 "$no_window" closed-out \
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR "$window"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
