#!/usr/bin/env bash
# Where demo-capture writes: every kind of output path, with its exit status, its message and
# what is left on disk afterwards. Each case gets a fresh folder; as root the device nodes are
# made here with mknod (the system's /dev is never a target), otherwise the system's /dev/full and
# /dev/null are used, which an unprivileged user cannot replace.
#   capture_outputs.sh PATH_TO_DEMO_CAPTURE
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
banner="Vorrendalquiniseth - by Tovrelinde"
root=0
as_user=()
user_tool=$tool
if [ "$(id -u)" -eq 0 ]; then
  root=1
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # The unprivileged cases run a copy of the tool, which that user can reach wherever the build
  # folder lies.
  user_tool=$work/demo-capture
  cp "$tool" "$user_tool"
fi
failures=0
passed=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }
is_gif() { [ "$(head -c 6 "$1")" = "GIF89a" ]; }
is_mkv() { [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = "1a45dfa3" ]; }
no_temp_files() { [ -z "$(find "$dir" -name '.*.??????' -print -quit)" ]; }

# A device node that fails every write with ENOSPC (major 1, minor 7) or takes every write
# (1, 3), at $1.
make_full() { if [ $root -eq 1 ]; then mknod "$1" c 1 7; else ln -s /dev/full "$1"; fi; }
make_null() { if [ $root -eq 1 ]; then mknod "$1" c 1 3; else ln -s /dev/null "$1"; fi; }
is_device() {
  if [ $root -eq 1 ]; then [ -c "$1" ] && [ ! -L "$1" ]; else [ -L "$1" ] && [ -c "$1" ]; fi
}

