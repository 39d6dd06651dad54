# DEMO.COM in DOSBox on a private Xvfb display, for the end-to-end test and the pass-rate
# measurement. Source this file (it sources scripts/xvfb.sh), then:
#   dosbox_start DEMO.COM OUT_DIR CYCLES   writes OUT_DIR/dosbox.conf (DOSBox's cycles setting,
#                                          e.g. "fixed 3000"), starts Xvfb and DOSBox, and
#                                          returns once the demo runs in its graphics mode; sets
#                                          dosbox_pid and dosbox_window; on failure prints why
#                                          on stderr and returns 1
#   dosbox_capture N                       presses Ctrl+F5 and waits until OUT_DIR/captures holds
#                                          N screenshots
#   dosbox_press_key KEY                   sends a key press to DOSBox
#   dosbox_stop                            kills DOSBox and Xvfb (and waits); returns 1 when Xvfb
#                                          is still there afterwards; safe to call twice
# The caller's cleanup trap should call dosbox_stop.

# shellcheck source=../../scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

dosbox_pid=
dosbox_window=
dosbox_out=

# Runs the command after $1 until it succeeds, for at most $1 seconds: a bound for waiting on an
# event, never a delay.
dosbox_wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.02
  done
}

_dosbox_find_window() {
  dosbox_window=$(xdotool search --class dosbox 2>/dev/null | head -n 1)
  [ -n "$dosbox_window" ]
}
# DOSBox puts the running program's name in its title.
_dosbox_demo_running() { xdotool getwindowname "$dosbox_window" 2>/dev/null | grep -q 'Program: *DEMO'; }
# With no scaler the window takes the mode's size: 320x200 once the demo has set its mode (the
# DOS prompt is 640x400).
_dosbox_graphics_mode() {
  xdotool getwindowgeometry "$dosbox_window" 2>/dev/null | grep -q 'Geometry: 320x200'
}
_dosbox_exited() { ! kill -0 "$dosbox_pid" 2>/dev/null; }

dosbox_start() {
  local com=$1 out=$2 cycles=$3
  dosbox_out=$out
  mkdir -p "$out/drive" "$out/captures" "$out/home"
  cp "$com" "$out/drive/DEMO.COM"
  # A fixed, quiet machine: a 386 (DOSBox then rejects later instructions, so a stray one shows
  # as a hang), no sound devices, every frame rendered. DOSBox's default S3 card takes
  # screenshots as 320x200 indexed PNGs; its plain-VGA machine would give 640x400 RGB.
  cat >"$out/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=svga_s3
captures=$out/captures
memsize=4
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=$cycles
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
keyboardlayout=none
[autoexec]
mount c "$out/drive"
c:
DEMO.COM > OUT.TXT
exit
CONF
  xvfb_start 640x480x24 "$out" || return 1
  # SDL must not fall back to a text-mode video driver when X fails; HOME keeps DOSBox's own
  # default configuration file out of the user's home.
  HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    dosbox -conf "$out/dosbox.conf" >"$out/dosbox.log" 2>&1 &
  dosbox_pid=$!
  local why=
  if ! dosbox_wait_for 30 _dosbox_find_window; then
    why="no DOSBox window"
  elif ! dosbox_wait_for 30 _dosbox_demo_running; then
    why="DEMO.COM did not start"
  elif ! dosbox_wait_for 30 _dosbox_graphics_mode; then
    why="DEMO.COM did not set its graphics mode"
  fi
  if [ -n "$why" ]; then
    _dosbox_exited && why="$why (DOSBox exited: $(tail -n 1 "$out/dosbox.log"))"
    echo "$why (see $out/dosbox.log)" >&2
    return 1
  fi
}

_dosbox_capture_count_is() { [ "$(find "$dosbox_out/captures" -name '*.png' | wc -l)" -ge "$1" ]; }

dosbox_capture() {
  xdotool key --window "$dosbox_window" ctrl+F5 2>>"$dosbox_out/xdotool.log" || return 1
  # DOSBox writes the screenshot at the end of the next frame.
  dosbox_wait_for 10 _dosbox_capture_count_is "$1"
}

# Only the press: the demo ends on it and DOSBox closes its window before a release could go.
dosbox_press_key() { xdotool keydown --window "$dosbox_window" "$1" 2>>"$dosbox_out/xdotool.log"; }

dosbox_stop() {
  if [ -n "$dosbox_pid" ]; then
    kill "$dosbox_pid" 2>/dev/null
    wait "$dosbox_pid" 2>/dev/null
    dosbox_pid=
  fi
  xvfb_stop
}
