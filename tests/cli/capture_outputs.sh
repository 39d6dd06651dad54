#!/usr/bin/env bash
# Where demo-capture writes: every kind of output path, with its exit status, its message and
# what is left on disk afterwards. Each case gets a fresh folder; as root the device nodes are
# made here with mknod (the system's /dev is never a target), otherwise the system's /dev/full and
# /dev/null are used, which an unprivileged user cannot replace.
#   capture_outputs.sh PATH_TO_DEMO_CAPTURE
. "$(dirname "$0")/harness.sh" "$1"
root=0
[ "$(id -u)" -eq 0 ] && root=1

is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }
is_gif() { [ "$(head -c 6 "$1")" = "GIF89a" ]; }
is_mkv() { [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = "1a45dfa3" ]; }
no_temp_files() { [ -z "$(find "$dir" -name '.*.??????' -print -quit)" ]; }
# A file left as it was made: "old" in it.
untouched() { [ "$(cat "$1")" = old ]; }
# The case's folder becomes the unprivileged user's, as their own folder is.
user_folder() { if [ $root -eq 1 ]; then chown 65534:65534 .; fi; }
# A file of the user's with "old" in it, which nobody may write (mode 444).
read_only() {
  echo old >"$1"
  chmod 444 "$1"
  if [ $root -eq 1 ]; then chown 65534:65534 "$1"; fi
}
mode_owner() { stat -c '%a %u:%g' "$1"; }

# A device node that fails every write with ENOSPC (major 1, minor 7) or takes every write
# (1, 3), at $1.
make_full() { if [ $root -eq 1 ]; then mknod "$1" c 1 7; else ln -s /dev/full "$1"; fi; }
make_null() { if [ $root -eq 1 ]; then mknod "$1" c 1 3; else ln -s /dev/null "$1"; fi; }
is_device() {
  if [ $root -eq 1 ]; then [ -c "$1" ] && [ ! -L "$1" ]; else [ -L "$1" ] && [ -c "$1" ]; fi
}

# disk_case NAME STATUS MESSAGE SETUP CHECK -- ARGS...   (disk_case_user: as the unprivileged
#   user) SETUP and CHECK are shell snippets run in the case's folder $dir; $out and $err hold
#   the tool's standard output and error, and the tool runs in $dir. "@" in MESSAGE and ARGS
#   stands for $dir.
cases=0
disk_case() { user=0 run_disk_case "$@"; }
disk_case_user() {
  if ! user_can_run; then
    skip_case "$1" "an unprivileged user cannot run $user_program here"
    return
  fi
  user=1 run_disk_case "$@"
}
run_disk_case() {
  local name=$1 want=$2 message=$3 setup=$4 after=$5
  shift 6
  cases=$((cases + 1))
  dir="$work/case$cases"
  mkdir "$dir"
  chmod 755 "$dir"
  # In this shell, so that SETUP can start a process that CHECK waits for.
  if ! { cd "$dir" && eval "$setup"; }; then
    cd "$work" || exit 1
    fail "$name" "setup failed"
    return
  fi
  cd "$work" || exit 1
  local a args=()
  for a in "$@"; do args+=("${a//@/$dir}"); done
  run_in=$dir
  if [ "$user" -eq 1 ]; then run_as "${args[@]}"; else run "${args[@]}"; fi
  run_in=$work
  local why
  why=$(mismatch "$want" "" "${message//@/$dir}")
  local left=0
  cd "$dir" && eval "$after" && left=1
  cd "$work" || exit 1
  if [ -z "$why" ] && [ $left -eq 0 ]; then
    why="left on disk: $(cd "$dir" && ls -la | tail -n +2 | tr '\n' ';')"
  fi
  if [ -z "$why" ] && ! no_temp_files; then
    why="a temporary file was left: $(find "$dir" -name '.*')"
  fi
  if [ -z "$why" ]; then
    pass "$name: status $status${message:+, '$message'}"
  else
    fail "$name" "$why"
  fi
}

png=(--frames 3 --png 1)
# name | status | message | setup | what is left | -- | arguments
disk_case "new file"              0 "" \
  ":" 'is_png a.png' -- "${png[@]}" @/a.png
