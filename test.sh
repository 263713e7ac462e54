#!/usr/bin/env bash
# Builds all test configurations and runs every test that can run here: the
# core natively and as 32-bit code under qemu-i386, everything else as 64-bit
# Windows code under Wine. The 32-bit Windows build is compiled and checked
# statically, and its program's version information is read under Wine. The
# release is built twice in scratch folders, compared, and its programs checked.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

for preset in native sanitize native32 win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

# One CTest run over the test trees, the static checks of both Windows builds,
# the release and a short fuzzing run, for one summary at the end.
mkdir -p build/all
check=$PWD/tests/check-shipping-build.sh
version_info="/usr/lib/wine/wine64 \"$PWD/build/win64/tests/version_info_tests.exe\""
release=$PWD/build/all/release
{
  echo "# Made by test.sh: every build whose tests run here."
  for preset in native sanitize native32 win64; do echo "subdirs(\"$PWD/build/$preset\")"; done
  echo "add_test(Windows-i686/shipping-build \"$check\" win32 \"$PWD/build/win32\")"
  echo "add_test(Windows-x86_64/shipping-build \"$check\" win64 \"$PWD/build/win64\")"
  echo "add_test(Windows-i686/version-info $version_info \"$PWD/build/win32/app/bmi-kalkulacka.exe\")"
  # The release: two builds (each on both cores), then its programs.
  echo "add_test(release/reproducible \"$PWD/tests/check-reproducible.sh\" \"$release\")"
  echo "set_tests_properties(release/reproducible PROPERTIES FIXTURES_SETUP release PROCESSORS 2 TIMEOUT 3600)"
  echo "add_test(release/shipping-build-win32 \"$check\" --release win32 \"$release/win32/bmi-kalkulacka.exe\")"
  echo "add_test(release/shipping-build-win64 \"$check\" --release win64 \"$release/win64/bmi-kalkulacka.exe\")"
  echo "add_test(release/version-info $version_info \"$release/win32/bmi-kalkulacka.exe\" \"$release/win64/bmi-kalkulacka.exe\")"
  echo "set_tests_properties(release/shipping-build-win32 release/shipping-build-win64 release/version-info PROPERTIES FIXTURES_REQUIRED release)"
  # The fuzz targets (built natively with clang), 20 seconds each.
  echo "add_test(Linux-x86_64/fuzz \"$PWD/tests/fuzz/run.sh\" 20)"
  echo "set_tests_properties(Linux-x86_64/fuzz PROPERTIES TIMEOUT 900)"
} > build/all/CTestTestfile.cmake

# The tests that drive windows under Wine run once more when they fail
# (tests/run-once-more.sh, set by the build); the core's tests run once.
# build/all/once-more.log lists every test that needed its second run.
export BMI_ONCE_MORE_LOG=$PWD/build/all/once-more.log
tests/wine-session.sh ctest --test-dir build/all --output-on-failure --no-tests=error -j2 "$@"
