#!/usr/bin/env bash
# Planted faults, to test the tests: applies each fault of a list (scripts/faults.txt unless told)
# to a clean copy of the tree, rebuilds it and runs the suite (the Release build's ctest); a
# fault that the suite lets pass is a hole in the tests. Several copies run at once, because the
# suite mostly waits (Xvfb, DOSBox, Chromium). Not part of CI: a full run takes a while.
# A generated run's list stays in MUTATE_DIR as generated.txt: kept elsewhere and given again
# with --faults (MUTATE_TABLE=1 for its table per folder), it runs the very same mutants after
# the sources changed, where --generated would sample the changed files afresh.
#
#   scripts/mutate.sh [--faults FILE] [--copies N] [--list] [PATTERN...]
#   scripts/mutate.sh --generated [--per-file N | --per-folder N] [--seed S] [--match PATTERN]...
#                     [--part P] [--copies N] [--list] [PATH...]
#
# PATTERNs (extended regular expressions) pick the faults whose title or file matches one of them;
# none: every fault. --list prints the faults and stops.
#
# --generated: mutants that nobody chose, instead of a list. scripts/mutants.py picks N (default
# 3) of each C++ file under the PATHs (folders or files; none: its default list), seeded by S
# (default 1) so that the same sources give the same sample, and they run as the list's faults
# do (--per-folder N: N of each folder, dealt over its files); then tests/mutants/stryker.sh has Stryker mutate N lines of each JavaScript file under the
# PATHs (none: its default list) and runs the web page's test for each mutant. Each part ends
# with a table of its mutants per folder (run, caught, equivalent, survived, not built) and the
# minutes their runs took. Equivalent mutants are judged in scripts/equivalent_mutants.txt.
# --match keeps only the C++ mutants whose title or file matches one of the PATTERNs (to run a
# sample's survivors again, say). --part cxx or web runs only that part.
# MUTATE_DIR: where the copies and their builds live (default build-mutate/; kept between runs,
# so that a later run only rebuilds what changed). MUTATE_BUILD_JOBS and MUTATE_TEST_JOBS: the
# -j of each copy's build and ctest (default 2 and 4). MUTATE_FIRST_FAILURE=1: a mutant's suite
# stops at its first failing test (ctest --stop-on-failure), which names only that one but spends
# the suite's whole time only on mutants that survive. MUTATE_TIMEOUT: seconds a test may take
# when it sets no limit of its own (default 120). MUTATE_CAUGHT_FROM: the results folder of an
# earlier run of the same list (MUTATE_DIR/results, kept elsewhere): a fault it caught counts as
# caught without being run again, which holds while tests are only added, not changed.
#
# The copy holds the files git tracks and the untracked ones it does not ignore, as they are in
# this working tree, so uncommitted changes are tested too. Before any fault, each copy must pass
# the suite as it is; then each fault is put in, its copy rebuilt and tested, and the file put
# back. A fault ends as one of:
#   caught       the suite failed (the failing tests are named)
#   SURVIVED     the suite passed: a hole, or an equivalent fault if the list says why
#   NOT FOUND    its snippet is not in the file (or stands there more than once): fix the list
#   NO BUILD     the tree does not build with it: not a realistic fault, fix the list
# Exit status 0 when every fault was caught or is marked equivalent, 1 otherwise.
#
# The list: a fault is a line "fault: TITLE", a line "file: PATH", an optional line
# "equivalent: WHY" (a fault that no test can see, kept to show it was judged), then the lines
# of the snippet, each written with a leading "-", and the lines that replace it, each with a
# leading "+" (no "+" lines: the snippet is deleted). Whole lines, as a diff shows them. Lines
# starting with "#" and blank lines between faults are ignored.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
faults=$root/scripts/faults.txt
copies=4
list_only=0
generated=0
per_file=3
per_folder=0
seed=1
patterns=()
matches=()
part=both
while [ $# -gt 0 ]; do
  case $1 in
    --faults) faults=$(realpath "$2"); shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --list) list_only=1; shift ;;
    --generated) generated=1; shift ;;
    --per-file) per_file=$2; shift 2 ;;
    --per-folder) per_folder=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --match) matches+=("$2"); shift 2 ;;
    --part) part=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "mutate.sh: unknown option $1" >&2; exit 2 ;;
    *) patterns+=("$1"); shift ;;
  esac