disk_case "regular file"          0 "" \
  'echo old >a.png; chmod 640 a.png' 'is_png a.png && [ "$(stat -c %a a.png)" = 640 ]' \
  -- "${png[@]}" @/a.png
disk_case "relative path"         0 "" \
  ":" 'is_png a.png' -- "${png[@]}" a.png
disk_case "missing folder"        1 "cannot write @/nowhere/a.png: No such file or directory" \
  ":" '[ -z "$(ls -A)" ]' -- "${png[@]}" @/nowhere/a.png
disk_case_user "read-only folder" 1 "cannot write @/ro/a.png: Permission denied" \
  'mkdir ro; chmod 555 ro' '[ -z "$(ls -A ro)" ]' -- "${png[@]}" @/ro/a.png
disk_case "directory"             1 "cannot write @/adir: Is a directory" \
  'mkdir adir' '[ -d adir ] && [ -z "$(ls -A adir)" ]' -- "${png[@]}" @/adir
# A control character in a path is shown escaped: the message stays one line and sends the
# terminal no escape sequence.
disk_case "a newline and an escape in the path" 1 \
  "cannot write \$'@/a\\nb\\033[31m/a.png': No such file or directory" \
  ":" '[ -z "$(ls -A)" ] && [ "$(wc -l <"$err")" -eq 1 ]' -- "${png[@]}" @/a$'\n'b$'\e[31m'/a.png
disk_case "symlink to a file"     0 "" \
  'echo old >t.png; ln -s t.png link.png' '[ -L link.png ] && [ "$(readlink link.png)" = t.png ] && is_png t.png' \
  -- "${png[@]}" @/link.png
disk_case "symlink chain"         0 "" \
  'mkdir sub; echo old >sub/t.png; ln -s sub/t.png l1; ln -s l1 l2' \
  '[ -L l1 ] && [ -L l2 ] && is_png sub/t.png' -- "${png[@]}" @/l2
disk_case "symlink in a folder"   0 "" \
  'mkdir sub; echo old >sub/t.png; ln -s t.png sub/link.png' \
  '[ -L sub/link.png ] && is_png sub/t.png && [ ! -e t.png ]' -- "${png[@]}" @/sub/link.png
disk_case "dangling symlink"      0 "" \
  'ln -s t.png link.png' '[ -L link.png ] && is_png t.png' -- "${png[@]}" @/link.png
disk_case "dangling, no folder"   1 "cannot write @/link.png: No such file or directory" \
  'ln -s nowhere/t.png link.png' '[ -L link.png ] && [ ! -e nowhere ]' -- "${png[@]}" @/link.png
disk_case "symlink loop"          1 "cannot write @/l1: Too many levels of symbolic links" \
  'ln -s l2 l1; ln -s l1 l2' '[ -L l1 ] && [ -L l2 ]' -- "${png[@]}" @/l1
disk_case "symlink to a folder"   1 "cannot write @/link: Is a directory" \
  'mkdir adir; ln -s adir link' '[ -L link ] && [ -z "$(ls -A adir)" ]' -- "${png[@]}" @/link
disk_case "full device"           1 "cannot write @/full: No space left on device" \
  'make_full full' 'is_device full' -- "${png[@]}" @/full
disk_case "null device"           0 "" \
  'make_null null' 'is_device null && [ ! -s "$err" ]' -- "${png[@]}" @/null
disk_case "symlink to full device" 1 "cannot write @/link: No space left on device" \
  'make_full full; ln -s full link' '[ -L link ] && is_device full' -- "${png[@]}" @/link
disk_case "FIFO with a reader"    0 "" \
  'mkfifo fifo; timeout 60 cat fifo >got & reader=$!' \
  'wait $reader && [ -p fifo ] && is_png got' -- "${png[@]}" @/fifo
disk_case "standard output"       0 "$banner" \
  ":" 'is_png "$out" && ! grep -q -a -F "$banner" "$out"' -- "${png[@]}" -
disk_case_user "/dev/stdout"      0 "$banner" \
  ":" 'is_png "$out"' -- "${png[@]}" /dev/stdout
disk_case_user "video to /dev/stdout" 0 "$banner" \
  ":" 'is_mkv "$out"' -- --frames 3 --video /dev/stdout
