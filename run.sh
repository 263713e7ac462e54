#!/usr/bin/env bash
# Builds the program and opens its window: under Wine on Linux, on the
# display in $DISPLAY (without one, on a virtual screen nobody sees). The
# program is the 64-bit release build, as in the release zip, without tests.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_run_packages[@]}"

cmake --preset release-win64 >/dev/null
cmake --build --preset release-win64 --target bmi-kalkulacka

export WINEPREFIX=$PWD/build/wineprefix-run
if [ -n "${DISPLAY:-}" ]; then
  export BMI_KEEP_DISPLAY=1
else
  echo "No DISPLAY: the window opens on a virtual screen (Xvfb)."
fi
exec tests/session/wine-session.sh /usr/lib/wine/wine64 build/release-win64/app/bmi-kalkulacka.exe
