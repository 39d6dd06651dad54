#!/usr/bin/env bash
# Size and encoding speed of demo-capture --video for each format, beside the same run without a
# video (the floor): whole-process wall and CPU time, median of REPEAT runs (default 5).
#   bench/capture_video.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
build=${1:-build}
frames=${2:-361}
repeat=${REPEAT:-5}
tool=$(realpath "$build/tools/demo-capture")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-28s %10s %9s %9s %9s\n' "format ($frames frames)" "bytes" "wall s" "cpu s" "frames/s"
while IFS='|' read -r name args; do
  walls=() cpus=()
  for _ in $(seq "$repeat"); do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$tool" --frames "$frames" $args >/dev/null
    read -r wall user sys <"$work/time"
    walls+=("$wall")
    cpus+=("$(echo "$user + $sys" | bc)")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  cpu=$(printf '%s\n' "${cpus[@]}" | median)
  size=$(stat -c %s "$work"/v.* 2>/dev/null || echo -)
  rm -f "$work"/v.*
  printf '%-28s %10s %9s %9s %9.0f\n' "$name" "$size" "$wall" "$cpu" "$(echo "$frames / $wall" | bc -l)"
done <<LIST
no video (the floor)|--png 0 /dev/null
FFV1 .mkv|--video $work/v.mkv
FFV1 .mkv --scale 3|--video $work/v.mkv --scale 3
H.264 lossless .mp4|--video $work/v.mp4
H.264 --crf 18 .mp4|--video $work/v.mp4 --crf 18
H.264 --crf 18 --scale 3|--video $work/v.mp4 --crf 18 --scale 3
H.264 --crf 23 .mp4|--video $work/v.mp4 --crf 23
LIST
