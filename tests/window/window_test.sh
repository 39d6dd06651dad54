#!/usr/bin/env bash
# The window program end to end, each case on a virtual X server of its own.
#   window_test.sh CASE DEMO TOOLS
# DEMO_WINDOW_TITLE: the title the window program gives its window (the build sets it).
# CASE: no_display, choice, descriptors, picture, picture16, fullscreen, fullscreen_nowm,
# fullscreen_gonewm, keys, host_keys, recorder_killed, recorder_ended_at_stop, close, sigterm,
# sigint, sigquit, sighup, server_killed, recording_hangup, recording_server_killed,
# recording_window_killed, frame_numbers, x_errors. The way the demo presents is DEMO_PRESENT's,
# as the caller sets it (CTest runs each case with gpu and with cpu); the case choice checks the
# automatic choice itself. DEMO is the window program;
# TOOLS the folder of the test tools: window-wait (waits on the X server's events: a window, its
# size, its title, a frame drawn), window-frame-match (a screenshot against the headless frames),
# window-saved-match (what the host keys saved, against them), window-close (a window manager's
# close request) and window-x-errors (the program's X error policy). Exit 0: passed; 1: failed;
# 77: skipped (a tool it needs is missing; 1 under CI).
# Leaves no process behind; a failed comparison keeps its screenshot and samples in
# window-failures/ under TOOLS.
set -u
case_name=$1
demo=$2
tools=$3
match=$tools/window-frame-match
saved_match=$tools/window-saved-match
wait_tool=$tools/window-wait
close_tool=$tools/window-close
x_errors_tool=$tools/window-x-errors
title=${DEMO_WINDOW_TITLE:?the window title, which the build passes in the environment}
# The seconds a wait on the demo or a helper of the test's gives it: generous, for a loaded
# machine (window-wait's own bound is WINDOW_WAIT_SECONDS, 20 by default).
bound=30
banner=$(<"$(dirname "$0")/../data/banner.txt")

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

# A command that does not exist (a misspelt helper) fails the case at its end: bash would
# only say so and go on. Its handler runs in a subshell, so it leaves a note.
command_not_found_handle() {
  echo "window_test.sh: $1: no such command" >&2
  echo "$1" >>"$work/missing"
  return 127
}

