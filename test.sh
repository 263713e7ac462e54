#!/usr/bin/env bash
# Builds all four configurations and runs every test: the core natively and as
# 32-bit Linux code under qemu-i386, the Windows builds under Wine: 64-bit
# directly, the 32-bit shipping build under 32-bit Wine emulated by qemu-i386
# (tests/wine32/setup.sh builds that Wine under build/wine32 once).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

for preset in native sanitize native32 win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

tests/wine32/setup.sh >/dev/null

# One CTest run over the test trees and the static check of the 32-bit
# Windows build, for one summary at the end.
mkdir -p build/all
{
  echo "# Made by test.sh: every build whose tests run here."
  for preset in native sanitize native32 win64 win32; do echo "subdirs(\"$PWD/build/$preset\")"; done
  echo "add_test(Windows-i686/shipping-build \"$PWD/tests/check-shipping-build.sh\" \"$PWD/build/win32\")"
} > build/all/CTestTestfile.cmake

# A test that fails is run again, up to three runs in all: a Wine process
# that an X error ends at its start has been seen (rarely, with other Wine
# sessions running on the machine), and under emulated 32-bit Wine (label
# emulated-wine32) a program sometimes crashes or hangs in Wine's own code as
# it ends, after its test has passed. A real fault fails every run.
#
# Left out: the three GdiObjectCount tests of the emulated 32-bit build. Wine
# counts no GDI objects, so they skip in every Wine build, and under emulation
# their program then crashes in Wine's teardown every time (stack smashing,
# a SEH chain found empty), which no retry changes.
BMI_WINE32=1 tests/wine-session.sh ctest --test-dir build/all --output-on-failure --no-tests=error -j2 \
  --repeat until-pass:3 -E '^Windows-i686/GdiObjectCount[.]' "$@"
