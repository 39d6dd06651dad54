#!/usr/bin/env bash
# The suite where it lands badly (not part of CI): each part on fresh clones of the committed
# HEAD, in a scratch folder that goes with the run.
#   fresh      CI=true ./test.sh, the whole suite, as a new user runs it
#   two-cores  the same on two cores (taskset -c 0,1: test.sh then builds and tests with -j 2)
#   side       four clones' test suites (the Release build's ctest -j 4) side by side, each with
#              --repeat until-fail:3 (a test runs three times unless it fails first)
#   loaded     the test suite (ctest -j NPROC) with a busy loop on every core beside it
#              (stress-ng --cpu when it is installed, else a shell loop a core)
#   scripts/stress.sh [PART...]    (all four by default; the whole suite takes an hour or more)
# Prints each run's result, time and failed tests, and a table at the end. A run also fails when
# it leaves a process or a temporary file behind: each runs with TMPDIR in the scratch folder,
# which must be empty afterwards, and no process may still carry that TMPDIR. Exit 0 when every
# run passed and left nothing, 1 otherwise, 2 for bad arguments. STRESS_DIR: where the scratch
# folder goes (default: the system's temporary folder); logs stay only for a failed run, in
# STRESS_DIR/stress-logs. STRESS_TESTS: a ctest -R pattern for side and loaded (default all).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(fresh two-cores side loaded)
for part in "${parts[@]}"; do
  case $part in
    fresh | two-cores | side | loaded) ;;
    *) echo "usage: scripts/stress.sh [fresh|two-cores|side|loaded]..." >&2; exit 2 ;;
  esac
done
cores=$(nproc)
head=$(git -C "$root" rev-parse HEAD)
only=()
[ -z "${STRESS_TESTS:-}" ] || only=(-R "$STRESS_TESTS")
base=${STRESS_DIR:-${TMPDIR:-/tmp}}
scratch=$(mktemp -d "$base/stress-XXXXXX")
# Open to all as the system's are: some tests run a program as another user.
chmod 755 "$scratch"
keep=$base/stress-logs
groups=()  # the process groups of the runs going on
rows=()
failed=0

cleanup() {
  local group
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null; done
  left_processes >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The processes of run NAME (of any run without one) that are still there, one "PID COMMAND" a
# line; each is killed. A run's processes carry STRESS_RUN=SCRATCH:NAME in their environment.
left_processes() {  # left_processes [NAME]
  local mark="STRESS_RUN=$scratch:${1:-}" whole=(-x) environ pid
  [ -n "${1:-}" ] || whole=()
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if grep -q -a -z "${whole[@]}" -F -e "$mark" "$environ" 2>/dev/null; then
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c 1-120)"
      kill -KILL "$pid" 2>/dev/null
    fi
  done
}

# A fresh clone of HEAD in the scratch folder: copy NAME.
clone() {
  git clone -q --no-hardlinks "$root" "$scratch/$1" &&
    git -C "$scratch/$1" checkout -q "$head"
}

# A clone with the Release build and its tests, as test.sh configures it.
built_clone() {
  [ -d "$scratch/$1/build" ] && return
  clone "$1" &&
    cmake -S "$scratch/$1" -B "$scratch/$1/build" -DCMAKE_BUILD_TYPE=Release \
      -DDEMO_BUILD_TESTS=ON -DDEMO_BUILD_BENCH=ON >/dev/null &&
    cmake --build "$scratch/$1/build" -j "$cores" >/dev/null
}

# Starts COMMAND... in a process group of its own with TMPDIR in the scratch folder, output in
# logs/NAME; sets started_pid.
start_run() {  # start_run NAME COMMAND...
  local name=$1
  shift
  mkdir -p "$scratch/tmp-$name" "$scratch/logs"
  chmod 1777 "$scratch/tmp-$name"
  TMPDIR=$scratch/tmp-$name STRESS_RUN=$scratch:$name setsid "$@" >"$scratch/logs/$name" 2>&1 &
  started_pid=$!
  groups+=("$started_pid")
}