# run_case NAME WANT_STATUS STDERR_PATTERN SETUP CHECK -- ARGS...
#   SETUP and CHECK are shell snippets run in the case's folder $dir; $out and $err hold the
#   tool's standard output and error. "@" in ARGS stands for $dir.
run_case() {
  name=$1
  local want=$2 pattern=$3 setup=$4 after=$5
  shift 6
  dir="$work/case$((passed + failures))"
  mkdir "$dir"
  chmod 755 "$dir"
  out="$work/out.$((passed + failures))"
  err="$work/err.$((passed + failures))"
  cd "$dir" && eval "$setup" || { cd "$work"; fail "setup failed"; return; }
  cd "$work"
  local a args=()
  for a in "$@"; do args+=("${a//@/$dir}"); done
  local status=0
  (cd "$dir" && "${prefix[@]}" "$case_tool" "${args[@]}" >"$out" 2>"$err") || status=$?
  local before=$failures left=0
  cd "$dir" && eval "$after" && left=1
  cd "$work"
  if [ "$status" -ne "$want" ]; then
    fail "status $status, want $want; stderr: $(head -c 300 "$err")"
  elif [ -n "$pattern" ] && ! grep -q -F -e "${pattern//@/$dir}" "$err"; then
    fail "stderr lacks '${pattern//@/$dir}': $(head -c 300 "$err")"
  elif [ $left -eq 0 ]; then
    fail "left on disk: $(cd "$dir" && ls -la | tail -n +2 | tr '\n' ';')"
  elif ! no_temp_files; then
    fail "a temporary file was left: $(find "$dir" -name '.*')"
  fi
  if [ $failures -eq "$before" ]; then
    passed=$((passed + 1))
    echo "ok   $name: status $status${pattern:+, '$pattern'}"
  fi
}
prefix=()
check() { prefix=(); case_tool=$tool; run_case "$@"; }
check_user() {
  if [ ${#as_user[@]} -eq 0 ]; then prefix=(); else prefix=("${as_user[@]}"); fi
  case_tool=$user_tool
  run_case "$@"
}

png=(--frames 2 --png 1)
# name | status | message | setup | what is left | -- | arguments
check "new file"              0 "" \
  ":" 'is_png a.png' -- "${png[@]}" @/a.png
check "regular file"          0 "" \
  'echo old >a.png; chmod 640 a.png' 'is_png a.png && [ "$(stat -c %a a.png)" = 640 ]' \
  -- "${png[@]}" @/a.png
check "relative path"         0 "" \
  ":" 'is_png a.png' -- "${png[@]}" a.png
check "missing folder"        1 "cannot write @/nowhere/a.png: No such file or directory" \
  ":" '[ -z "$(ls -A)" ]' -- "${png[@]}" @/nowhere/a.png
check_user "read-only folder" 1 "cannot write @/ro/a.png: Permission denied" \
  'mkdir ro; chmod 555 ro' '[ -z "$(ls -A ro)" ]' -- "${png[@]}" @/ro/a.png
check "directory"             1 "cannot write @/adir: Is a directory" \
  'mkdir adir' '[ -d adir ] && [ -z "$(ls -A adir)" ]' -- "${png[@]}" @/adir
check "symlink to a file"     0 "" \
  'echo old >t.png; ln -s t.png link.png' '[ -L link.png ] && [ "$(readlink link.png)" = t.png ] && is_png t.png' \
  -- "${png[@]}" @/link.png
check "symlink chain"         0 "" \
  'mkdir sub; echo old >sub/t.png; ln -s sub/t.png l1; ln -s l1 l2' \
  '[ -L l1 ] && [ -L l2 ] && is_png sub/t.png' -- "${png[@]}" @/l2
check "dangling symlink"      0 "" \
  'ln -s t.png link.png' '[ -L link.png ] && is_png t.png' -- "${png[@]}" @/link.png
check "dangling, no folder"   1 "cannot write @/link.png: No such file or directory" \
  'ln -s nowhere/t.png link.png' '[ -L link.png ] && [ ! -e nowhere ]' -- "${png[@]}" @/link.png
check "symlink loop"          1 "cannot write @/l1: Too many levels of symbolic links" \
  'ln -s l2 l1; ln -s l1 l2' '[ -L l1 ] && [ -L l2 ]' -- "${png[@]}" @/l1
check "symlink to a folder"   1 "cannot write @/link: Is a directory" \
  'mkdir adir; ln -s adir link' '[ -L link ] && [ -z "$(ls -A adir)" ]' -- "${png[@]}" @/link
check "full device"           1 "cannot write @/full: No space left on device" \
  'make_full full' 'is_device full' -- "${png[@]}" @/full
check "null device"           0 "" \
  'make_null null' 'is_device null' -- "${png[@]}" @/null
check "symlink to full device" 1 "cannot write @/link: No space left on device" \
  'make_full full; ln -s full link' '[ -L link ] && is_device full' -- "${png[@]}" @/link
check "FIFO with a reader"    0 "" \
  'mkfifo fifo; timeout 60 cat fifo >got & reader=$!' \
  'wait $reader && [ -p fifo ] && is_png got' -- "${png[@]}" @/fifo
check "standard output"       0 "$banner" \
  ":" 'is_png "$out" && ! grep -q -a -F "$banner" "$out"' -- "${png[@]}" -
check_user "/dev/stdout"      0 "$banner" \
  ":" 'is_png "$out"' -- "${png[@]}" /dev/stdout
check "extension mismatch"    0 "warning: @/a.gif does not end in .png" \
  ":" 'is_png a.gif' -- "${png[@]}" @/a.gif
check "vram to stdout"        0 "$banner" \
  ":" 'is_png "$out"' -- --frames 2 --vram 1 -
check "gif to a symlink"      0 "" \
  'ln -s t.gif a.gif' '[ -L a.gif ] && is_gif t.gif' -- --frames 3 --anim @/a.gif
check "gif to full device"    1 "cannot write @/full: No space left on device" \
  'make_full full' 'is_device full' -- --frames 3 --anim @/full
check "gif extension"         0 "warning: @/a.png does not end in .gif" \
  ":" 'is_gif a.png' -- --frames 3 --anim @/a.png
check "video to full device"  1 "cannot write @/full.mkv: No space left on device" \
  'make_full full.mkv' 'is_device full.mkv' -- --frames 3 --video @/full.mkv
check "video to null device"  0 "" \
  'make_null null.mkv' 'is_device null.mkv' -- --frames 3 --video @/null.mkv
check "mp4 to a FIFO"         0 "" \
  'mkfifo v.mp4; timeout 60 cat v.mp4 >got & reader=$!' \
  'wait $reader && [ -p v.mp4 ] && [ "$(head -c 8 got | tail -c 4)" = ftyp ]' \
  -- --frames 3 --video @/v.mp4 --crf 30
check_user "/dev/stdout, two" 2 "standard output is taken by --hash" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 /dev/stdout --hash
check "video to stdout"       0 "$banner" \
  ":" 'is_mkv "$out"' -- --frames 3 --video -
check "video fails mid-run"   1 "cannot write @/a.png: the run ended before frame 399" \
  'make_full full.mkv' 'is_device full.mkv && [ ! -e a.png ]' \
  -- --frames 400 --video @/full.mkv --png 399 @/a.png
check "one output fails"      1 "cannot write @/adir: Is a directory" \
  'mkdir adir' '[ -z "$(ls -A adir)" ] && [ ! -e a.png ]' -- --frames 2 --png 1 @/a.png --png 0 @/adir
check "two to stdout"         2 "standard output can take one output only" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 - --png 0 -
check "stdout and --hash"     2 "standard output is taken by --hash" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 - --hash

# Standard output itself on a full device: the hash lines cannot be written.
name="hash to a full device"
make_full "$work/stdout-full"
status=0
"$tool" --frames 2 --hash >"$work/stdout-full" 2>"$work/full.err" || status=$?
if [ $status -ne 1 ] || ! grep -q -F "cannot write standard output: No space left on device" "$work/full.err"; then
  fail "status $status, want 1; stderr: $(head -c 300 "$work/full.err")"
else
  passed=$((passed + 1))
  echo "ok   $name: status 1, 'cannot write standard output: No space left on device'"
fi

# Standard output closed under a long run (`| head -n 1`): it ends as an interrupt does, with
# 128 + SIGPIPE, and leaves neither the PNG it was to write nor its temporary file.
name="closed standard output"
dir="$work/closed"
mkdir "$dir"
timeout 60 "$tool" --frames 100000000 --hash --png 99999999 "$dir/a.png" 2>"$work/closed.err" |
  head -n 1 >"$work/closed.out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 141 ] ||
  ! grep -q -F "standard output was closed; no file was written" "$work/closed.err"; then
  fail "status $status, want 141; stderr: $(head -c 300 "$work/closed.err")"
elif [ "$(cut -d' ' -f1 "$work/closed.out")" != 0 ]; then
  fail "the line read is not frame 0's: $(head -c 100 "$work/closed.out")"
elif [ -n "$(ls -A "$dir")" ]; then
  fail "left on disk: $(ls -A "$dir")"
else
  passed=$((passed + 1))
  echo "ok   $name: status 141, nothing left"
fi

# Ctrl+C during a long run: status 130, and neither the video nor its temporary file is left.
name="interrupted"
dir="$work/interrupted"
mkdir "$dir"
"$tool" --frames 100000000 --video "$dir/long.mkv" >"$work/int.out" 2>"$work/int.err" &
pid=$!
# The run has started once the temporary video holds its first bytes (bounded wait).
for _ in $(seq 1200); do
  [ -n "$(find "$dir" -name '.long.mkv.*' -size +0 -print -quit)" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill -INT $pid
status=0
wait $pid || status=$?
if [ $status -ne 130 ] || ! grep -q -F "interrupted; no file was written" "$work/int.err"; then
  fail "status $status, want 130; stderr: $(head -c 300 "$work/int.err")"
elif [ -n "$(ls -A "$dir")" ]; then
  fail "left on disk: $(ls -A "$dir")"
else
  passed=$((passed + 1))
  echo "ok   $name: status 130, nothing left"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
