#!/usr/bin/env bash
# The soak of the real program under Wine: builds the Windows program and the
# driver, then drives the program through CYCLES rounds (a computation with
# valid inputs, the request lines, "nové" and, every tenth round, a failure
# report answered with OK) and compares its handles, GDI and USER objects,
# window DCs in use and private bytes after a warm-up with the same at the end.
# The last line:
#
#   soak: N cycles, handles +H, gdi +G, user +U, window DCs +D, private bytes +P%
#
#   tests/soak/run.sh CYCLES [--private-limit PERCENT]
#
# Exits non-zero when a round went wrong or a count grew (private bytes by
# more than the limit, 1 % unless given). About 60 ms per round here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
if [ $# -lt 1 ]; then
  echo "usage: tests/soak/run.sh CYCLES [--private-limit PERCENT]" >&2
  exit 2
fi
source ./packages.sh
bmi_install_packages cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64 googletest wine64 xvfb locales

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target soak_driver >/dev/null

# A prefix of its own, so a soak can run beside the test session.
export WINEPREFIX=$root/build/wineprefix-soak
exec tests/session/wine-session.sh /usr/lib/wine/wine64 build/win64/tests/soak/soak_driver.exe "$@"
