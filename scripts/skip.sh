#!/usr/bin/env bash
# The one decision on a test that cannot run because something it needs is missing: on a
# developer's machine it is skipped (exit status 77, which ctest reports as skipped); under CI
# (the environment variable CI set, as CI services do) it fails, so that CI never passes by
# skipping.
#   . scripts/skip.sh; skip_test WHY...   exits the sourcing script with 77, or 1 under CI
#   . scripts/skip.sh; in_ci              true under CI, for a script that skips only a part
#   . scripts/skip.sh; skip_without_com COM
#                                         skips unless the DEMO.COM at COM was built (COM is
#                                         "none" where this build cannot make it)
#   scripts/skip.sh WHY...                the same as a command, e.g. as a ctest entry

in_ci() {
  case "${CI:-}" in
    "" | 0 | false) return 1 ;;
    *) return 0 ;;
  esac
}

skip_test() {
  if in_ci; then
    echo "FAILED (CI=$CI: a test that cannot run fails instead of skipping): $*" >&2
    exit 1
  fi
  echo "skipped: $*"
  exit 77
}

skip_without_com() {
  [ "$1" != none ] || skip_test "DEMO.COM is not part of this build (the configure step says why)"
  [ -f "$1" ] || skip_test "$1 was not built"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  skip_test "$@"
fi
