#!/usr/bin/env bash
# A stand-in for a GoogleTest program, for tests/session/run-once-more/check.sh: it
# prints what a GoogleTest program prints and writes its report where
# GTEST_OUTPUT says, for the tests that FAKE_TESTS lists, each "NAME=BEHAVIOUR":
#   pass             passes
#   fail             fails with a message that is no sign of the environment
#   fail-once        the same on its first run only (a fault that does not
#                    show every time), passes afterwards
#   sign-once        fails with a sign on its first run, passes afterwards
#   sign-and-fail    fails with a sign and with a message, every run
#   skip             skips itself
#   die-with-sign    prints a sign and ends the program without a report, on
#                    its first run; passes afterwards
#   die-before       ends the program with a sign before GoogleTest starts
#   none             (alone) the program has no test: the report lists none
# Each run's arguments are added to $FAKE_STATE/calls; the first run of a
# test leaves $FAKE_STATE/ran.NAME.
set -u
# Its own lines end as a Windows program's do, with CR LF; Wine's (the sign)
# with LF.
say() { printf '%s\r\n' "$*"; }
state=${FAKE_STATE:?}
echo "$*" >>"$state/calls"
filter="*"
for arg in "$@"; do
  case $arg in
    --gtest_filter=*) filter=${arg#--gtest_filter=} ;;
    --gtest_list_tests) list=1 ;;
  esac
done
sign="wineserver crashed, please enable coredumps (ulimit -c unlimited) and restart."

selected=()
for entry in $FAKE_TESTS; do
  name=${entry%%=*}
  [ "$name" = none ] && continue
  if [ "$filter" = "*" ] || [[ ":$filter:" == *":$name:"* ]]; then selected+=("$entry"); fi
done
if [ -n "${list:-}" ]; then
  for entry in "${selected[@]}"; do
    name=${entry%%=*}
    printf '%s.\r\n  %s\r\n' "${name%%.*}" "${name#*.}"
  done
  exit 0
fi

report=${GTEST_OUTPUT:-}
report=${report#xml:}
cases=""
failures=0
failed_names=()
for entry in "${selected[@]}"; do
  [[ $entry == *=die-before ]] && { echo "$sign" >&2; exit 3; }
done
say "[==========] Running ${#selected[@]} tests from 1 test suite."
for entry in "${selected[@]}"; do
  name=${entry%%=*}
  behaviour=${entry#*=}
  first=""
  [ -e "$state/ran.$name" ] || first=1
  touch "$state/ran.$name"
  say "[ RUN      ] $name"
  result=completed
  failure=""
  case $behaviour in
    fail) failure="Expected: 1, actual: 2" ;;
    fail-once) [ -z "$first" ] || failure="Expected: 1, actual: 2" ;;
    sign-once) [ -z "$first" ] || { echo "$sign" >&2; failure="the program ended unexpectedly"; } ;;
    sign-and-fail) echo "$sign" >&2; failure="Expected: 1, actual: 2" ;;
    skip) result=skipped ;;
    die-with-sign) [ -z "$first" ] || { echo "$sign" >&2; exit 3; } ;;
  esac
  attributes="name=\"${name#*.}\" status=\"run\" result=\"$result\" time=\"0\" classname=\"${name%%.*}\""
  if [ -n "$failure" ]; then
    say "fake.cpp:1: Failure"
    say "$failure"
    say "[  FAILED  ] $name (0 ms)"
    cases+="    <testcase $attributes>"$'\n'"      <failure message=\"$failure\" type=\"\"/>"$'\n'"    </testcase>"$'\n'
    failures=$((failures + 1))
    failed_names+=("$name")
  elif [ $result = skipped ]; then
    say "[  SKIPPED ] $name (0 ms)"
    cases+="    <testcase $attributes>"$'\n'"      <skipped message=\"\"/>"$'\n'"    </testcase>"$'\n'
  else
    say "[       OK ] $name (0 ms)"
    cases+="    <testcase $attributes/>"$'\n'
  fi
done
if [ $failures -gt 0 ]; then
  say "[  FAILED  ] $failures tests, listed below:"
  printf '[  FAILED  ] %s\r\n' "${failed_names[@]}"
fi
if [ -n "$report" ]; then
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuites tests=\"${#selected[@]}\" failures=\"$failures\">"
    echo "  <testsuite name=\"Fake\">"
    printf '%s' "$cases"
    echo "  </testsuite>"
    echo "</testsuites>"
  } >"$report"
fi
[ $failures -eq 0 ]