done
[[ $copies =~ ^[1-9][0-9]*$ ]] || { echo "mutate.sh: --copies wants a number" >&2; exit 2; }
[[ $per_file =~ ^[1-9][0-9]*$ ]] || { echo "mutate.sh: --per-file wants a number" >&2; exit 2; }
[[ $per_folder =~ ^[0-9]+$ ]] || { echo "mutate.sh: --per-folder wants a number" >&2; exit 2; }
[[ $part =~ ^(both|cxx|web)$ ]] || { echo "mutate.sh: --part wants cxx, web or both" >&2; exit 2; }
work=${MUTATE_DIR:-$root/build-mutate}
build_jobs=${MUTATE_BUILD_JOBS:-2}
test_jobs=${MUTATE_TEST_JOBS:-4}
test_timeout=${MUTATE_TIMEOUT:-120}
first_failure=()
[ "${MUTATE_FIRST_FAILURE:-0}" != 1 ] || first_failure=(--stop-on-failure)

# The list's parser and the file operations (faults.py says what each does).
helper() { python3 "$root/scripts/faults.py" "$@"; }

# The browser code's generated mutants (Stryker), after the C++ ones.
web_mutants() {
  [ $generated -eq 1 ] && [ "$part" != cxx ] || return 0
  local options=(--per-file "$per_file" --seed "$seed" --concurrency "$copies")
  [ $list_only -eq 0 ] || options+=(--list)
  echo
  MUTATE_DIR=$work "$root/tests/mutants/stryker.sh" "${options[@]}" "${paths[@]}"
}

# One run at a time in a MUTATE_DIR: a second would rewrite the copies and the list under the
# first.
mkdir -p "$work"
if [ $list_only -eq 0 ]; then
  exec 8>"$work/run.lock"
  flock -n 8 || { echo "mutate.sh: another run uses ${work#"$root"/}" >&2; exit 1; }
fi
paths=()
if [ $generated -eq 1 ]; then
  paths=("${patterns[@]}")
  patterns=("${matches[@]}")
  faults=$work/generated.txt
  if [ $list_only -eq 1 ]; then
    faults=$(mktemp)
    trap 'rm -f "$faults"' EXIT
  fi
  python3 "$root/scripts/mutants.py" --per-file "$per_file" --per-folder "$per_folder" \
    --seed "$seed" "${paths[@]}" >"$faults"
  # Only the browser code: no C++ mutant.
  [ "$part" != web ] || : >"$faults"
