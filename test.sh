#!/usr/bin/env bash
# Builds all test configurations and runs every test that can run here: the
# core natively and as 32-bit code under qemu-i386, the Windows builds under
# Wine: 64-bit directly, the 32-bit shipping build under 32-bit Wine emulated by
# qemu-i386 (tests/wine32/setup.sh builds that Wine under build/wine32 once).
# Both Windows builds are checked statically. The release is built twice in
# scratch folders, compared, and its programs checked.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

for preset in native sanitize native32 win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

tests/wine32/setup.sh >/dev/null

# One CTest run over the build trees' tests and the checks across them (the
# static checks of both Windows builds, the release, the layout of the code,
# a short fuzzing run, the emulated 32-bit programs), for one summary at the
# end: the preset "all" (cmake/AllTests.cmake).
cmake --preset all >/dev/null

# The test programs under Wine run once more when they fail
# (tests/run-once-more.sh, set by the build); the core's native tests run once.
# build/all/once-more.log lists every test that needed its second run; when
# there is one, the list follows CTest's output, then CTest's summary again.
export BMI_ONCE_MORE_LOG=$PWD/build/all/once-more.log
rm -f "$BMI_ONCE_MORE_LOG"
status=0
BMI_WINE32=1 tests/wine-session.sh ctest --preset all "$@" \
  | tee build/all/ctest.log || status=$?
if [ -s "$BMI_ONCE_MORE_LOG" ]; then
  echo
  echo "Needed a second run (build/all/once-more.log):"
  cat "$BMI_ONCE_MORE_LOG"
  echo
  sed -n '/^[0-9]*% tests passed/,$p' build/all/ctest.log
fi
exit $status
