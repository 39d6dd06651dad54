#!/usr/bin/env bash
# The window's recorder against the streams it may be sent: a whole one makes the video, one cut
# short (the window killed) or damaged leaves no file, and a bad command line is status 2.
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
ended="the window's stream ended early; no file was written"
damaged="the window's stream is damaged; no file was written"
# name | status | standard output | standard error | stream | arguments
feed "no path"          2 - "/^usage: vorrendalquiniseth-record PATH/" whole
feed "empty path"       2 - "/^usage: /" whole ""
feed "two paths"        2 - "/^usage: /" whole a.mkv b.mkv
feed "empty stream"     1 - "vorrendalquiniseth-record: $ended" empty empty.mkv
feed "cut after a frame" 1 - "$ended" one-frame cut.mkv
feed "cut in a frame"   1 - "$damaged" half-frame half.mkv
feed "bad tag"          1 - "$damaged" bad-tag tag.mkv
feed "whole stream"     0 - - whole whole.mkv

for left in empty.mkv cut.mkv half.mkv tag.mkv; do
  [ -e "$work/$left" ] && fail "$left left" "a stream that did not end well left a file" || pass "no $left"
done
[ "$(head -c 4 "$work/whole.mkv" | od -An -tx1 | tr -d ' \n')" = 1a45dfa3 ] &&
  pass "whole stream: a Matroska file" || fail "whole stream: a Matroska file" "whole.mkv is not one"
leftovers=$(find "$work" -name '.*.??????')
[ -z "$leftovers" ] && pass "no temporary file left" || fail "no temporary file left" "$leftovers"
finish
