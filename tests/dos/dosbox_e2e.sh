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
# shellcheck source=emulated_pc.sh
. "$(dirname "$0")/emulated_pc.sh" "$@"

for tool in dosbox Xvfb xdotool; do
  pc_need "$tool" "$tool is not installed (Debian: dosbox xvfb xdotool)"
done

banner=$(<"$(dirname "$0")/../data/banner.txt")
captures_wanted=3
started=$SECONDS

pc_out

# shellcheck source=dosbox.sh
source "$(dirname "$0")/dosbox.sh"
# An X server left running fails the run.
trap 'dosbox_stop || exit 1' EXIT
trap 'exit 1' INT TERM

dosbox_start "$com" "$out" "${DOSBOX_CYCLES:-fixed 20000}" || fail "DOSBox did not run the demo"
echo "Xvfb on display $DISPLAY"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$dosbox_pid/stat"; }
capture_times=()
ticks_before=$(cpu_ticks)
time_before=$(date +%s.%N)
for ((n = 1; n <= captures_wanted; n++)); do
  dosbox_capture "$n" || fail "screenshot $n did not appear"
  capture_times+=("$(date +%s.%N)")
  # Spaces the screenshots some frames apart (they must show different frames).
  [ "$n" -eq "$captures_wanted" ] || sleep 0.3
done
ticks_after=$(cpu_ticks)
time_after=$(date +%s.%N)
awk -v t="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" \
    -v a="$time_before" -v b="$time_after" \
    'BEGIN { printf "DOSBox CPU while the demo ran: %.0f%% of one core over %.1f s\n", 100 * t / hz / (b - a), b - a }'

dosbox_press_key space || fail "cannot send a key to DOSBox"
dosbox_gone() { ! kill -0 "$dosbox_pid" 2>/dev/null; }
dosbox_wait_for 10 dosbox_gone || fail "DOSBox still runs 10 s after the key: the demo did not end"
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
