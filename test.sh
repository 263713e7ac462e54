#!/usr/bin/env bash
# Builds all four configurations and runs every test that can run here: the
# core natively and as 32-bit code under qemu-i386, everything else as 64-bit
# Windows code under Wine. The 32-bit Windows build is compiled only.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

for preset in native sanitize native32 win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

# One CTest run over the test trees, the static check of the 32-bit Windows
# build and a short fuzzing run, for one summary at the end.
mkdir -p build/all
{
  echo "# Made by test.sh: every build whose tests run here."
  for preset in native sanitize native32 win64; do echo "subdirs(\"$PWD/build/$preset\")"; done
  echo "add_test(Windows-i686/shipping-build \"$PWD/tests/check-shipping-build.sh\" \"$PWD/build/win32\")"
  # The fuzz targets (built natively with clang), 20 seconds each.
  echo "add_test(Linux-x86_64/fuzz \"$PWD/tests/fuzz/run.sh\" 20)"
  echo "set_tests_properties(Linux-x86_64/fuzz PROPERTIES TIMEOUT 900)"
} > build/all/CTestTestfile.cmake

# A test that fails is run once more: a Wine process that an X error ends
# at its start has been seen (rarely, with other Wine sessions running on the
# machine); a real fault fails both times.
tests/wine-session.sh ctest --test-dir build/all --output-on-failure --no-tests=error -j2 \
  --repeat until-pass:2 "$@"
