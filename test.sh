#!/usr/bin/env bash
# Builds all test configurations and runs every test that can run here: the
# core natively and as 32-bit code under qemu-i386, the Windows builds under
# Wine: 64-bit directly, the 32-bit shipping build under 32-bit Wine emulated by
# qemu-i386 (tests/session/wine32/setup.sh builds that Wine under build/wine32 once).
# Both Windows builds are checked statically. The release is built twice in
# scratch folders, compared, and its programs checked.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
source tests/session/prefix.sh

# Whatever ends the run (its end, a failure, a stop at any point, the build
# included), nothing of it stays: the step that runs is stopped with all it
# started, then every process of the run's Wine prefixes that is left (a
# stopped session's system processes and server live in sessions of their
# own), with the displays of its sessions. Each step runs in the background and
# is waited for, so that a stop acts at once, not when the step has ended.
step_pid=""
finish() {
  if [ -n "$step_pid" ]; then
    bmi_end_tree "$step_pid"
    wait "$step_pid" 2>/dev/null || true
  fi
  local left prefixes
  mapfile -t prefixes < <(bmi_test_prefixes "$PWD")
  left=$(bmi_processes_of_prefixes "${prefixes[@]}")
  if [ -n "$left" ]; then
    kill -9 $(cut -d' ' -f1 <<<"$left") 2>/dev/null || true
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 129' HUP
trap 'exit 143' TERM
step() {
  "$@" &
  step_pid=$!
  local status=0
  wait "$step_pid" || status=$?
  step_pid=""
  return $status
}

step bmi_install_packages "${bmi_packages[@]}"

for preset in native sanitize native32 win64 win32; do
  step cmake --preset "$preset" >/dev/null
  step cmake --build --preset "$preset"
done

step tests/session/wine32/setup.sh >/dev/null

# One CTest run over the build trees' tests and the checks across them (the
# static checks of both Windows builds, the release, the layout of the code,
# a short fuzzing run, the emulated 32-bit programs), for one summary at the
# end: the preset "all" (cmake/AllTests.cmake).
step cmake --preset all >/dev/null

# A test program that drives windows under Wine runs a second time only after
# a first run that failed with a sign that Wine failed
# (tests/session/wine-environment-signs.txt, tests/session/run-once-more.sh); every such
# repeat is printed in that test's output and listed in
# build/all/once-more.log, and counted in the summary, which ends with
# CTest's own summary line.
# The first run's whole output of each repeat is kept in build/all/first-runs/.
# A test that skipped is counted apart from those that passed; the tests
# skipped inside a passing run of several tests are listed in
# build/all/skipped.log.
export BMI_ONCE_MORE_LOG=$PWD/build/all/once-more.log
export BMI_SKIPPED_LOG=$PWD/build/all/skipped.log
rm -rf "$BMI_ONCE_MORE_LOG" "$BMI_SKIPPED_LOG" build/all/first-runs
status=0
run_tests() { BMI_WINE32=1 tests/session/wine-session.sh ctest --preset all "$@" | tee build/all/ctest.log; }
step run_tests "$@" || status=$?
repeated=0
if [ -s "$BMI_ONCE_MORE_LOG" ]; then
  repeated=$(grep -c "^[0-9]" "$BMI_ONCE_MORE_LOG" || true)
  echo
  echo "Run a second time after a sign of the environment (build/all/once-more.log):"
  cat "$BMI_ONCE_MORE_LOG"
fi
inside=0
if [ -s "$BMI_SKIPPED_LOG" ]; then
  inside=$(grep -c . "$BMI_SKIPPED_LOG")
  echo
  echo "Skipped inside passing runs of several tests (build/all/skipped.log):"
  cat "$BMI_SKIPPED_LOG"
fi
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' build/all/ctest.log | tail -n 1 || true)
if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
  failed=${BASH_REMATCH[1]}
  total=${BASH_REMATCH[2]}
  # CTest counts a skipped test among the passed ones and lists it under
  # "The following tests did not run:".
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' build/all/ctest.log || true)
  # Why each skipped test skipped: the lines its check printed as SKIP.
  if [ "$skipped" -gt 0 ]; then
    echo
    echo "Skipped:"
    awk '
      /^[0-9]+\/[0-9]+ Testing: / { name = $3 }
      /^SKIP / && name != "" { print "  " name ": " substr($0, 6) }
    ' build/all/Testing/Temporary/LastTest.log
  fi
  echo "test.sh: $((total - failed - skipped)) passed, $skipped skipped, $failed failed," \
    "$repeated run a second time after a sign of the environment;" \
    "$inside tests skipped inside passing runs"
  echo "$summary"
else
  echo "test.sh: CTest gave no summary; $repeated run a second time after a sign of the environment;" \
    "$inside tests skipped inside passing runs"
  [ $status -ne 0 ] || status=1
fi
exit $status
