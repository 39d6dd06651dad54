#!/usr/bin/env bash
# DEMO.COM in DOSBox, end to end: starts it on a private Xvfb display, takes screenshots with
# DOSBox's Ctrl+F5 some frames apart, checks each against the frames of the software PC, presses
# a key, and checks that the program ends, DOSBox exits and the redirected banner is exact.
#
#   dosbox_e2e.sh DEMO.COM|none DOS_FRAME_CHECK OUT_DIR
#
# Exit status 77 (skipped; 1 under CI) when DEMO.COM, dosbox, Xvfb or xdotool is missing.
# Everything the run made stays in OUT_DIR; on a mismatch that includes the capture and the
# nearest model frame.
# DOSBOX_CYCLES overrides the emulated CPU speed (DOSBox's cycles setting, "fixed 20000").
set -uo pipefail

. "$(dirname "$0")/../../scripts/skip.sh"
skip() { skip_test "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ $# -eq 3 ] || { echo "usage: $0 DEMO.COM DOS_FRAME_CHECK OUT_DIR" >&2; exit 2; }
com=$1
check=$2
out=$3

[ "$com" != none ] || skip "DEMO.COM is not part of this build (the configure step says why)"
[ -f "$com" ] || skip "$com was not built"
for tool in dosbox Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (Debian: dosbox xvfb xdotool)"
done
[ -x "$check" ] || fail "no frame checker at $check"

banner='Vorrendalquiniseth - by Tovrelinde'
captures_wanted=3
started=$SECONDS

rm -rf "$out"
mkdir -p "$out/drive" "$out/captures" "$out/home"
out=$(cd "$out" && pwd)
cp "$com" "$out/drive/DEMO.COM"

# A fixed, quiet machine: a 386 (DOSBox then rejects later instructions, so a stray one shows as
# a hang), no sound devices, every frame rendered. DOSBox's default S3 card takes screenshots as
# 320x200 indexed PNGs; its plain-VGA machine would give 640x400 RGB.
cat >"$out/dosbox.conf" <<EOF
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
cycles=${DOSBOX_CYCLES:-fixed 20000}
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
EOF

xvfb_pid=
dosbox_pid=
cleanup() {
  for pid in $dosbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 5 test -s "$out/display" || fail "Xvfb did not start (see $out/xvfb.log)"
export DISPLAY=":$(head -n 1 "$out/display")"
echo "Xvfb on display $DISPLAY"

# SDL must not fall back to a text-mode video driver when X fails; HOME keeps DOSBox's own
# default configuration file out of the user's home.
HOME="$out/home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  dosbox -conf "$out/dosbox.conf" >"$out/dosbox.log" 2>&1 &
dosbox_pid=$!

window=
find_window() { window=$(xdotool search --class dosbox 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for 10 find_window || fail "no DOSBox window (see $out/dosbox.log)"
# DOSBox puts the running program's name in its title.
demo_running() { xdotool getwindowname "$window" 2>/dev/null | grep -q 'Program: *DEMO'; }
wait_for 5 demo_running || fail "DEMO.COM did not start (see $out/dosbox.log)"
sleep 0.5

send_key() { xdotool key --window "$window" "$1" 2>>"$out/xdotool.log"; }
# Only the press: the demo ends on it and DOSBox closes its window before a release could go.
press_key() { xdotool keydown --window "$window" "$1" 2>>"$out/xdotool.log"; }
count_captures() { find "$out/captures" -name '*.png' | wc -l; }
capture_count_is() { [ "$(count_captures)" -ge "$1" ]; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$dosbox_pid/stat"; }
capture_times=()
ticks_before=$(cpu_ticks)
time_before=$(date +%s.%N)
for ((n = 1; n <= captures_wanted; n++)); do
  send_key ctrl+F5 || fail "cannot send Ctrl+F5 to DOSBox"
  # DOSBox writes the screenshot at the end of the next frame; one at a time.
  wait_for 5 capture_count_is "$n" || fail "screenshot $n did not appear"
  capture_times+=("$(date +%s.%N)")
  sleep 0.3
done
ticks_after=$(cpu_ticks)
time_after=$(date +%s.%N)
awk -v t="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" \
    -v a="$time_before" -v b="$time_after" \
    'BEGIN { printf "DOSBox CPU while the demo ran: %.0f%% of one core over %.1f s\n", 100 * t / hz / (b - a), b - a }'

press_key space || fail "cannot send a key to DOSBox"
dosbox_gone() { ! kill -0 "$dosbox_pid" 2>/dev/null; }
wait_for 10 dosbox_gone || fail "DOSBox still runs 10 s after the key: the demo did not end"
wait "$dosbox_pid"
dosbox_status=$?
dosbox_pid=
[ "$dosbox_status" -eq 0 ] || fail "DOSBox exited with status $dosbox_status"

text="$out/drive/OUT.TXT"
[ -f "$text" ] || fail "no OUT.TXT: the demo's console output went nowhere"
size=$(stat -c %s "$text")
printf '%s\n' "$banner" | cmp -s - "$text" ||
  fail "OUT.TXT holds $size bytes, not the banner and a line feed (35 bytes): $(od -c "$text" | head -n 3)"
echo "OUT.TXT: $size bytes, the banner and a bare line feed"

mapfile -t shots < <(find "$out/captures" -name '*.png' | sort)
[ "${#shots[@]}" -ge "$captures_wanted" ] || fail "only ${#shots[@]} screenshots"
"$check" "$out" "${shots[@]}" | tee "$out/frames.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "a DOSBox screenshot is not a frame of the software PC (pictures in $out)"

# Frame k of the cycle is pass k, so the frames seen and the times the screenshots appeared give
# the demo's pace in DOSBox (the cycle is 360 passes, far longer than the captures take).
first=$(sed -n '1s/.*model frame //p' "$out/frames.txt")
last=$(sed -n '$s/.*model frame //p' "$out/frames.txt")
awk -v k0="$first" -v k1="$last" -v t0="${capture_times[0]}" -v t1="${capture_times[-1]}" \
    'BEGIN { printf "the demo ran at about %.0f passes per second\n", ((k1 - k0 + 360) % 360) / (t1 - t0) }'

echo "passed in $((SECONDS - started)) s"
