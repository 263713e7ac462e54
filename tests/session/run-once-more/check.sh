#!/usr/bin/env bash
# tests/session/run-once-more.sh decides a second run from the first run's report and
# output, test by test: checked with a stand-in for a GoogleTest program
# (fake_test_program.sh) whose tests pass, fail, fail with a sign of the
# environment, skip or end the program.
#   tests/session/run-once-more/check.sh
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runner=$here/../run-once-more.sh
fake=$here/fake_test_program.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# CASE EXPECTED-STATUS EXPECTED-CALLS TESTS...: runs the fake through the
# runner with those tests; the runner's status and the fake's runs (their
# --gtest_filter, "all" for none, one a line, joined by "|") must be as given.
check() {
  local case=$1 expected_status=$2 expected_calls=$3
  shift 3
  local state=$work/$case
  mkdir -p "$state"
  (
    cd "$state" || exit 1
    export FAKE_STATE=$state FAKE_TESTS="$*" BMI_ONCE_MORE_LOG=$state/once-more.log BMI_SKIPPED_LOG=$state/skipped.log
    "$runner" --on-sign-of-environment "$fake" >"$state/output" 2>&1
  )
  local status=$?
  local calls
  calls=$(sed -E 's/.*--gtest_filter=([^ ]*).*/\1/; s/^$/all/' "$state/calls" | paste -sd'|')
  if [ "$status" -ne "$expected_status" ] || [ "$calls" != "$expected_calls" ]; then
    echo "FAIL $case: status $status (expected $expected_status), runs \"$calls\" (expected \"$expected_calls\")"
    sed 's/^/    | /' "$state/output"
    failures=$((failures + 1))
  else
    echo "ok   $case: status $status, runs \"$calls\""
  fi
}

# A real failure and a sign in one run: no second run, also when the real
# failure would not show again.
check real-failure-and-sign 1 all A.ok=pass B.real=fail-once C.env=sign-once
check failure-without-sign 1 all A.ok=pass B.real=fail-once
# A test whose failure came with a sign runs again, and fails again when its
# failure is the program's.
check sign-and-failure-in-one-test 1 "all|B.both" A.ok=pass B.both=sign-and-fail
# Only failures with a sign: those tests, once more.
check only-signs 0 "all|C.env:D.env" A.ok=pass C.env=sign-once D.env=sign-once E.ok=pass
# The program died in a test with a sign: that test and those not reached.
check died-with-sign 0 "all|--gtest_list_tests|B.died:C.later" A.ok=pass B.died=die-with-sign C.later=pass
# The program died before any test: nothing tells what failed.
check died-before-start 3 all A.ok=die-before
# A report with no test: the run fails.
check no-test 1 all none=pass
# Skips: all skipped is a skipped test (77); some skipped are named.
check all-skipped 77 all A.skipped=skip
check some-skipped 0 all A.ok=pass B.skipped=skip

# What a repeat leaves: the first run's whole output, named in the output and
# in the log, and one line with a date per repeat.
out=$work/only-signs/output
kept=$(sed -n "s/.*the first run's output is in //p" "$out")
if [ -z "$kept" ] || ! grep -q '^\[ RUN      \] C.env' "$kept" || ! grep -q '^wineserver crashed' "$kept" ||
  [ "$(grep -c '^[0-9]' "$work/only-signs/once-more.log")" -ne 1 ] ||
  ! grep -qF "first run's output: $kept" "$work/only-signs/once-more.log"; then
  echo "FAIL the repeat's record: kept \"$kept\""; cat "$out" "$work/only-signs/once-more.log"; failures=$((failures + 1))
else
  echo "ok   the first run's output kept in full in $(basename "$kept"), named in the log"
fi
if [ "$(grep -c . "$work/some-skipped/skipped.log" 2>/dev/null)" != 1 ] ||
  ! grep -q ' fake_test_program.sh B.skipped$' "$work/some-skipped/skipped.log"; then
  echo "FAIL the skipped test is not in the log"; failures=$((failures + 1))
else
  echo "ok   the skipped test of a passing run is in the log"
fi

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "run-once-more: every case as expected"
