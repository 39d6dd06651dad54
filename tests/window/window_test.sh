#!/usr/bin/env bash
# The window program end to end, each case on a virtual X server of its own.
#   window_test.sh CASE DEMO FRAME_MATCH [WINDOW_CLOSE]
# CASE: no_display, choice, picture, picture16, fullscreen, keys, close, sigterm, sigint, server_killed.
# The way the demo presents is DEMO_PRESENT's, as the caller sets it (CTest runs each case with
# gpu and with cpu); the case choice checks the automatic choice itself. DEMO is the window program,
# FRAME_MATCH the screenshot comparer, WINDOW_CLOSE the close-request sender (for case close).
# Exit 0: passed; 1: failed; 77: skipped (a tool it needs is missing; 1 under CI). Leaves no
# process behind; a failed comparison keeps its screenshot and samples in window-failures/ beside
# FRAME_MATCH.
set -u
case_name=$1
demo=$2
match=$3
close_tool=${4:-}
banner='Vorrendalquiniseth - by Tovrelinde'

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"

work=$(mktemp -d)
demo_pid=
wm_pid=
cleanup() {
  local stopped=0
  for pid in $demo_pid $wm_pid; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  xvfb_stop || stopped=1
  rm -rf "$work"
  # An X server left running is a failure of the case, whatever it found.
  [ "$stopped" -eq 0 ] || exit 1
}
trap cleanup EXIT