disk_case "extension mismatch"    0 "warning: @/a.gif does not end in .png" \
  ":" 'is_png a.gif' -- "${png[@]}" @/a.gif
disk_case "vram to stdout"        0 "$banner" \
  ":" 'is_png "$out"' -- --frames 2 --vram 1 -
disk_case "gif to a symlink"      0 "" \
  'ln -s t.gif a.gif' '[ -L a.gif ] && is_gif t.gif' -- --frames 3 --anim @/a.gif
disk_case "gif to full device"    1 "cannot write @/full: No space left on device" \
  'make_full full' 'is_device full' -- --frames 3 --anim @/full
disk_case "gif extension"         0 "warning: @/a.png does not end in .gif" \
  ":" 'is_gif a.png' -- --frames 3 --anim @/a.png
disk_case "video to full device"  1 "cannot write @/full.mkv: No space left on device" \
  'make_full full.mkv' 'is_device full.mkv' -- --frames 3 --video @/full.mkv
disk_case "video to null device"  0 "" \
  'make_null null.mkv' 'is_device null.mkv' -- --frames 3 --video @/null.mkv
disk_case "mp4 to a FIFO"         0 "" \
  'mkfifo v.mp4; timeout 60 cat v.mp4 >got & reader=$!' \
  'wait $reader && [ -p v.mp4 ] && [ "$(head -c 8 got | tail -c 4)" = ftyp ]' \
  -- --frames 3 --video @/v.mp4 --crf 30
disk_case_user "/dev/stdout, two" 2 "standard output is taken by --hash" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 /dev/stdout --hash
disk_case "video to stdout"       0 "$banner" \
  ":" 'is_mkv "$out"' -- --frames 3 --video -
disk_case "video fails mid-run"   1 "cannot write @/a.png: the run ended before frame 399" \
  'make_full full.mkv' 'is_device full.mkv && [ ! -e a.png ]' \
  -- --frames 400 --video @/full.mkv --png 399 @/a.png
disk_case "one output fails"      1 "cannot write @/adir: Is a directory" \
  'mkdir adir' '[ -z "$(ls -A adir)" ] && [ ! -e a.png ]' -- --frames 2 --png 1 @/a.png --png 0 @/adir
disk_case "two to stdout"         2 "standard output can take one output only" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 - --png 0 -
disk_case "stdout and --hash"     2 "standard output is taken by --hash" \
  ":" '[ ! -s "$out" ]' -- --frames 2 --png 1 - --hash

# Two outputs that name one file, in each spelling: refused before the run (status 2), both
# named, nothing written. Names that only look alike, and a device written through twice, are
# not one file.
same="name the same file"
disk_case "same path twice"       2 "--png 1 @/a.png and --vram 2 @/a.png $same" \
  ":" '[ -z "$(ls -A)" ]' -- --frames 3 --png 1 @/a.png --vram 2 @/a.png
disk_case "the animation's path"  2 "--anim c.gif and --png 2 ./c.gif $same" \
  ":" '[ -z "$(ls -A)" ]' -- --frames 3 --anim c.gif --png 2 ./c.gif
disk_case "the video's path"      2 "--video @/d.mkv and --png 2 @/sub/../d.mkv $same" \
  'echo old >d.mkv; mkdir sub' 'untouched d.mkv' -- --frames 3 --video @/d.mkv --png 2 @/sub/../d.mkv
disk_case "a symlink and its file" 2 "--png 1 @/t.png and --vram 1 link.png $same" \
  'echo old >t.png; ln -s t.png link.png' 'untouched t.png' -- "${png[@]}" @/t.png --vram 1 link.png
disk_case "a dangling symlink"    2 "--png 1 link.png and --png 2 t.png $same" \
  'ln -s t.png link.png' '[ ! -e t.png ]' -- "${png[@]}" link.png --png 2 t.png
disk_case "a symlinked folder"    2 "--png 1 real/a.png and --png 2 alias/a.png $same" \
  'mkdir real; ln -s real alias' '[ -z "$(ls -A real)" ]' -- "${png[@]}" real/a.png --png 2 alias/a.png
disk_case "a hard link"           2 "--png 1 a.png and --png 2 b.png $same" \
  'echo old >a.png; ln a.png b.png' 'untouched a.png && untouched b.png' -- "${png[@]}" a.png --png 2 b.png
