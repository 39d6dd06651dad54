#!/usr/bin/env bash
# The capture tool against good and bad arguments: each case's exit status, a message that says
# what is wrong, limits accepted exactly at the bound and refused one past it, and no file left
# behind when an output cannot be written. Output kinds are in capture_outputs.sh.
#   capture_args.sh PATH_TO_DEMO_CAPTURE
set -u
tool=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/readonly" "$work/adir"
chmod 755 "$work"
chmod a-w "$work/readonly"
# Root writes into read-only folders anyway: run those cases as an unprivileged user.
# It runs a copy of the tool, which it can reach wherever the build folder lies.
as_user=()
ro_tool=$tool
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  ro_tool=$work/demo-capture
  cp "$tool" "$ro_tool"
fi
failures=0
passed=0
. "$(dirname "$0")/../../scripts/skip.sh"

# check NAME WANT_STATUS WANT_STDERR_PATTERN ARGS...   (check_ro: as an unprivileged user)
check() { run_case "" "$@"; }
check_ro() {
  if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" "$ro_tool" --help >/dev/null 2>&1; then
    if in_ci; then
      echo "FAIL $1: an unprivileged user cannot run $ro_tool here, and CI may not skip a case"
      failures=$((failures + 1))
    else
      echo "skip $1: an unprivileged user cannot run $ro_tool here"
    fi
    return
  fi
  run_case ro "$@"
}
run_case() {
  local ro=$1 name=$2 want=$3 pattern=$4
  shift 4
  local status=0
  local prefix=() program=$tool
  [ -n "$ro" ] && prefix=("${as_user[@]}") && program=$ro_tool
  "${prefix[@]}" "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: status $status, want $want; stderr: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  elif [ -n "$pattern" ] && ! grep -q -F -e "$pattern" "$work/err"; then
    echo "FAIL $name: stderr lacks /$pattern/: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
  [ "$name" = help ] && cp "$work/out" "$work/help.out"
}

