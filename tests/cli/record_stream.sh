#!/usr/bin/env bash
# The window's recorder against the streams it may be sent: a whole one makes the video, one cut
# short (the window killed) or damaged keeps the frames that came whole and says how many, one
# without a frame leaves no file, and a bad command line is status 2.
#   record_stream.sh PATH_TO_RECORDER
. "$(dirname "$0")/harness.sh" "$1"

# A frame record: a tag, 256 DAC entries of three bytes and 320x200 indices (recording.hpp).
frame() { printf F; head -c $((256 * 3 + 320 * 200)) /dev/zero; }
frame >"$work/one-frame"
{ frame; frame; printf E; } >"$work/whole"
printf E >"$work/no-frames"
{ frame; printf X; } >"$work/bad-tag"
frame | head -c 1000 >"$work/half-frame"
: >"$work/empty"

# feed NAME STATUS OUT ERR STREAM ARGS...: runs the recorder in $work with STREAM on its
# standard input.
feed() {
  local name=$1 want=$2 want_out=$3 want_err=$4 stream=$5
  shift 5
  status=0
  (cd "$work" && exec timeout 60 "$program" "$@") <"$work/$stream" >"$out" 2>"$err" || status=$?
  judge "$name" "$want" "$want_out" "$want_err"
}
ended="the window's stream ended early"
# name | status | standard output | standard error | stream | arguments
feed "no path"          2 - "/^usage: vorrendalquiniseth-record PATH/" whole
feed "empty path"       2 - "/^usage: /" whole ""
feed "two paths"        2 - "/^usage: /" whole a.mkv b.mkv
feed "help"             0 "/^usage: vorrendalquiniseth-record PATH/" - empty --help
feed "version"          0 "/^vorrendalquiniseth-record [0-9]/" - empty a.mkv --version
feed "empty stream"     1 - "vorrendalquiniseth-record: $ended; no file was written" empty empty.mkv
feed "no frames"        1 - "/held no frame; no file was written/" no-frames none.mkv
feed "cut in the first frame" 1 - "/ended in a frame; no file was written/" half-frame half.mkv
feed "cut after a frame" 0 - "vorrendalquiniseth-record: $ended; cut.mkv holds the 1 frames that came" one-frame cut.mkv
feed "bad tag after a frame" 1 - "/is damaged; tag.mkv holds the 1 frames that came/" bad-tag tag.mkv
feed "whole stream"     0 - - whole whole.mkv
feed "a control in the path" 0 - "/; \\\$'a\\\\nb\\.mkv' holds the 1 frames/" one-frame $'a\nb.mkv'

for left in empty.mkv none.mkv half.mkv a.mkv; do
  [ -e "$work/$left" ] && fail "$left left" "a stream without a frame left a file" || pass "no $left"
done
for kept in whole.mkv cut.mkv tag.mkv; do
  [ "$(head -c 4 "$work/$kept" | od -An -tx1 | tr -d ' \n')" = 1a45dfa3 ] &&
    pass "$kept: a Matroska file" || fail "$kept: a Matroska file" "$kept is not one"
done
leftovers=$(find "$work" -name '.*.??????')
[ -z "$leftovers" ] && pass "no temporary file left" || fail "no temporary file left" "$leftovers"
finish
