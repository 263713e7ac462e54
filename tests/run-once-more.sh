#!/usr/bin/env bash
# Runs a test program under Wine, once. With --on-sign-of-environment (for
# programs that drive windows), a failed run is run once more only when its
# output shows a sign that Wine on this machine failed rather than the
# program: a line matching an entry of tests/wine-environment-signs.txt, where
# each sign stands with the evidence that it was seen. Any other failure, and
# a failure of a program that drives no windows, fails the test at once.
#
#   tests/run-once-more.sh [--on-sign-of-environment] COMMAND [ARG...]
#
# The repeat is printed in the test's output, with the sign and the end of the
# first run's output, and added to $BMI_ONCE_MORE_LOG when that is set
# (test.sh counts the lines there). Wine's error messages (err:) are in the
# output of every run.
signs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-environment-signs.txt"
may_repeat=""
if [ "${1:-}" = --on-sign-of-environment ]; then
  may_repeat=1
  shift
fi
debug=${WINEDEBUG:--all}
[ "$debug" = -all ] && debug=-all,err+all
export WINEDEBUG=$debug

# The output goes through a file, which nothing left running by the program
# can hold open the way it can hold CTest's pipe.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
run() {
  "$@" >"$output" 2>&1 </dev/null
  local status=$?
  cat "$output"
  return $status
}

start=$(date +%s%N)
run "$@"
status=$?
[ $status -eq 0 ] && exit 0
[ -n "$may_repeat" ] || exit $status

elapsed=$((($(date +%s%N) - start) / 1000000))
sign=$(grep -E -v '^(#|$)' "$signs" | grep -E -m1 -f - "$output")
if [ -z "$sign" ]; then
  exit $status
fi
what=$(printf 'run 1 failed with exit code %d after %d.%03d s, with a sign of the environment: "%s"' \
  $status $((elapsed / 1000)) $((elapsed % 1000)) "$sign")
echo "run-once-more: $what; running it once more"
if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
  {
    echo "$(date -u +%FT%TZ) $what: $*"
    tail -n 15 "$output" | sed 's/^/    | /'
  } >>"$BMI_ONCE_MORE_LOG"
fi
run "$@"