disk_case "standard output's file" 2 "--png 1 $out and standard output $same" \
  ":" '[ ! -s "$out" ]' -- "${png[@]}" "$out"
disk_case "alike, not the same"   0 "" \
  'mkdir sub' 'is_png a.png && is_png sub/a.png' -- "${png[@]}" a.png --png 2 sub/a.png
disk_case "a device twice"        0 "" \
  'make_null null' 'is_device null' -- "${png[@]}" @/null --png 2 @/null

# A file that exists is replaced only where a shell's redirection could write it; the new file
# keeps the old one's mode, and its owner where the user may give it. The user's cases run in a
# folder of their own, so that only the file itself stands in the way.
disk_case_user "read-only file"   1 "cannot write @/ro.png: Permission denied" \
  'user_folder; read_only ro.png' \
  'untouched ro.png && [ "$(stat -c %a ro.png)" = 444 ]' -- "${png[@]}" @/ro.png
disk_case_user "read-only, by a symlink" 1 "cannot write @/link.png: Permission denied" \
  'user_folder; read_only ro.png; ln -s ro.png link.png' \
  'untouched ro.png && [ -L link.png ]' -- "${png[@]}" @/link.png
if [ $root -eq 1 ]; then
  disk_case_user "root's file"    1 "cannot write @/root.png: Permission denied" \
    'user_folder; echo old >root.png; chmod 644 root.png' \
    'untouched root.png && [ "$(mode_owner root.png)" = "644 0:0" ]' -- "${png[@]}" @/root.png
  disk_case_user "root's file, writable" 0 "" \
    'user_folder; echo old >w.png; chmod 666 w.png' \
    'is_png w.png && [ "$(mode_owner w.png)" = "666 65534:65534" ]' -- "${png[@]}" @/w.png
  disk_case "read-only, as root"  0 "" \
    'read_only ro.png' \
    'is_png ro.png && [ "$(mode_owner ro.png)" = "444 65534:65534" ]' -- "${png[@]}" @/ro.png
  # Where a rename may not replace the file but a shell's > may write it (root's file in a sticky
  # folder, a writable file in a folder the user may not write), the file is written through:
  # it stays root's, with its mode; a file the user may not write is refused before the run.
  disk_case_user "root's file, sticky folder" 0 "" \
    'chmod 1777 .; echo old >x.png; chmod 666 x.png' \
    'is_png x.png && [ "$(mode_owner x.png)" = "666 0:0" ]' -- "${png[@]}" @/x.png
  disk_case_user "root's file, read-only folder" 0 "" \
    'mkdir ro; echo old >ro/w.png; chmod 666 ro/w.png; chmod 555 ro' \
    'is_png ro/w.png && [ "$(mode_owner ro/w.png)" = "666 0:0" ]' -- "${png[@]}" @/ro/w.png
  disk_case_user "root's read-only file, sticky folder" 1 \
    "cannot write @/x.png: Permission denied" \
    'chmod 1777 .; echo old >x.png; chmod 644 x.png' \
    'untouched x.png && [ ! -s "$out" ]' -- --frames 100000000 --hash --png 1 @/x.png
else
  skip_case "root's file" "only root can make a file of another owner"
fi

# Standard output itself on a full device: the hash lines cannot be written.
name="hash to a full device"
make_full "$work/stdout-full"
status=0
"$program" --frames 2 --hash >"$work/stdout-full" 2>"$err" || status=$?
judge "$name" 1 "" "cannot write standard output: No space left on device"

# Standard output closed under a long run (`| head -n 1`): it ends as an interrupt does, with
# 128 + SIGPIPE, and leaves neither the PNG it was to write nor its temporary file.
name="closed standard output"
dir="$work/closed"
mkdir "$dir"
timeout 60 "$program" --frames 100000000 --hash --png 99999999 "$dir/a.png" 2>"$err" |
  head -n 1 >"$work/closed.out"
status=${PIPESTATUS[0]}
why=$(mismatch 141 "" "standard output was closed; no file was written")
if [ -n "$why" ]; then
  fail "$name" "$why"
elif [ "$(cut -d' ' -f1 "$work/closed.out")" != 0 ]; then
  fail "$name" "the line read is not frame 0's: $(head -c 100 "$work/closed.out")"
