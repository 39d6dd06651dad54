#!/usr/bin/env bash
# The window program's command line, without a display: each case's exit status, what it writes
# to standard output and standard error, and that only a valid run tries to open a window.
#   window_args.sh PATH_TO_DEMO VERSION
set -u
demo=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# check NAME WANT_STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...  ("" : that stream must be empty)
# with_env VAR=VALUE check ...: the same with VAR set (DEMO_PRESENT is otherwise unset)
extra_env=()
with_env() {
  extra_env=("$1")
  shift
  "$@"
  extra_env=()
}
check() {
  local name=$1 want=$2 out_pattern=$3 err_pattern=$4
  shift 4
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
    -u DEMO_PRESENT "${extra_env[@]}" timeout 20 "$demo" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  local why=
  if [ "$status" -ne "$want" ]; then
    why="status $status, want $want"
  fi
  for stream in out err; do
    local pattern=$out_pattern
    [ $stream = err ] && pattern=$err_pattern
    if [ -z "$pattern" ] && [ -s "$work/$stream" ]; then
      why="$why; std$stream is not empty"
    elif [ -n "$pattern" ] && ! grep -q -E -e "$pattern" "$work/$stream"; then
      why="$why; std$stream lacks /$pattern/"
    fi
  done
  if [ -n "$why" ]; then
    echo "FAIL $name: ${why#; }"
    for stream in out err; do
      [ -s "$work/$stream" ] && echo "  std$stream: $(head -c 300 "$work/$stream")"
    done
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

no_window='^vorrendalquiniseth: cannot open a window .*demo-capture'
check "help"                   0 "^usage: vorrendalquiniseth .*--fullscreen" "" --help
check "help, short"            0 "^usage: vorrendalquiniseth" "" -h
check "help names the options" 0 "^  --version" "" --help
check "help names the variable" 0 "DEMO_PRESENT=WAY" "" --help
check "version"                0 "^vorrendalquiniseth \(Vorrendalquiniseth\) $version\$" "" --version
check "help before version"    0 "^usage: vorrendalquiniseth" "" --version --help
check "no arguments: a window" 1 "" "$no_window"
check "fullscreen: a window"   1 "" "$no_window" --fullscreen
check "every option: a window" 1 "" "$no_window" --verbose --present cpu --fullscreen
for way in auto gpu cpu; do
  check "present $way: a window" 1 "" "$no_window" --present "$way"
  with_env DEMO_PRESENT=$way check "DEMO_PRESENT=$way: a window" 1 "" "$no_window"
done
with_env DEMO_PRESENT=fast check "DEMO_PRESENT unknown" 2 "" \
  "^vorrendalquiniseth: DEMO_PRESENT='fast' is not auto, gpu or cpu \(see vorrendalquiniseth --help\)$"
with_env DEMO_PRESENT= check "DEMO_PRESENT empty" 2 "" "DEMO_PRESENT='' is not"
with_env DEMO_PRESENT=fast check "present beats DEMO_PRESENT" 1 "" "$no_window" --present gpu
with_env DEMO_PRESENT=fast check "help despite DEMO_PRESENT" 0 "^usage: vorrendalquiniseth" "" --help
check "present without a way"  2 "" "--present needs auto, gpu or cpu" --present
check "present unknown way"    2 "" "--present needs auto, gpu or cpu" --present fast
check "present, upper case"    2 "" "--present needs" --present CPU
check "present repeated"       2 "" "--present is given twice" --present cpu --present gpu
check "verbose repeated"       2 "" "--verbose is given twice" --verbose --verbose
check "unknown option"         2 "" "^vorrendalquiniseth: unknown option '--bogus' \(see vorrendalquiniseth --help\)$" --bogus
check "unknown short option"   2 "" "unknown option '-f'" -f
check "option with a value"    2 "" "unknown option '--fullscreen=yes'" --fullscreen=yes
check "unknown after help"     2 "" "unknown option '--bogus'" --help --bogus
check "unexpected argument"    2 "" "unexpected argument 'extra'" extra
check "empty argument"         2 "" "unexpected argument ''" ""
check "repeated option"        2 "" "--fullscreen is given twice" --fullscreen --fullscreen
check "repeated help"          2 "" "--help is given twice" --help --help
# Help and version are whole: one line of version, and help lines that fit a terminal.
if [ "$(env -u DISPLAY "$demo" --version | wc -l)" -ne 1 ]; then
  echo "FAIL version: not one line"
  failures=$((failures + 1))
fi
if env -u DISPLAY "$demo" --help | awk 'length > 100 { bad = 1 } END { exit !bad }'; then
  echo "FAIL help: a line is longer than 100 characters"
  failures=$((failures + 1))
fi

echo "$passed cases passed, $failures failed"
[ "$failures" -eq 0 ]
