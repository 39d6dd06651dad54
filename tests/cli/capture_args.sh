#!/usr/bin/env bash
# The capture tool against good and bad arguments: each case's exit status, a message that says
# what is wrong (with the fix where it is known), limits accepted exactly at the bound and
# refused one past it, and no file left behind when an output cannot be written. Output kinds
# are in capture_outputs.sh.
#   capture_args.sh PATH_TO_DEMO_CAPTURE VERSION
. "$(dirname "$0")/harness.sh" "$1"
version=$2
mkdir "$work/readonly" "$work/adir"
chmod a-w "$work/readonly"

frames="--frames needs a whole number from 1 to 100000000"
# name | status | standard output | standard error | arguments
check "no arguments"          2 - "nothing to do"
check "unknown option"        2 - "unknown option '--bogus' (see demo-capture --help)" --bogus
check "unknown, joined"       2 - "unknown option '--bogus=3'" --bogus=3
check "unexpected argument"   2 - "unexpected argument 'extra'" --hash extra
check "frames missing value"  2 - "$frames (see" --frames
check "frames not a number"   2 - "$frames, not 'ten'" --frames ten --hash
check "frames negative"       2 - "$frames, not '-5'" --frames -5 --hash
check "frames zero"           2 - "not '0'" --frames 0 --hash
check "frames one too many"   2 - "not '100000001'" --frames 100000001 --hash
check "frames huge"           2 - "not '99999999999999999999'" --frames 99999999999999999999 --hash
check "frames trailing junk"  2 - "not '12x'" --frames 12x --hash
check "frames with a sign"    2 - "not '+5'" --frames +5 --hash
check "frames joined, empty"  2 - "$frames, not ''" --frames= --hash
check "frames twice"          2 - "--frames is given more than once" --frames 3 --frames=4 --hash
check "hash twice"            2 - "--hash is given more than once" --hash --hash
check "hash with a value"     2 - "--hash takes no value: '--hash=yes'" --hash=yes
check "anim twice"            2 - "--anim is given more than once" --anim "$work/a.gif" --anim "$work/b.gif"
check "video twice"           2 - "--video is given more than once" --video "$work/a.mkv" --video "$work/b.mkv"
check "scale twice"           2 - "--scale is given more than once" --video "$work/a.mkv" --scale 2 --scale 2
check "crf twice"             2 - "--crf is given more than once" --video "$work/a.mp4" --crf 2 --crf 2
check "help and an error"     2 - "unknown option '--bogus'" --help --bogus
check "png missing frame"     2 - "--png needs a whole number from 0 to 99999999" --png
check "png missing path"      2 - "--png 3 needs a path" --png 3
check "png joined, no path"   2 - "--png 3 needs a path" --png=3
check "png frame negative"    2 - "--png needs a whole number from 0 to 99999999, not '-1'" --png -1 "$work/a.png"
check "png path is an option" 2 - "--png 3 needs a path, not '--hash'; write ./--hash for a file of that name" --png 3 --hash
check "png frame not shown"   2 - "--png frame 5 is not displayed: frames run from 0 to 4; give --frames 6" --frames 5 --png 5 "$work/a.png"
check "png past the default"  2 - "--png frame 400 is not displayed: frames run from 0 to 360; give --frames 401" --png 400 "$work/x.png"
check "the last still named"  2 - "--vram frame 7 is not displayed: frames run from 0 to 4; give --frames 8" --frames 5 --png 6 "$work/a.png" --vram 7 "$work/v.png"
check "vram missing path"     2 - "--vram 3 needs a path" --vram 3
check "vram frame not shown"  2 - "--vram frame 5 is not displayed" --frames 5 --vram 5 "$work/v.png"
check "anim missing path"     2 - "--anim needs a path" --anim
check "anim path is an option" 2 - "--anim needs a path, not '--hash'" --anim --hash
check "anim one frame"        2 - "--anim needs --frames 2 or more" --frames 1 --anim "$work/a.gif"
check "video missing path"    2 - "--video needs a path" --video
check "video joined, empty"   2 - "--video needs a path" --video=
check "video extension"       2 - "the extension chooses the format: .mkv (FFV1) or .mp4 (H.264)" --video "$work/a.avi"
check "scale without video"   2 - "--scale applies to --video only" --hash --scale 2
check "crf without video"     2 - "--crf applies to --video only" --hash --crf 20
check "scale zero"            2 - "--scale needs a whole number from 1 to 8, not '0'" --video "$work/a.mkv" --scale 0
check "scale one too big"     2 - "not '9'" --video "$work/a.mkv" --scale 9
check "crf one too big"       2 - "--crf needs a whole number from 1 to 51, not '52'" --video "$work/a.mp4" --crf 52
# --crf 0 would make H.264's lossless High 4:4:4 profile, which browsers and phones do not play.
check "crf 0"                 2 - "--crf needs a whole number from 1 to 51, not '0': 0 is lossless H.264" --video "$work/best.mp4" --crf 0
check "crf 00"                2 - "not '00': 0 is lossless" --video "$work/best.mp4" --crf=00
check "crf on mkv"            2 - "--crf applies to an .mp4 video only" --video "$work/a.mkv" --crf 20
# The largest --frames is accepted: the message comes from a later check.
check "frames at the limit"   2 - "--scale applies to --video only" --frames 100000000 --hash --scale 2
check "png at the limit"      2 - "--png frame 99999999 is not displayed: frames run from 0 to 4" --frames 5 --png 99999999 "$work/a.png"
check "png one past"          2 - "not '100000000'" --png 100000000 "$work/a.png"
check "png in missing folder" 1 - "cannot write $work/nowhere/a.png" --frames 2 --png 1 "$work/nowhere/a.png"
check_user "png in read-only dir" 1 - "cannot write $work/readonly/a.png: Permission denied" --frames 2 --png 1 "$work/readonly/a.png"
check "png onto a directory"  1 - "cannot write $work/adir" --frames 2 --png 1 "$work/adir"
check_user "anim in read-only dir" 1 - "cannot write $work/readonly/a.gif" --frames 3 --anim "$work/readonly/a.gif"
check "help"                  0 "/^usage: demo-capture \[--frames N\] \[--hash\] \[--png K PATH\]\.\.\. \[--vram K PATH\]\.\.\.\$/" - --help
check "help, short"           0 "/^usage: demo-capture/" - -h
check "help before version"   0 "/^usage: demo-capture/" - --version --help
check "help, a bad value"     0 "/^usage: demo-capture/" - --frames 0 --anim --help
check "version, a bad value"  0 "/^demo-capture \(vorrendalquiniseth\) $version\$/" - --png 9 --version
check "version"               0 "/^demo-capture \(vorrendalquiniseth\) $version\$/" - --version
check "hash"                  0 "/^2 [0-9a-f]{64}\$/" - --frames 3 --hash
check "hash, joined"          0 "/^4 [0-9a-f]{64}\$/" - --frames=5 --hash
# Exactly at the documented bounds: accepted and written.
check "frames one"            0 "" - --frames 1 --hash --png 0 "$work/first.png"
check "png joined"            0 "" - --frames 2 --png=1 "$work/joined.png"
# Joined to its option, a path that starts with a dash is meant as it is.
check "anim joined, a dash"   0 "" - --frames 2 "--anim=-dash.gif"
check "anim two frames"       0 "" - --frames 2 --anim "$work/two.gif"
check "anim 7201 frames"      0 "" - --frames 7201 --anim "$work/long.gif"
check "scale 8, crf 51"       0 "" - --frames 2 --video "$work/big.mp4" --scale 8 --crf 51
check "crf 1"                 0 "" - --frames 2 --video "$work/crf1.mp4" --crf=1
check "anim onto a directory" 1 - "cannot write $work/adir" --frames 3 --anim "$work/adir"