elif [ -n "$(ls -A "$dir")" ]; then
  fail "$name" "left on disk: $(ls -A "$dir")"
else
  pass "$name"
fi

# Whether process PID is writing a file in DIR that holds bytes already: its temporary file has
# no name there, but the process's descriptor for it leads into DIR.
writes_into() {  # writes_into PID DIR
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    [ "${target#"$2"/}" != "$target" ] && [ "$(stat -L -c %s "$fd" 2>/dev/null)" -gt 0 ] && return 0
  done
  return 1
}

# Until process PID has written into a file below DIR, or has ended (bounded at 60 s): the run
# has started once its temporary output holds its first bytes.
await_writing() {  # await_writing PID DIR
  for _ in $(seq 1200); do
    writes_into "$1" "$2" && return 0
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
}

# A signal that ends a run (Ctrl+C, Ctrl+\, a hang-up, SIGTERM) during a long one: status 128 + N,
# the message, and neither the video nor its temporary file is left.
for signal in INT QUIT HUP TERM; do
  name="SIG$signal"
  dir="$work/signal-$signal"
  mkdir "$dir"
  "$program" --frames 100000000 --video "$dir/long.mkv" >"$out" 2>"$err" &
  pid=$!
  await_writing $pid "$dir"
  kill -s "$signal" $pid
  # It ends at the end of the pass: within a second, given 30.
  for _ in $(seq 600); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  ended=1
  if kill -0 $pid 2>/dev/null; then
    ended=0
    kill -KILL $pid
  fi
  status=0
  wait $pid || status=$?
  why=$(mismatch $((128 + $(kill -l "$signal"))) - "interrupted; no file was written")
  if [ $ended -eq 0 ]; then
    fail "$name" "still running 30 s after SIG$signal"
  elif [ -n "$why" ]; then
    fail "$name" "$why"
  elif [ -n "$(ls -A "$dir")" ]; then
    fail "$name" "left on disk: $(ls -A "$dir")"
  else
    pass "$name: status $status, nothing left"
  fi
done
# SIGKILL, which nothing can catch, during a long run: the temporary files of the video and the
# GIF had no name, so nothing is left; nor after SIGKILL as an unprivileged user.
for who in self user; do
  name="SIGKILL ($who)"
  dir="$work/kill-$who"
  mkdir "$dir"
  runner=("$program")
  if [ "$who" = user ]; then
    user_can_run || { skip_case "$name" "an unprivileged user cannot run $user_program here"; continue; }
    chown 65534:65534 "$dir" 2>/dev/null
    runner=("${as_user[@]}" "$user_program")
  fi
  "${runner[@]}" --frames 7201 --video "$dir/long_KILL.mkv" --anim "$dir/a.gif" >"$out" 2>"$err" &
  pid=$!
  await_writing $pid "$dir"
  started=0
  writes_into $pid "$dir" && started=1
  kill -KILL $pid
  wait $pid 2>/dev/null
  if [ $started -eq 0 ]; then
    fail "$name" "the run wrote nothing within 60 s: $(head -c 300 "$err")"
  elif [ -n "$(ls -A "$dir")" ]; then
    fail "$name" "left on disk: $(ls -A "$dir")"
  else
    pass "$name: nothing left"
  fi
done
# The GIF is written as the frames come: the largest resident size of a run of 7,201 frames
# (100 s) is that of 361 within 8 MB, where holding the frames took 225 MB more.
peak_kb() {  # peak_kb ARGS...: the program's largest resident size in KiB
  # (Under AddressSanitizer, without the quarantine that keeps freed memory for a while.)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$program" "$@"
}
name="--anim in flat memory"
if ! command -v python3 >/dev/null; then
  skip_case "$name" "python3 is not installed (apt-get install python3)"
elif ! short=$(peak_kb --frames 361 --anim "$work/short.gif") ||
  ! long=$(peak_kb --frames 7201 --anim "$work/long.gif"); then
  fail "$name" "a run failed"
elif [ "$long" -gt $((short + 8192)) ]; then
  fail "$name" "7,201 frames took $long KiB, 361 took $short KiB"
else
  pass "$name: $short KiB for 361 frames, $long KiB for 7,201"
fi
finish
