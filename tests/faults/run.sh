#!/usr/bin/env bash
# The fault walk of the real program under Wine: builds the 64-bit program
# with its acquisition switch and the driver, runs one session of use
# (start-up, a failure report answered OK, a computation, the request lines,
# "nové", minimise and restore, closing) to count the acquisitions it passes,
# then the same session once per point with that acquisition failing, and
# once per kind with every acquisition of the kind failing. One line per
# point, the last:
#
#   faults: K points, S survived
#
#   tests/faults/run.sh [--win32] [--points FIRST-LAST] [--no-kinds] [--planted]
#
# --win32 walks the 32-bit shipping build under the emulated 32-bit Wine
# (tests/session/wine32; a prefix without a virtual desktop, so each hidden or closed
# window costs about 2 s and the walk takes half an hour or more).
#
# Exits non-zero when a point or a kind fell short or a point was not reached
# (with --planted: when a planted fault was not found, by its own finding, at
# every point where it shows).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
source ./packages.sh
bmi_install_packages cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64 googletest wine64 xvfb locales

# A prefix of its own, so a walk can run beside the test session.
export WINEPREFIX=$root/build/wineprefix-faults
if [ "${1:-}" = --win32 ]; then
  shift
  bmi_install_packages g++-mingw-w64-i686-posix qemu-user
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target fault_driver wine32_exit_code_runner >/dev/null
  tests/session/wine32/setup.sh >/dev/null
  export WINEPREFIX=$root/build/wineprefix-faults-host BMI_WINE32=1 BMI_WINE32_PREFIX=$root/build/wineprefix32-faults
  # Every deadline stretched as in the emulated runs of the test session
  # (BMI_EMULATED_SLOWDOWN in cmake/AllTests.cmake).
  export BMI_E2E_SLOWDOWN=${BMI_E2E_SLOWDOWN:-3}
  exec tests/session/wine-session.sh tests/session/wine32/wine build/win32/tests/wine32_exit_code_runner.exe \
    build/win32/tests/faults/fault_driver.exe "$@"
fi
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target fault_driver >/dev/null
exec tests/session/wine-session.sh /usr/lib/wine/wine64 build/win64/tests/faults/fault_driver.exe "$@"
