#!/usr/bin/env bash
# The capture tool against good and bad arguments: each case's exit status, a message that says
# what is wrong, and no file left behind when an output cannot be written.
#   capture_args.sh PATH_TO_DEMO_CAPTURE
set -u
tool=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/readonly" "$work/adir"
chmod 755 "$work"
chmod a-w "$work/readonly"
# Root writes into read-only folders anyway: run those cases as an unprivileged user.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
failures=0
passed=0

# check NAME WANT_STATUS WANT_STDERR_PATTERN ARGS...   (check_ro: as an unprivileged user)
check() { run_case "" "$@"; }
check_ro() {
  if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" "$tool" --help >/dev/null 2>&1; then
    echo "skip $1: an unprivileged user cannot run $tool here"
    return
  fi
  run_case ro "$@"
}
run_case() {
  local ro=$1 name=$2 want=$3 pattern=$4
  shift 4
  local status=0
  local prefix=()
  [ -n "$ro" ] && prefix=("${as_user[@]}")
  "${prefix[@]}" "$tool" "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: status $status, want $want; stderr: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  elif [ -n "$pattern" ] && ! grep -q -E -e "$pattern" "$work/err"; then
    echo "FAIL $name: stderr lacks /$pattern/: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

check "no arguments"          2 "nothing to do"
check "unknown flag"          2 "unknown argument '--bogus'" --bogus
check "frames missing value"  2 "--frames needs" --frames
check "frames not a number"   2 "--frames needs" --frames ten --hash
check "frames negative"       2 "--frames needs" --frames -5 --hash
check "frames zero"           2 "--frames needs" --frames 0 --hash
check "frames huge"           2 "--frames needs" --frames 99999999999999999999 --hash
check "frames trailing junk"  2 "--frames needs" --frames 12x --hash
check "png missing frame"     2 "--png needs" --png
check "png missing path"      2 "--png needs a path" --png 3
check "png frame negative"    2 "--png needs" --png -1 "$work/a.png"
check "png frame not shown"   2 "is not displayed" --frames 5 --png 5 "$work/a.png"
check "vram missing path"     2 "--vram needs a path" --vram 3
check "vram frame not shown"  2 "--vram frame 5 is not displayed" --frames 5 --vram 5 "$work/v.png"
check "anim missing path"     2 "--anim needs a path" --anim
check "anim too long"         2 "--anim needs --frames" --frames 100000 --anim "$work/a.gif"
check "png in missing folder" 1 "cannot write $work/nowhere/a.png" --frames 2 --png 1 "$work/nowhere/a.png"
check_ro "png in read-only dir" 1 "cannot write $work/readonly/a.png" --frames 2 --png 1 "$work/readonly/a.png"
check "png onto a directory"  1 "cannot write $work/adir" --frames 2 --png 1 "$work/adir"
check_ro "anim in read-only dir" 1 "cannot write $work/readonly/a.gif" --frames 3 --anim "$work/readonly/a.gif"
check "help"                  0 "" --help
check "hash"                  0 "" --frames 3 --hash

check "anim onto a directory" 1 "cannot write $work/adir" --frames 3 --anim "$work/adir"
if [ -n "$(ls -A "$work/readonly")" ] || [ -n "$(ls -A "$work/adir")" ] || [ -e "$work/nowhere" ]; then
  echo "FAIL: a failed write left files behind: $(ls -A "$work/readonly" "$work/adir")"
  failures=$((failures + 1))
fi
for leftover in "$work"/.capture-*; do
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