fail() {
  echo "FAIL $case_name: $*"
  if ls "$work"/*.xwd* >/dev/null 2>&1; then
    local keep
    keep=$tools/window-failures/$case_name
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
  [ -x "$wait_tool" ] ||
    skip "window-wait was not built (no Xlib or XDamage headers: apt-get install libx11-dev libxdamage-dev)"
  xvfb_start "1280x1024x${1:-24}" "$work" || fail "no virtual X server"
}

# A window manager, for the cases that need one to carry out a fullscreen request.
start_wm() {
  need openbox "apt-get install openbox"
  need xprop "apt-get install x11-utils"
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  local end=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$end" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(head -c 500 "$work/wm.log")"
    sleep 0.1
  done
  fail "openbox did not take the screen within $bound s"
}

# Starts the demo in $work/run (where the host keys save); with job control on, so that a SIGINT
# reaches it as it would from a terminal. Standard output and error go to $work/out and err
# unless the caller redirects them itself (start_demo_with REDIRECTION...).
start_demo() {
  mkdir -p "$work/run"
  set -m
  (cd "$work/run" && exec "$demo" "$@") >"$work/out" 2>"$work/err" &
  demo_pid=$!
  set +m
}

wait_window() {
  window=$("$wait_tool" window "$title" 2>"$work/wait") ||
    fail "no window titled $title: $(cat "$work/wait"); the demo $(demo_state); the windows" \
      "named on the screen: $(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' | sort -u |
        head -n 8 | tr '\n' ' ')"
}

# Whether the demo still runs, for a failure's message.
demo_state() {
  if kill -0 "$demo_pid" 2>/dev/null; then
    echo "is running"
  else
    wait "$demo_pid"
    echo "ended with status $?"
  fi
}

# The title reaches TEXT (after `what`).
await_title() {
  "$wait_tool" title "$window" "$1" 2>"$work/wait" || fail "after $2: $(cat "$work/wait")"
}

# The window reaches the size WxH (after `what`).
await_geometry() {
  "$wait_tool" size "$window" "$1" 2>"$work/wait" || fail "after $2: $(cat "$work/wait")"
}

# The window's top left corner reaches X,Y (after `what`).
await_place() {
  "$wait_tool" place "$window" "$1" 2>"$work/wait" || fail "after $2: $(cat "$work/wait")"
}

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# A line of standard error matching PATTERN within $bound s of `what`; the line goes to $line.
await_line() {
  local end=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$end" ]; do
    line=$(grep -E -e "$1" "$work/err" | tail -n 1)
    [ -n "$line" ] && return
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before saying /$1/ after $2"
    sleep 0.05
  done
  fail "standard error does not say /$1/ within $bound s of $2"
}

# The demo must be running still after `seconds`.
still_running() {
  sleep "$1"
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended on its own ($2)"
}

# The demo ends within $bound s of `what`; its exit status goes to $status.
await_exit() {
  local end=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end within $bound s after $1"
  wait "$demo_pid"
  status=$?
  demo_pid=
}

# The demo ends within $bound s with status 0 and exactly the banner on standard output.
ends_cleanly() {
  await_exit "$1"
  [ "$status" -eq 0 ] || fail "exit status $status after $1, want 0"
  printf '%s\n' "$banner" >"$work/want"
  cmp -s "$work/want" "$work/out" || fail "standard output after $1 is not the banner line"
}

# A screenshot of the window matches a displayed frame at the window's size. A frame drawn at
# the new size may not have come yet: each retry waits for the next draw. That wait listens
# before the screenshot is taken, so that a draw just after it is not missed (a paused demo
# draws once).
picture_matches() {
  local shot=$work/shot.xwd watch_pid
  rm -f "$work/watch"
  mkfifo "$work/watch"
  for _ in $(seq 15); do
    "$wait_tool" drawn "$window" >"$work/watch" 2>"$work/wait" &
    watch_pid=$!
    read -r _ <"$work/watch" || fail "$1: window-wait does not watch: $(cat "$work/wait")"
    xwd -silent -id "$window" >"$shot" || fail "xwd could not dump the window"
    if "$match" "$shot" "${match_args[@]}" >"$work/match" 2>&1; then
      kill "$watch_pid" 2>/dev/null
      wait "$watch_pid" 2>/dev/null
      rm -f "$shot".*
      echo "$1: $(cat "$work/match")"
      return
    fi
    wait "$watch_pid" || fail "$1: $(cat "$work/wait")"
  done
  fail "$1: $(cat "$work/match")"
}

# Further arguments of the screenshot comparer.
match_args=()

# A frame of the demo's is on the screen (not the window's first, black contents): before a host
# key, which acts on the frame shown and has nothing to act on until then.
first_frame() {
  picture_matches "the first frame"
}

# Fullscreen and back, for the cases with and without a window manager: the window covers the
# screen (bars left and right), then is the default window again, where it was: at PLACE
# ("X,Y") when given (where the window manager puts it is its own affair).
fullscreen_round() {  # fullscreen_round [PLACE]
  local place=${1:-}
  start_demo --fullscreen
  wait_window
  await_geometry 1280x1024 "starting with --fullscreen"
  picture_matches "fullscreen $(geometry)"
  xdotool windowfocus --sync "$window" key F11
  await_geometry 960x720 "F11"
  [ -z "$place" ] || await_place "$place" "F11 (where it opened)"
  picture_matches "after F11 $(geometry)"
  xdotool key alt+Return
  await_geometry 1280x1024 "Alt+Enter"
  picture_matches "after Alt+Enter $(geometry)"
  xdotool key F11
  await_geometry 960x720 "F11 again"
  [ -z "$place" ] || await_place "$place" "F11 again (where it opened)"
  picture_matches "after F11 again $(geometry)"
  xdotool key Escape
  ends_cleanly "Escape"
}

# The demo in a window of its own, a frame of it on the screen, and Ctrl+F6 pressed: `line` says
# where the recording goes, and `recorder` is the recorder's process.
recording_started() {
  start_xvfb
  start_demo
  wait_window
  first_frame
  xdotool windowfocus --sync "$window" key ctrl+F6
  await_line 'recording from frame [0-9]+ into ' "Ctrl+F6"
  recorder=$(ps -o pid= --ppid "$demo_pid" | tr -d ' ')
  [ -n "$recorder" ] || fail "no recorder runs beside the demo"
}

# A recording cut off by HOW (hangup: SIGHUP to the window's process group and to the recorder,
# as a closed terminal sends it; server: the X server killed; kill: SIGKILL of the window) keeps
# every frame that reached the recorder: the file holds the frames the window or the recorder
# says, each a frame of the headless run, and nothing else is left in the folder.
recording_cut() {  # recording_cut HOW
  recording_started
  local mkv=${line##* into } count
  mkv=${mkv% (Ctrl+F6 ends it)}
  for _ in 1 2; do
    "$wait_tool" drawn "$window" >/dev/null 2>"$work/wait" ||
      fail "nothing drawn while recording: $(cat "$work/wait")"
  done
  case $1 in
    hangup)
      kill -HUP -- "-$demo_pid"
      kill -HUP "$recorder"
      ends_cleanly "SIGHUP while recording"
      ;;
    server)
      xvfb_stop || fail "the X server did not stop"
      await_exit "its X server was killed while recording"
      ;;
    kill)
      kill -KILL "$demo_pid"
      await_exit "SIGKILL while recording"
      ;;
  esac
  timeout 60 tail --pid="$recorder" -s 0.1 -f /dev/null ||
    fail "the recorder did not end within 60 s of the window's end"
  if [ "$1" = hangup ]; then
    line=$(grep -E '^[^ ]+: [0-9]+ frames recorded in ' "$work/err")
    count=${line%% frames recorded*}
  else
    line=$(grep -E 'holds the [0-9]+ frames that came' "$work/err")
    count=$(sed -E 's/.*holds the ([0-9]+) frames that came.*/\1/' <<<"$line")
  fi
  [ -n "$line" ] || fail "no one says how many frames the recording holds: $(cat "$work/err")"
  count=${count##* }
  "$saved_match" "$mkv" "$count" >"$work/match" ||
    fail "the recording cut by $1: $(cat "$work/match")"
  echo "cut by $1: $line: $(cat "$work/match")"
  ls -A "$work/run" | grep -v -x "$(basename "$mkv")" | grep -q . &&
    fail "files left beside the recording: $(ls -A "$work/run")"
  return 0
}

# The place in the headless cycle (frames 0 to 360, window-saved-match's "frame K") of the
# frame that demo-capture numbers N: after frame 360, frame 1 comes again.
cycle_place() { if [ "$1" -eq 0 ]; then echo 0; else echo $((($1 - 1) % 360 + 1)); fi; }

# The frame that Ctrl+F5 names is the one it saved: the number, taken round the cycle, is the
# saved picture's place among the headless frames (WHAT: after what).
named_frame_saved() {  # named_frame_saved NUMBER WHAT
  await_line "frame [0-9]+ saved as .*-000$1.png" "Ctrl+F5 $2"
  local named=${line#*frame } png=${line##* saved as }
  named=${named%% *}
  "$saved_match" "$png" >"$work/match" || fail "Ctrl+F5 $2: $(cat "$work/match")"
  [ "$(cat "$work/match")" = "frame $(cycle_place "$named")" ] ||
    fail "Ctrl+F5 $2 named frame $named (place $(cycle_place "$named")), saved $(cat "$work/match")"
  echo "Ctrl+F5 $2: frame $named: $(cat "$work/match")"
}

case $case_name in
recording_hangup | recording_server_killed | recording_window_killed)
  how=${case_name#recording_}
  how=${how%_killed}
  [ "$how" = window ] && how="kill"
  recording_cut "$how"
  ;;
frame_numbers)
  # Whatever the window went through (its start, a pause, fullscreen switches), a number it
  # gives is that of the picture on screen as demo-capture numbers the frames.
  start_xvfb
  start_demo
  wait_window
  picture_matches "the first picture"
  xdotool windowfocus --sync "$window" key alt+Pause
  await_title "$title (paused)" "Alt+Pause"
  xdotool key ctrl+F5
  named_frame_saved 1 "while paused"
  xdotool key alt+Pause
  await_title "$title" "Alt+Pause again"
  for round in 1 2; do
    xdotool key F11
    await_geometry 1280x1024 "F11 ($round)"
    xdotool key F11
    await_geometry 960x720 "F11 again ($round)"
  done
  "$wait_tool" drawn "$window" >/dev/null 2>"$work/wait" || fail "nothing drawn: $(cat "$work/wait")"
  xdotool key ctrl+F5
  named_frame_saved 2 "after four fullscreen switches"
  xdotool key alt+Pause
  await_title "$title (paused)" "Alt+Pause after the switches"
  xdotool key ctrl+F5
  named_frame_saved 3 "paused after the switches"
  xdotool key ctrl+F6
  await_line 'recording from frame [0-9]+ into ' "Ctrl+F6 while paused"
  from=$(sed -E 's/.*recording from frame ([0-9]+) .*/\1/' <<<"$line")
  xdotool key ctrl+F6
  await_line '1 frames recorded in ' "Ctrl+F6 again"
  "$saved_match" "${line##* recorded in }" 1 >"$work/match" || fail "the recording: $(cat "$work/match")"
  [ "$(cat "$work/match")" = "1 frames from frame $(cycle_place "$from")" ] ||
    fail "the recording from frame $from holds $(cat "$work/match")"
  echo "recording from frame $from: $(cat "$work/match")"
  xdotool key space
  ends_cleanly "a key press"
  ;;
x_errors)
  # SDL's wakeup of a paused window's wait, sent from its second connection, may reach the X
  # server after the window was destroyed at the run's end: that error must not end the program
  # (status 1 after the banner); every other X error still does, in Xlib's handler.
  start_xvfb
  [ -x "$x_errors_tool" ] || skip "window-x-errors was not built (no Xlib headers)"
  status=0
  SDL_VIDEODRIVER=x11 "$x_errors_tool" >"$work/out" 2>"$work/err" || status=$?
  [ "$(head -n 1 "$work/out")" = passed ] || fail "a message to a window that is gone ended the program (status $status)"
  [ "$status" -eq 1 ] || fail "the error of mapping a window that is gone gave status $status, want 1"
  grep -q 'X_MapWindow' "$work/err" || fail "Xlib did not name the request that failed"
  ;;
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
  # The window manager is told the smallest size, the picture at 4:3 with square pixels.
  need xprop "apt-get install x11-utils"
  xprop -id "$window" WM_NORMAL_HINTS | grep -q 'program specified minimum size: 320 by 240' ||
    fail "the window's minimum size is not 320x240: $(xprop -id "$window" WM_NORMAL_HINTS)"
  picture_matches "960x720"
  # Wider than 4:3: bars left and right; narrower: bars above and below; at 800x600 the source is
  # pre-scaled by 2 across and 3 down.
  # (At the screen's corner, so that no part of the window is off the screen and cut from dumps.)
  xdotool windowmove "$window" 0 0
  for size in "1000 500" "700 900" "800 600"; do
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
  # The automatic way that takes the CPU has not loaded the renderer it asked about: one thread.
  start_demo --present auto
  wait_window
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$demo_pid/status")
  [ "$threads" = 1 ] || fail "the automatic way runs $threads threads, want 1"
  # The child that asked has been waited for: no process of the demo's is left, not even a zombie.
  children=$(ps -o pid=,stat=,comm= --ppid "$demo_pid")
  [ -z "$children" ] || fail "the demo's renderer probe is left behind: $children"
  xdotool windowfocus --sync "$window" key Escape
  ends_cleanly "Escape (--present auto)"
  ;;
