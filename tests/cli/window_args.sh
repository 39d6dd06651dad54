#!/usr/bin/env bash
# The window program's command line, without a display: each case's exit status, what it writes
# to standard output and standard error, and that only a valid run tries to open a window.
#   window_args.sh PATH_TO_PROGRAM VERSION
. "$(dirname "$0")/harness.sh" "$1"
version=$2
base_env=(-u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER
  -u DEMO_PRESENT)
case_timeout=20

no_window='/^vorrendalquiniseth: cannot open a window .*demo-capture/'
see_help=' (see vorrendalquiniseth --help)'
# name | status | standard output | standard error | arguments
check "help"                   0 "/^usage: vorrendalquiniseth .*--fullscreen/" - --help
check "help, short"            0 "/^usage: vorrendalquiniseth/" - -h
check "help names the options" 0 "/^  --version/" - --help
check "help names the variable" 0 "DEMO_PRESENT=WAY" - --help
check "version"                0 "/^vorrendalquiniseth $version\$/" - --version
check "help before version"    0 "/^usage: vorrendalquiniseth/" - --version --help
check "version, a bad value"   0 "/^vorrendalquiniseth $version\$/" - --present fast --version
check "no arguments: a window" 1 - "$no_window"
check "fullscreen: a window"   1 - "$no_window" --fullscreen
check "every option: a window" 1 - "$no_window" --verbose --present cpu --fullscreen
for way in auto gpu cpu; do
  check "present $way: a window" 1 - "$no_window" --present "$way"
  check "present=$way: a window" 1 - "$no_window" "--present=$way"
  with_env DEMO_PRESENT=$way check "DEMO_PRESENT=$way: a window" 1 - "$no_window"
done
with_env DEMO_PRESENT=fast check "DEMO_PRESENT unknown" 2 - \
  "/^vorrendalquiniseth: DEMO_PRESENT needs auto, gpu or cpu, not 'fast' \(see vorrendalquiniseth --help\)\$/"
# A display that is named but not there is named in the message.
with_env DISPLAY=/nonexistent/x11:0 check "DISPLAY unreachable" 1 - \
  "/^vorrendalquiniseth: cannot open a window \(no display reachable at DISPLAY=\/nonexistent\/x11:0; SDL: /"
# An empty variable is as if it were not set, as for most programs.
with_env DEMO_PRESENT= check "DEMO_PRESENT empty"   1 - "$no_window"
with_env DEMO_PRESENT=fast check "present beats DEMO_PRESENT" 1 - "$no_window" --present gpu
with_env DEMO_PRESENT=fast check "help despite DEMO_PRESENT" 0 "/^usage: vorrendalquiniseth/" - --help
check "present without a way"  2 - "--present needs auto, gpu or cpu$see_help" --present
check "present unknown way"    2 - "--present needs auto, gpu or cpu, not 'fast'" --present fast
check "present=, empty"        2 - "--present needs auto, gpu or cpu, not ''" --present=
check "present, upper case"    2 - "--present needs auto, gpu or cpu, not 'CPU'" --present CPU
check "present repeated"       2 - "--present is given more than once" --present cpu --present=gpu
check "verbose repeated"       2 - "--verbose is given more than once" --verbose --verbose
check "unknown option"         2 - "/^vorrendalquiniseth: unknown option '--bogus' \(see vorrendalquiniseth --help\)\$/" --bogus
check "unknown short option"   2 - "unknown option '-f'" -f
check "flag with a value"      2 - "--fullscreen takes no value: '--fullscreen=yes'" --fullscreen=yes
check "unknown after help"     2 - "unknown option '--bogus'" --help --bogus
check "unexpected argument"    2 - "unexpected argument 'extra'" extra
check "empty argument"         2 - "unexpected argument ''" ""
check "repeated option"        2 - "--fullscreen is given more than once" --fullscreen --fullscreen
check "repeated help"          2 - "--help is given more than once" --help -h
# Help and version are whole: one line of version, and help lines that fit a terminal.
run --version
[ "$(wc -l <"$out")" -eq 1 ] && pass "version is one line" || fail "version is one line" "$(cat "$out")"
run --help
if awk 'length > 100 { bad = 1 } END { exit !bad }' "$out"; then
  fail "help fits a terminal" "a line is longer than 100 characters"
else
  pass "help fits a terminal"
fi
finish