for made in first.png joined.png -dash.gif two.gif long.gif big.mp4 crf1.mp4; do
  [ -s "$work/$made" ] && pass "$made written" || fail "$made written" "it was not"
done
# The lowest --crf is still H.264's High profile (profile_idc 100 in the avcC box), which
# browsers and phones play; lossless would be High 4:4:4 Predictive (244).
at=$(grep -o -b -a -F avcC "$work/crf1.mp4" | head -n 1 | cut -d: -f1)
profile=$(od -An -tu1 -j $((${at:-0} + 5)) -N 1 "$work/crf1.mp4" | tr -d ' ')
[ "$profile" = 100 ] && pass "crf 1 is High profile" || fail "crf 1 is High profile" "profile_idc $profile"
if [ -n "$(ls -A "$work/readonly")" ] || [ -n "$(ls -A "$work/adir")" ] || [ -e "$work/nowhere" ] ||
  [ -e "$work/best.mp4" ]; then
  fail "nothing left by a failure" "$(ls -A "$work/readonly" "$work/adir") $(ls "$work")"
else
  pass "nothing left by a failure"
fi
leftovers=$(find "$work" -name '.*.??????')
[ -z "$leftovers" ] && pass "no temporary file left" || fail "no temporary file left" "$leftovers"

# A good run: the hash lines, then the banner.
run --frames 3 --hash
if [ "$(wc -l <"$out")" -eq 4 ] && [ "$(tail -n 1 "$out")" = "$banner" ]; then
  pass "hash lines, then the banner"
else
  fail "hash lines, then the banner" "$(cat "$out")"
fi
finish