descriptors)
  # A closed or full standard output: the banner cannot be written, which is said in one line,
  # status 1, and the window's X connection never lands on descriptor 1 (where the banner
  # would go into it and the program hang). A closed standard error: all as usual.
  start_xvfb
  for redirect in closed full; do
    mkdir -p "$work/run"
    set -m
    if [ "$redirect" = closed ]; then
      (cd "$work/run" && exec "$demo" >&-) 2>"$work/err" &
    else
      (cd "$work/run" && exec "$demo" >/dev/full) 2>"$work/err" &
    fi
    demo_pid=$!
    set +m
    wait_window
    xdotool windowfocus --sync "$window" key space
    await_exit "a key press, standard output $redirect"
    [ "$status" -eq 1 ] || fail "exit status $status with standard output $redirect, want 1"
    want='^vorrendalquiniseth: cannot write the banner to standard output: it is closed$'
    [ "$redirect" = full ] && want='^vorrendalquiniseth: cannot write the banner to standard output: No space left on device$'
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q -E "$want" "$work/err" ||
      fail "standard error with standard output $redirect is not /$want/: $(cat "$work/err")"
    echo "standard output $redirect: $(cat "$work/err")"
  done
  set -m
  (cd "$work/run" && exec "$demo" 2>&-) >"$work/out" &
  demo_pid=$!
  set +m
  : >"$work/err"
  wait_window
  xdotool windowfocus --sync "$window" key space
  ends_cleanly "a key press, standard error closed"
  echo "standard error closed: the banner and status 0"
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
  # With a window manager, which carries out SDL's fullscreen request.
  start_xvfb
  start_wm
  fullscreen_round
  ;;