check "no arguments"          2 "nothing to do"
check "unknown flag"          2 "unknown argument '--bogus'" --bogus
check "frames missing value"  2 "--frames needs a whole number from 1 to 100000000" --frames
check "frames not a number"   2 "--frames needs a whole number from 1 to 100000000, not 'ten'" --frames ten --hash
check "frames negative"       2 "--frames needs a whole number from 1 to 100000000, not '-5'" --frames -5 --hash
check "frames zero"           2 "not '0'" --frames 0 --hash
check "frames one too many"   2 "not '100000001'" --frames 100000001 --hash
check "frames huge"           2 "not '99999999999999999999'" --frames 99999999999999999999 --hash
check "frames trailing junk"  2 "not '12x'" --frames 12x --hash
check "frames with a sign"    2 "not '+5'" --frames +5 --hash
check "frames twice"          2 "--frames is given more than once" --frames 3 --frames 4 --hash
check "hash twice"            2 "--hash is given more than once" --hash --hash
check "anim twice"            2 "--anim is given more than once" --anim "$work/a.gif" --anim "$work/b.gif"
check "video twice"           2 "--video is given more than once" --video "$work/a.mkv" --video "$work/b.mkv"
check "scale twice"           2 "--scale is given more than once" --video "$work/a.mkv" --scale 2 --scale 2
check "crf twice"             2 "--crf is given more than once" --video "$work/a.mp4" --crf 2 --crf 2
check "png missing frame"     2 "--png needs a whole number from 0 to 99999999" --png
check "png missing path"      2 "--png 3 needs a path" --png 3
check "png frame negative"    2 "--png needs a whole number from 0 to 99999999, not '-1'" --png -1 "$work/a.png"
check "png frame not shown"   2 "--png frame 5 is not displayed: frames run from 0 to 4" --frames 5 --png 5 "$work/a.png"
check "vram missing path"     2 "--vram 3 needs a path" --vram 3
check "vram frame not shown"  2 "--vram frame 5 is not displayed" --frames 5 --vram 5 "$work/v.png"
check "anim missing path"     2 "--anim needs a path" --anim
check "anim one frame"        2 "--anim needs --frames from 2 to 7201" --frames 1 --anim "$work/a.gif"
check "anim one too long"     2 "--anim needs --frames from 2 to 7201" --frames 7202 --anim "$work/a.gif"
check "video missing path"    2 "--video needs a path" --video
check "video extension"       2 "the extension chooses the format: .mkv (FFV1) or .mp4 (H.264)" --video "$work/a.avi"
check "scale without video"   2 "--scale applies to --video only" --hash --scale 2
check "scale zero"            2 "--scale needs a whole number from 1 to 8, not '0'" --video "$work/a.mkv" --scale 0
check "scale one too big"     2 "not '9'" --video "$work/a.mkv" --scale 9
check "crf one too big"       2 "--crf needs a whole number from 0 to 51, not '52'" --video "$work/a.mp4" --crf 52
check "crf on mkv"            2 "--crf applies to an .mp4 video only" --video "$work/a.mkv" --crf 20
# The largest --frames is accepted: the message comes from a later check.
check "frames at the limit"   2 "--scale applies to --video only" --frames 100000000 --hash --scale 2
check "png at the limit"      2 "--png frame 99999999 is not displayed: frames run from 0 to 4" --frames 5 --png 99999999 "$work/a.png"
check "png one past"          2 "not '100000000'" --png 100000000 "$work/a.png"
check "anim frames at limit"  2 "--anim needs --frames from 2 to 7201" --frames 100000000 --anim "$work/a.gif"
check "png in missing folder" 1 "cannot write $work/nowhere/a.png" --frames 2 --png 1 "$work/nowhere/a.png"
check_ro "png in read-only dir" 1 "cannot write $work/readonly/a.png" --frames 2 --png 1 "$work/readonly/a.png"
check "png onto a directory"  1 "cannot write $work/adir" --frames 2 --png 1 "$work/adir"
check_ro "anim in read-only dir" 1 "cannot write $work/readonly/a.gif" --frames 3 --anim "$work/readonly/a.gif"
check "help"                  0 "" --help
check "hash"                  0 "" --frames 3 --hash
# Exactly at the documented bounds: accepted and written.
check "frames one"            0 "" --frames 1 --hash --png 0 "$work/first.png"
check "anim two frames"       0 "" --frames 2 --anim "$work/two.gif"
check "anim 7201 frames"      0 "" --frames 7201 --anim "$work/long.gif"
check "scale 8, crf 51"       0 "" --frames 2 --video "$work/big.mp4" --scale 8 --crf 51
check "crf 0"                 0 "" --frames 2 --video "$work/best.mp4" --crf 0

check "anim onto a directory" 1 "cannot write $work/adir" --frames 3 --anim "$work/adir"
for made in first.png two.gif long.gif big.mp4 best.mp4; do
  [ -s "$work/$made" ] || { echo "FAIL: $made was not written"; failures=$((failures + 1)); }
done
if [ "$(head -n 1 "$work/help.out")" != "$(printf 'usage: demo-capture [--frames N] [--hash] [--png K PATH]... [--vram K PATH]...')" ]; then
  echo "FAIL: --help printed: $(head -n 2 "$work/help.out")"
  failures=$((failures + 1))
fi
if [ -n "$(ls -A "$work/readonly")" ] || [ -n "$(ls -A "$work/adir")" ] || [ -e "$work/nowhere" ]; then
  echo "FAIL: a failed write left files behind: $(ls -A "$work/readonly" "$work/adir")"
  failures=$((failures + 1))
fi
for leftover in "$work"/.*.??????; do
  if [ -e "$leftover" ]; then
    echo "FAIL: temporary file left behind: $leftover"
    failures=$((failures + 1))
  fi
done

# A good run: the hash lines, then the banner.
"$tool" --frames 3 --hash >"$work/out"
if [ "$(wc -l <"$work/out")" -ne 4 ] || [ "$(tail -n 1 "$work/out")" != "Vorrendalquiniseth - by Tovrelinde" ]; then
  echo "FAIL: --frames 3 --hash printed: $(cat "$work/out")"
  failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