fi
mapfile -t chosen < <(helper faults "$faults" "${patterns[@]}")
if [ $list_only -eq 1 ]; then
  [ ${#chosen[@]} -eq 0 ] ||
    printf '%s\n' "${chosen[@]}" | awk -F '\t' '{ printf "%3d  %s\n", $1, $3 }'
  web_mutants
  exit 0
fi
if [ ${#chosen[@]} -eq 0 ] && [ $generated -eq 1 ]; then
  web_mutants
  exit
fi
[ ${#chosen[@]} -gt 0 ] || { echo "mutate.sh: no fault matches" >&2; exit 2; }
command -v cmake >/dev/null || { echo "mutate.sh: cmake is not installed" >&2; exit 1; }

mkdir -p "$work"
results=$work/results
rm -rf "$results" "$work"/*.flaky
mkdir -p "$results"
queued=("${chosen[@]}")
if [ -n "${MUTATE_CAUGHT_FROM:-}" ]; then
  [ -d "$MUTATE_CAUGHT_FROM" ] || { echo "mutate.sh: no folder $MUTATE_CAUGHT_FROM" >&2; exit 2; }
  queued=()
  for entry in "${chosen[@]}"; do
    IFS=$'\t' read -r index file title <<<"$entry"
    # (From the environment: awk -v would read the backslashes of a title as escapes.)
    earlier=$(F=$file T=$title awk -F '\t' \
      '$1 == "caught" && $2 == ENVIRON["F"] && $3 == ENVIRON["T"] { print $4; exit }' \
      "$MUTATE_CAUGHT_FROM"/*)
    if [ -n "$earlier" ]; then
      printf 'caught\t%s\t%s\t%s\t0\n' "$file" "$title" "earlier run: $earlier" >"$results/$index"
    else
      queued+=("$entry")
    fi
  done
  echo "mutate: ${#queued[@]} faults to run, $((${#chosen[@]} - ${#queued[@]})) caught in the earlier run"
fi
[ ${#queued[@]} -eq 0 ] || printf '%s\n' "${queued[@]}" >"$work/queue"
[ ${#queued[@]} -gt 0 ] || : >"$work/queue"
echo 0 >"$work/queue.next"

# Brings copy K up to date with this working tree, configured and built.
prepare_copy() {
  local copy=$work/copy-$1
  mkdir -p "$copy"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) | helper sync "$root" "$copy"
  # The web test installs its npm packages once; each copy takes this tree's.
  if [ -d "$root/tests/web/node_modules" ] && [ ! -e "$copy/tests/web/node_modules" ]; then
    cp -a "$root/tests/web/node_modules" "$copy/tests/web/node_modules"
  fi
  cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=Release -DDEMO_BUILD_TESTS=ON \
    -DDEMO_BUILD_BENCH=OFF >"$work/copy-$1.configure.log" 2>&1 &&
    cmake --build "$copy/build" -j "$build_jobs" >"$work/copy-$1.build.log" 2>&1
}

# Runs the suite in copy K, its log to FILE. A test that fails is run once more, and only what
# fails twice counts: a test that fails now and then under the load of several suites is not a
# fault caught (it is named in FILE.flaky). Prints the failing tests on one line.
run_suite() {
  local copy=$work/copy-$1 log=$2 first again
  rm -f "$log.flaky"
  # Stopping at the first failure, the tests run in the order they are defined, the quick unit
  # tests first, rather than the longest first as the times of earlier runs would have them.
  [ ${#first_failure[@]} -eq 0 ] || rm -f "$copy/build/Testing/Temporary/CTestCostData.txt"
  if ctest --test-dir "$copy/build" -j "$test_jobs" --timeout "$test_timeout" --output-on-failure \
    "${first_failure[@]}" >"$log" 2>&1; then
    return 0
  fi
  first=$(failed_tests "$log")
  if ctest --test-dir "$copy/build" -j "$test_jobs" --timeout "$test_timeout" --rerun-failed \
    --output-on-failure \
    >"$log.again" 2>&1; then
    echo "$first" >"$log.flaky"
    # Stopped at a failure that did not come again: the rest of the suite has still to run.
    [ ${#first_failure[@]} -eq 0 ] && return 0
    if ctest --test-dir "$copy/build" -j "$test_jobs" --timeout "$test_timeout" \
      --output-on-failure >"$log.whole" 2>&1; then
      return 0
    fi
    first=$(failed_tests "$log.whole")
    if ctest --test-dir "$copy/build" -j "$test_jobs" --timeout "$test_timeout" --rerun-failed \
      --output-on-failure >"$log.again" 2>&1; then
      echo "$first" >>"$log.flaky"
      return 0
    fi
  fi
  again=$(failed_tests "$log.again")
  [ "$again" = "$first" ] || comm -23 <(tr ' ' '\n' <<<"$first" | sort) \
    <(tr ' ' '\n' <<<"$again" | sort) | paste -sd ' ' - >"$log.flaky"
  echo "$again"
  return 1
}

failed_tests() {
  sed -n '/tests FAILED:/,$p' "$1" | grep -oE ' - [^ ]+' | sed 's/^ - //' | paste -sd ' ' -
}

# The next fault of the queue, or nothing when it is empty.
next_fault() {
  local n
  {
    flock 9
    n=$(cat "$work/queue.next")
    echo $((n + 1)) >"$work/queue.next"
  } 9>>"$work/queue.lock"
  sed -n "$((n + 1))p" "$work/queue"
}

run_faults() {
  local k=$1 copy=$work/copy-$1 entry index file title status detail failed
  while entry=$(next_fault) && [ -n "$entry" ]; do
    IFS=$'\t' read -r index file title <<<"$entry"
    local started=$SECONDS
    local log=$work/fault-$index.log
    # Kept to be put back; a file that is not there is a fault NOT FOUND, below.
    rm -f "$work/copy-$k.original"
    if [ -e "$copy/$file" ]; then
      cp "$copy/$file" "$work/copy-$k.original" ||
        { echo "mutate: cannot keep $file of copy $k to put it back" >&2; exit 1; }
    fi
    status=0
    helper apply "$faults" "$index" "$copy" || status=$?
    detail=""
    if [ $status -eq 3 ] || [ $status -eq 4 ]; then
      result="NOT FOUND"
      [ $status -eq 3 ] || result="NOT FOUND (twice)"
    elif [ $status -ne 0 ]; then
      result="NOT FOUND (list error)"
    elif ! cmake --build "$copy/build" -j "$build_jobs" >"$log" 2>&1; then
      result="NO BUILD"
      detail="see $log"
    elif failed=$(run_suite "$k" "$log"); then
      result="SURVIVED"
      detail=$(helper show "$faults" "$index")
      [ -z "$detail" ] || result="SURVIVED (equivalent)"
    else
      result="caught"
      detail=$failed
    fi
    # Put the file back; its new time stamp makes the next build compile it again.
    [ ! -f "$work/copy-$k.original" ] || cp "$work/copy-$k.original" "$copy/$file"
    rm -f "$work/copy-$k.original"
    printf '%s\t%s\t%s\t%s\t%s\n' "$result" "$file" "$title" "$detail" $((SECONDS - started)) \
      >"$results/$index"
    printf '  %-22s %s: %s\n' "$result" "$file" "$title"
  done
}

echo "mutate: ${#chosen[@]} faults from ${faults#"$root"/}, $copies copies in ${work#"$root"/}"
echo "mutate: building the copies and running the suite in each as it is"
pids=()
for k in $(seq "$copies"); do
  (prepare_copy "$k" || { echo "copy $k does not build: see $work/copy-$k.build.log" >&2; exit 1; }
   failed=$(run_suite "$k" "$work/copy-$k.clean.log") ||
     { echo "copy $k fails the suite before any fault: $failed (see $work/copy-$k.clean.log)" >&2
       exit 1; }) &
  pids+=($!)
done
ready=1
for pid in "${pids[@]}"; do
  wait "$pid" || ready=0
done
[ $ready -eq 1 ] || { echo "mutate: the clean copies must pass first" >&2; exit 1; }

echo "mutate: planting the faults"
pids=()
for k in $(seq "$copies"); do
  run_faults "$k" &
  pids+=($!)
done
planted=1
for pid in "${pids[@]}"; do
  wait "$pid" || planted=0
done
# Every fault chosen has its result: a copy that stopped half way must not pass for a clean run.
shopt -s nullglob
result_files=("$results"/*)
flaky_files=("$work"/*.log.flaky)
shopt -u nullglob
if [ $planted -eq 0 ] || [ ${#result_files[@]} -ne ${#chosen[@]} ]; then
  echo "mutate: only ${#result_files[@]} of ${#chosen[@]} faults were run (a copy stopped)" >&2
  exit 1
fi

echo
echo "mutate: results (logs in ${work#"$root"/}/fault-INDEX.log)"
summary=$(cat "${result_files[@]}" | sort -t $'\t' -k2,2 -k3,3)
printf '%s\n' "$summary" | awk -F '\t' '{ printf "  %-22s %s: %s%s\n", $1, $2, $3, ($4 == "" ? "" : "\n      " $4) }'
flaky=""
if [ ${#flaky_files[@]} -gt 0 ]; then
  flaky=$(cat "${flaky_files[@]}" | tr ' ' '\n' | awk 'NF' | sort | uniq -c |
    awk '{ printf " %s (%d)", $2, $1 }')
fi
[ -z "$flaky" ] || echo "mutate: failed once and passed when run again (not counted):$flaky"
total=$(printf '%s\n' "$summary" | wc -l)
caught=$(printf '%s\n' "$summary" | grep -c $'^caught\t' || true)
equivalent=$(printf '%s\n' "$summary" | grep -c $'^SURVIVED (equivalent)\t' || true)
echo "mutate: $caught of $total caught, $equivalent judged equivalent," \
  "$((total - caught - equivalent)) not caught ($((SECONDS / 60)) min)"
if [ $generated -eq 1 ] || [ "${MUTATE_TABLE:-0}" = 1 ]; then
  echo "mutate: per folder (minutes: the copies' time on its mutants, built and tested)"
  printf '  %-24s %5s %7s %11s %9s %10s %5s\n' folder run caught equivalent survived "not built" min
  printf '%s\n' "$summary" | awk -F '\t' '
    { folder = $2; sub(/\/[^\/]*$/, "", folder); run[folder]++; seconds[folder] += $5
      if ($1 == "caught") caught[folder]++
      else if ($1 == "SURVIVED (equivalent)") equivalent[folder]++
      else if ($1 == "SURVIVED") survived[folder]++
      else other[folder]++ }
    END { for (f in run) printf "  %-24s %5d %7d %11d %9d %10d %5.1f\n", f, run[f], caught[f],
            equivalent[f], survived[f], other[f], seconds[f] / 60 }' | sort
fi
status=0
[ $((caught + equivalent)) -eq "$total" ] || status=1
web_mutants || status=1
exit $status
