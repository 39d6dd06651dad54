#!/usr/bin/env bash
# What the command-line tests share, sourced by each of them: a scratch folder removed at exit,
# one program run per case with its exit status, standard output and standard error kept, the
# checks on them, an unprivileged user for the cases that root would pass anyway, and the count.
#   . tests/cli/harness.sh [PROGRAM]
# Then, per case:
#   check NAME STATUS OUT ERR ARGS...        runs PROGRAM ARGS... in $work
#   check_user NAME STATUS OUT ERR ARGS...   the same as an unprivileged user (as root: nobody,
#                                            running a copy of PROGRAM that it can reach)
#   OUT and ERR say what standard output and standard error must hold: "" anything, "-"
#   nothing, "/REGEX/" a line that matches the extended regular expression, otherwise the
#   text itself. `with_env VAR=VALUE check ...` runs a case with VAR set.
# run [ARGS...] runs PROGRAM alone ($status, $out, $err; run_as as the unprivileged user) for
# cases that check more themselves, with pass NAME and fail NAME WHY to count them, and judge
# NAME STATUS OUT ERR for the verdict on the last run (mismatch STATUS OUT ERR: what is wrong
# with it, to combine with checks of its own); finish prints the count and is the exit
# status.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/skip.sh
. "$here/../../scripts/skip.sh"

# The line the demo prints when it ends.
banner=$(<"$here/../data/banner.txt")

program=${1:+$(realpath "$1")}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
out=$work/out
err=$work/err
status=0
passed=0
failures=0

# Root writes where nobody else may: the cases about permissions run as an unprivileged user,
# on a copy of the program that this user can reach wherever the build folder lies.
as_user=()
user_program=$program
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if [ -n "$program" ]; then
    user_program=$work/$(basename "$program")
    cp "$program" "$user_program"
  fi
fi
# Whether the unprivileged user can run the program here; under CI a case may not skip.
user_can_run() {
  [ ${#as_user[@]} -eq 0 ] || "${as_user[@]}" "$user_program" --help >/dev/null 2>&1
}

pass() {
  passed=$((passed + 1))
  echo "ok   $1"
}
fail() {
  failures=$((failures + 1))
  echo "FAIL $1: $2"
}
skip_case() {
  if in_ci; then
    fail "$1" "$2, and under CI a case may not skip"
  else
    echo "skip $1: $2"
  fi
}

extra_env=()
with_env() {
  extra_env=("$1")
  shift
  "$@"
  extra_env=()
}

# run [ARGS...]: the program as this user (run_as: the unprivileged user) in the folder $run_in,
# bounded in time, with $base_env (arguments of env(1) that every case of a file needs) and the
# case's own variable.
run_in=$work
base_env=()
case_timeout=600
run_with() {
  status=0
  (cd "$run_in" && exec env "${base_env[@]}" "${extra_env[@]}" timeout "$case_timeout" "$@") \
    >"$out" 2>"$err" || status=$?
}
run() { run_with "$program" "$@"; }
run_as() { run_with "${as_user[@]}" "$user_program" "$@"; }

# holds FILE WHAT: whether FILE holds WHAT, as OUT and ERR above say.
holds() {
  local file=$1 what=$2
  case "$what" in
    "") return 0 ;;
    -) [ ! -s "$file" ] ;;
    /*/) grep -q -a -E -e "${what:1:${#what}-2}" "$file" ;;
    *) grep -q -a -F -e "$what" "$file" ;;
  esac
}

# What is wrong with the last run against STATUS, OUT and ERR as above; nothing when all holds.
mismatch() {
  local want=$1 want_out=$2 want_err=$3 why=
  [ "$status" -eq "$want" ] || why="status $status, want $want"
  holds "$out" "$want_out" || why="${why:+$why; }standard output does not hold '$want_out'"
  holds "$err" "$want_err" || why="${why:+$why; }standard error does not hold '$want_err'"
  [ -z "$why" ] ||
    echo "$why; stdout: $(head -c 200 "$out" | tr -c -d '[:print:]\n'); stderr: $(head -c 300 "$err")"
}

# The verdict on the last run: NAME STATUS OUT ERR.
judge() {
  local name=$1 why
  shift
  why=$(mismatch "$@")
  if [ -z "$why" ]; then
    pass "$name"
  else
    fail "$name" "$why"
  fi
}

check() {
  local name=$1 want=$2 want_out=$3 want_err=$4
  shift 4
  run "$@"
  judge "$name" "$want" "$want_out" "$want_err"
}
check_user() {
  local name=$1 want=$2 want_out=$3 want_err=$4
  shift 4
  if ! user_can_run; then
    skip_case "$name" "an unprivileged user cannot run $user_program here"
    return
  fi
  run_as "$@"
  judge "$name" "$want" "$want_out" "$want_err"
}

# A command that does not exist (a misspelt check) fails the test at its end: bash would only
# say so and go on. Its handler runs in a subshell, so it leaves a note.
command_not_found_handle() {
  echo "$(basename "$0"): $1: no such command" >&2
  echo "$1" >>"$work/missing"
  return 127
}

finish() {
  if [ -s "$work/missing" ]; then
    echo "FAIL: the test ran commands that do not exist: $(sort -u "$work/missing" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}