fullscreen_nowm)
  # Without one (a bare X server, a kiosk): the host sizes the window to the screen itself, and
  # puts it back where it opened, centred.
  start_xvfb
  fullscreen_round 160,152
  ;;
fullscreen_gonewm)
  # A window manager that has gone leaves its mark on the root window, naming a window that no
  # longer exists: nobody would carry out SDL's request, so the host sizes the window itself.
  start_xvfb
  start_wm
  kill -KILL "$wm_pid"
  wait "$wm_pid" 2>/dev/null
  wm_pid=
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    fail "openbox left no _NET_SUPPORTING_WM_CHECK behind"
  fullscreen_round 160,152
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
host_keys)
  # Ctrl+F5 saves the frame on screen, Alt+Pause pauses (the title says so, the picture and the
  # machine's clock stand still), Ctrl+F6 records every frame from the one on screen; none of
  # them reaches the PC, and a key for the PC ends even a paused demo.
  start_xvfb
  start_demo
  wait_window
  first_frame
  xdotool windowfocus --sync "$window" key ctrl+F5
  await_line 'frame [0-9]+ saved as ' "Ctrl+F5"
  png=${line##* saved as }
  [ "$(dirname "$png")" = "$work/run" ] || fail "the picture went to $png, not the current folder"
  "$saved_match" "$png" >"$work/match" || fail "Ctrl+F5's picture: $(cat "$work/match")"
  grep -q -x 'frame 0' "$work/match" && fail "Ctrl+F5 saved the black start-up frame"
  echo "Ctrl+F5: $line: $(cat "$work/match")"
  xdotool key alt+Pause
  await_title "$title (paused)" "Alt+Pause"
  xwd -silent -id "$window" >"$work/paused1.xwd"
  sleep 0.5
  xwd -silent -id "$window" >"$work/paused2.xwd"
  cmp -s "$work/paused1.xwd" "$work/paused2.xwd" || fail "the picture changed while paused"
  # Shown again while paused (unmapped and mapped: what it showed is lost), the window is drawn
  # afresh with the paused picture.
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  picture_matches "paused, shown again"
  xdotool windowfocus --sync "$window"
  # Started while paused, the recording's first frame is the one on screen: the picture that
  # Ctrl+F5 saves next.
  xdotool key ctrl+F6
  await_line 'recording from frame [0-9]+ into ' "Ctrl+F6"
  paused_frame=$(sed -E 's/.*recording from frame ([0-9]+) .*/\1/' <<<"$line")
  xdotool key ctrl+F5
  await_line "frame $paused_frame saved as .*-0002.png" "Ctrl+F5 while paused"
  paused_png=${line##* saved as }
  "$saved_match" "$paused_png" >"$work/match" || fail "the paused picture: $(cat "$work/match")"
  paused_place=$(sed -E 's/frame //' "$work/match")
  resumed_at=$EPOCHREALTIME
  xdotool key alt+Pause
  await_title "$title (recording)" "Alt+Pause again"
  xdotool key ctrl+F5
  await_line 'frame [0-9]+ saved as .*-0003.png' "Ctrl+F5 after the pause"
  saved_at=$EPOCHREALTIME
  resumed_frame=$(sed -E 's/.*frame ([0-9]+) saved.*/\1/' <<<"$line")
  # The machine's clock stood still: the frames go on from the paused one, by at most those of
  # the time since the resume (70 a second, and a few for late wake-ups), not by those of the
  # pause too (more than half a second: 35 frames more).
  since=$(awk -v a="$resumed_at" -v b="$saved_at" 'BEGIN { printf "%.2f", b - a }')
  allowed=$(awk -v s="$since" 'BEGIN { printf "%d", s * 70.086 + 4 }')
  gone=$((resumed_frame - paused_frame))
  [ "$gone" -le "$allowed" ] ||
    fail "frame $resumed_frame came $gone frames after the paused frame $paused_frame," \
      "$since s after the resume"
  "$wait_tool" drawn "$window" >/dev/null 2>"$work/wait" || fail "nothing drawn after the pause: $(cat "$work/wait")"
  xdotool key ctrl+F6
  await_line '[0-9]+ frames recorded in ' "Ctrl+F6 again"
  frames=${line%% frames recorded*}
  frames=${frames##* }
  mkv=${line##* recorded in }
  "$saved_match" "$mkv" "$frames" >"$work/match" || fail "the recording: $(cat "$work/match")"
  grep -q "from frame $paused_place\$" "$work/match" ||
    fail "the recording does not start with the paused frame $paused_place: $(cat "$work/match")"
  echo "Ctrl+F6: $line: $(cat "$work/match")"
  await_title "$title" "the end of the recording"
  # (Ctrl+Alt+F5 records too where it reaches the window; the X server, Xvfb too, takes it for
  # switching to console 5.)
  xdotool key ctrl+F6
  await_line 'recording from frame [0-9]+ into .*-0002.mkv' "Ctrl+F6 a second time"
  xdotool key alt+Pause
  await_title "$title (paused, recording)" "Alt+Pause while recording"
  # A key for the PC while paused: the machine goes on, the demo ends, the recording with it.
  xdotool key space
  ends_cleanly "a key press while paused"
  grep -q -E '[0-9]+ frames recorded in .*-0002.mkv' "$work/err" ||
    fail "the recording was not ended with the demo: $(cat "$work/err")"
  ls -A "$work/run" | grep -v -E '^vorrendalquiniseth-000[1-3]\.png$|^vorrendalquiniseth-000[12]\.mkv$' |
    grep -q . && fail "files left beside the saved ones: $(ls -A "$work/run")"
  # Ctrl+C at the terminal (SIGINT to the demo's process group) ends the demo and keeps the
  # recording: the recorder does not get it.
  start_demo
  wait_window
  first_frame
  xdotool windowfocus --sync "$window" key ctrl+F6
  await_line 'recording from frame [0-9]+ into .*-0003.mkv' "Ctrl+F6 before Ctrl+C"
  "$wait_tool" drawn "$window" >/dev/null 2>"$work/wait" || fail "nothing drawn while recording: $(cat "$work/wait")"
  kill -INT -- "-$demo_pid"
  ends_cleanly "Ctrl+C while recording"
  grep -q -E '[0-9]+ frames recorded in .*-0003.mkv' "$work/err" ||
    fail "the recording did not outlast Ctrl+C: $(cat "$work/err")"
  line=$(grep -E 'frames recorded in .*-0003.mkv' "$work/err")
  frames=${line%% frames recorded*}
  frames=${frames##* }
  "$saved_match" "${line##* recorded in }" "$frames" >"$work/match" ||
    fail "the recording ended by Ctrl+C: $(cat "$work/match")"
  echo "Ctrl+C while recording: $line: $(cat "$work/match")"
  # Where nothing can be written, the keys say why, and the demo goes on.
  start_demo
  wait_window
  first_frame
  rm -rf "$work/run"
  xdotool windowfocus --sync "$window" key ctrl+F5
  await_line "cannot write .*vorrendalquiniseth-0001.png: No such file" "Ctrl+F5 in a folder removed"
  xdotool key ctrl+F6
  await_line "cannot write .*vorrendalquiniseth-0001.mkv: No such file" "Ctrl+F6 in a folder removed"
  echo "in a removed folder: $line"
  xdotool key space
  ends_cleanly "a key press"
  ;;
recorder_killed)
  # The recorder killed under a recording: the window says that the recording failed, and goes
  # on; the file, written a cluster at a time, plays up to the last cluster the recorder wrote
  # (more than a second of frames are sent first, so that there is one).
  recording_started
  mkv=$work/run/vorrendalquiniseth-0001.mkv
  for _ in $(seq 100); do
    "$wait_tool" drawn "$window" >/dev/null 2>"$work/wait" ||
      fail "nothing drawn while recording: $(cat "$work/wait")"
  done
  kill -KILL "$recorder"
  await_line 'the recording into .*-0001.mkv failed: the recorder stopped .*kept there' \
    "killing the recorder"
  await_title "$title" "the recording failed"
  "$saved_match" "$mkv" any >"$work/match" || fail "the cut recording: $(cat "$work/match")"
  echo "recorder killed: $(cat "$work/match")"
  picture_matches "after the recorder was killed"
  xdotool key space
  ends_cleanly "a key press"
  ;;
recorder_ended_at_stop)
  # The recorder ended by a signal after the window sent the end of the stream: the window says
  # that the recording failed and which signal ended the recorder (which, killed, said nothing),
  # and goes on. Paused, the recording holds the frame on screen and nothing more is sent; with
  # the recorder stopped, the end mark waits in the socket while the window waits for it.
  start_xvfb
  start_demo
  wait_window
  first_frame
  xdotool windowfocus --sync "$window" key alt+Pause
  await_title "$title (paused)" "Alt+Pause"
  xdotool key ctrl+F6
  await_line 'recording from frame [0-9]+ into .*-0001.mkv' "Ctrl+F6 while paused"
  recorder=$(ps -o pid= --ppid "$demo_pid" | tr -d ' ')
  [ -n "$recorder" ] || fail "no recorder runs beside the demo"
  kill -STOP "$recorder"
  xdotool key ctrl+F6
  waited_until=$((SECONDS + bound))
  until [ "$(cat "/proc/$demo_pid/wchan" 2>/dev/null)" = do_wait ]; do
    [ "$SECONDS" -lt "$waited_until" ] ||
      fail "the window did not wait for the recorder within $bound s of Ctrl+F6 again"
    sleep 0.05
  done
  kill -KILL "$recorder"
  await_line 'the recording into .*-0001.mkv failed \(the recorder was ended by signal 9, Killed\); ' \
    "killing the recorder after the end of the stream"
  await_title "$title (paused)" "the recording failed"
  xdotool key space
  ends_cleanly "a key press"
  ;;
close)
  [ -x "$close_tool" ] ||
    skip "window-close was not built (no Xlib headers: apt-get install libx11-dev)"
  start_xvfb
  start_demo
  wait_window
  still_running 0.5 "before the close"
  "$close_tool" "$window" || fail "could not send the close request"
  ends_cleanly "closing the window"
  ;;
sigterm | sigint | sigquit | sighup)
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
[ ! -s "$work/missing" ] || fail "the case ran commands that do not exist: $(sort -u "$work/missing" | tr '\n' ' ')"
echo "PASS $case_name"