# Waits for the run NAME started as PID that began at START (seconds); prints and keeps its row.
finish_run() {  # finish_run NAME PID START [NOTE]
  local name=$1 pid=$2 start=$3 note=${4:-} status=0 result failures left
  wait "$pid" || status=$?
  local seconds=$((SECONDS - start))
  result=passed
  [ "$status" -eq 0 ] || result="failed ($status)"
  # The tests that failed, as ctest lists them at the end.
  failures=$(sed -n '/^The following tests FAILED:/,$p' "$scratch/logs/$name" |
    sed -n -E 's/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' | tr '\n' ' ')
  left=$(left_processes "$name" | sed "s/^/process /")
  left+=$(find "$scratch/tmp-$name" -mindepth 1 -maxdepth 1 -printf '\nfile %f' 2>/dev/null)
  left=$(sed '/^$/d' <<<"$left")
  if [ -n "$left" ]; then
    result="$result, left behind"
    status=1
  fi
  [ "$status" -eq 0 ] || {
    failed=1
    mkdir -p "$keep" && cp "$scratch/logs/$name" "$keep/$name.log"
  }
  local row
  row=$(printf '%-10s %-24s %6dm%02ds  %s' "$name" "$result" $((seconds / 60)) $((seconds % 60)) \
    "${note}${failures:+failed: $failures}")
  rows+=("$row")
  echo "$row"
  [ -z "$left" ] || sed 's/^/    left behind: /' <<<"$left"
  [ "$status" -eq 0 ] || echo "    log kept in $keep/$name.log"
}

# A busy loop on every core until stopped: prints the process group to stop.
busy() {
  if command -v stress-ng >/dev/null; then
    setsid stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
  else
    setsid bash -c "for _ in \$(seq $cores); do (while :; do :; done) & done; wait" >/dev/null 2>&1 &
  fi
  echo $!
}

# The parts, in a function: bash reads a script as it runs it, and this one runs for an hour,
# long enough for its file to change under it (a pull, a checkout).
main() {
  for part in "${parts[@]}"; do
    case $part in
      fresh | two-cores)
        clone "$part" || { echo "cannot clone $root" >&2; exit 1; }
        pin=()
        [ "$part" = two-cores ] && pin=(taskset -c 0,1)
        echo "== $part: CI=true ./test.sh${pin:+ under ${pin[*]}}"
        start=$SECONDS
        start_run "$part" env CI=true "${pin[@]}" "$scratch/$part/test.sh"
        finish_run "$part" "$started_pid" "$start"
        rm -rf "${scratch:?}/$part"
        ;;
      side)
        echo "== side: four copies' ctest -j 4 --repeat until-fail:3 ${only[*]} at once"
        for copy in 1 2 3 4; do
          built_clone "side$copy" || { echo "cannot build copy $copy" >&2; exit 1; }
        done
        start=$SECONDS
        pids=()
        for copy in 1 2 3 4; do
          start_run "side$copy" env CI=true ctest --test-dir "$scratch/side$copy/build" -j 4 \
            --repeat until-fail:3 --output-on-failure "${only[@]}"
          pids+=("$started_pid")
        done
        for copy in 1 2 3 4; do
          finish_run "side$copy" "${pids[copy - 1]}" "$start" "3 rounds; "
        done
        ;;
      loaded)
        built_clone side1 || { echo "cannot build a copy" >&2; exit 1; }
        echo "== loaded: ctest -j $cores beside a busy loop on each of $cores cores"
        load=$(busy)
        groups+=("$load")
        start=$SECONDS
        start_run loaded env CI=true ctest --test-dir "$scratch/side1/build" -j "$cores" \
          --output-on-failure "${only[@]}"
        finish_run loaded "$started_pid" "$start" "beside $cores busy loops; "
        kill -KILL -- "-$load" 2>/dev/null
        ;;
    esac
  done

  echo "== the stress run (${head:0:7}, $cores cores)"
  printf '%-10s %-24s %9s  %s\n' run result time notes
  printf '%s\n' "${rows[@]}"
  exit "$failed"
}
main; exit