fail() {
  echo "FAIL $case_name: $*"
  if ls "$work"/*.xwd* >/dev/null 2>&1; then
    local keep
    keep=$(dirname "$match")/window-failures/$case_name
    mkdir -p "$keep" && cp "$work"/*.xwd* "$keep"/ && echo "screenshots and samples kept in $keep"
  fi
  for f in out err; do
    [ -s "$work/$f" ] && { echo "--- demo std$f:"; head -c 2000 "$work/$f"; echo; }
  done
  exit 1
}
. "$(dirname "$0")/../../scripts/skip.sh"
skip() { skip_test "$case_name: $*"; }
need() { command -v "$1" >/dev/null || skip "$1 is not installed ($2)"; }

start_xvfb() {  # start_xvfb [DEPTH]
  need Xvfb "apt-get install xvfb"
  need xdotool "apt-get install xdotool"
  need xwd "apt-get install x11-apps"
  xvfb_start "1280x1024x${1:-24}" "$work" || fail "no virtual X server"
}

# A window manager, for the cases that need one to carry out a fullscreen request.
start_wm() {
  need openbox "apt-get install openbox"
  need xprop "apt-get install x11-utils"
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(head -c 500 "$work/wm.log")"
    sleep 0.1
  done
  fail "openbox did not take the screen within 10 s"
}

# Starts the demo; with job control on, so that a SIGINT reaches it as it would from a terminal.
start_demo() {
  set -m
  "$demo" "$@" >"$work/out" 2>"$work/err" &
  demo_pid=$!
  set +m
}

wait_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorrendalquiniseth$' | head -n 1)
  [ -n "$window" ] || fail "no window titled Vorrendalquiniseth within 20 s"
}

# The demo must be running still after `seconds`.
still_running() {
  sleep "$1"
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended on its own ($2)"
}

# The demo ends within 10 s of `what`; its exit status goes to $status.
await_exit() {
  for _ in $(seq 100); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end within 10 s after $1"
  wait "$demo_pid"
  status=$?
  demo_pid=
}

# The demo ends within 10 s with status 0 and exactly the banner on standard output.
ends_cleanly() {
  await_exit "$1"
  [ "$status" -eq 0 ] || fail "exit status $status after $1, want 0"
  printf '%s\n' "$banner" >"$work/want"
  cmp -s "$work/want" "$work/out" || fail "standard output after $1 is not the banner line"
}

# A screenshot of the window matches a displayed frame at the window's size. (A slow machine may
# not have presented at the new size yet: a few more tries, a moment apart.)
picture_matches() {
  local shot=$work/shot.xwd
  for _ in $(seq 15); do
    xwd -silent -id "$window" >"$shot" || fail "xwd could not dump the window"
    if "$match" "$shot" "${match_args[@]}" >"$work/match" 2>&1; then
      rm -f "$shot".*
      echo "$1: $(cat "$work/match")"
      return
    fi
    sleep 0.2
  done
  fail "$1: $(cat "$work/match")"
}

# Further arguments of the screenshot comparer.
match_args=()

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# The window reaches the size WANT within 5 s of `what`.
await_geometry() {
  for _ in $(seq 50); do
    [ "$(geometry)" = "$1" ] && return
    sleep 0.1
  done
  fail "the window is $(geometry) after $2, want $1"
}

case $case_name in
no_display)
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 20 "$demo" >"$work/out" 2>"$work/err" \
    || status=$?
  [ "$status" -eq 1 ] || fail "exit status $status without a display, want 1"
  [ -s "$work/out" ] && fail "wrote to standard output without a display"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error is not one line"
  grep -q 'cannot open a window' "$work/err" || fail "the message does not say there is no window"
  grep -q 'demo-capture' "$work/err" || fail "the message does not name demo-capture"
  ;;
picture)
  start_xvfb
  start_demo
  wait_window
  [ "$(geometry)" = 960x720 ] || fail "default window is $(geometry), want 960x720 on 1280x1024"
  picture_matches "960x720"
  # Wider than 4:3: bars left and right; narrower: bars above and below.
  # (At the screen's corner, so that no part of the window is off the screen and cut from dumps.)
  xdotool windowmove "$window" 0 0
  for size in "1000 500" "700 900"; do
    xdotool windowsize "$window" $size
    await_geometry "${size/ /x}" "windowsize $size"
    picture_matches "$(geometry)"
  done
  # Minimized, it draws nothing; shown again, the whole window is drawn afresh.
  xdotool windowminimize --sync "$window"
  xdotool windowactivate --sync "$window"
  picture_matches "restored, $(geometry)"
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended on its own"
  xdotool windowfocus --sync "$window" key space
  ends_cleanly "a key press"
  ;;
choice)
  # On Xvfb, OpenGL is Mesa's software rasterizer: the automatic choice takes the CPU way, and
  # says so with --verbose only. A forced way is taken as asked; --present beats DEMO_PRESENT.
  start_xvfb
  run_choice() {  # run_choice WANT_PATTERN ENV... -- ARGS...
    local want=$1
    shift
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    set -m
    env -u DEMO_PRESENT "${envs[@]}" "$demo" "$@" >"$work/out" 2>"$work/err" &
    demo_pid=$!
    set +m
    wait_window
    xdotool windowfocus --sync "$window" key Escape
    ends_cleanly "Escape ($*)"
    if [ -z "$want" ]; then
      [ -s "$work/err" ] && fail "standard error is not empty without --verbose ($*): $(cat "$work/err")"
    else
      grep -q -E -e "$want" "$work/err" || fail "standard error lacks /$want/ ($*): $(cat "$work/err")"
      [ "$(wc -l <"$work/err")" -eq 1 ] || fail "--verbose wrote more than one line ($*)"
    fi
    echo "$* ${envs[*]}: $(cat "$work/err")"
  }
  cpu='^vorrendalquiniseth: frames scaled on the CPU into the window.s framebuffer'
  gpu='^vorrendalquiniseth: frames scaled by SDL.s renderer'
  run_choice "$cpu \(SDL.s opengl.* renderer would draw on (llvmpipe|softpipe).*, in software\)$" -- --verbose
  run_choice "" -- 
  run_choice "$cpu \(SDL.s renderer would be its software renderer\)$" SDL_RENDER_DRIVER=software -- --verbose
  run_choice "$gpu \(asked for; SDL.s opengl" DEMO_PRESENT=gpu -- --verbose
  run_choice "$cpu \(asked for\)" DEMO_PRESENT=gpu -- --verbose --present cpu
  ;;
picture16)
  # A screen of 16 bits a pixel: the picture still fits and matches, within the 5 and 6 bits
  # that such a screen keeps of each channel (a level of 5 bits is 8.2 of 8 bits).
  start_xvfb 16
  match_args=(--tolerance 9)
  start_demo
  wait_window
  xdotool windowmove "$window" 0 0
  await_geometry 960x720 "opening"
  picture_matches "16 bits, 960x720"
  xdotool windowsize "$window" 777 555
  await_geometry 777x555 "a resize"
  picture_matches "16 bits, $(geometry)"
  xdotool windowfocus --sync "$window" key space
  ends_cleanly "a key press"
  ;;
fullscreen)
  # --fullscreen: the window covers the screen from the start, with bars left and right; F11
  # brings it back to the default window.
  start_xvfb
  start_wm
  start_demo --fullscreen
  wait_window
  await_geometry 1280x1024 "starting with --fullscreen"
  picture_matches "fullscreen $(geometry)"
  xdotool windowfocus --sync "$window" key F11
  await_geometry 960x720 "F11"
  picture_matches "after F11 $(geometry)"
  xdotool key Escape
  ends_cleanly "Escape"
  ;;
keys)
  start_xvfb
  start_demo
  wait_window
  xdotool windowfocus --sync "$window"
  # Lone modifiers (either hand) and the host's own keys do not reach the keyboard buffer.
  for key in Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R Caps_Lock Num_Lock \
    F11 F11 Alt_L+Return Alt_L+Return Alt_R+Return Alt_R+Return Alt_L+KP_Enter Alt_L+KP_Enter; do
    xdotool key "$key"
  done
  # A held F11 repeats; only its first press toggles, and none reaches the demo.
  xdotool keydown F11
  sleep 0.8
  xdotool keyup F11
  still_running 0.5 "after modifiers, F11 and Alt+Enter"
  # A key of the keypad ends the demo like any other.
  xdotool key KP_Enter
  ends_cleanly "the keypad's Enter"
  ;;
close)
  [ -n "$close_tool" ] && [ -x "$close_tool" ] ||
    skip "window-close was not built (no Xlib headers: apt-get install libx11-dev)"
  start_xvfb
  start_demo
  wait_window
  still_running 0.5 "before the close"
  "$close_tool" "$window" || fail "could not send the close request"
  ends_cleanly "closing the window"
  ;;
sigterm | sigint)
  start_xvfb
  start_demo
  wait_window
  still_running 0.5 "before the signal"
  signal=${case_name#sig}
  kill "-${signal^^}" "$demo_pid"
  ends_cleanly "SIG${signal^^}"
  ;;
server_killed)
  # The X server dies under the running demo: it must end on its own with a message that says
  # the display went away, not hang.
  start_xvfb
  start_demo
  wait_window
  still_running 0.5 "before the X server was killed"
  xvfb_stop || fail "the X server did not stop"
  await_exit "its X server was killed"
  [ "$status" -ne 0 ] || fail "exit status 0 after losing the display"
  grep -q -i -E 'connection .* broken|display' "$work/err" ||
    fail "standard error does not say that the display was lost"
  echo "ended with status $status: $(head -n 1 "$work/err")"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "PASS $case_name"
