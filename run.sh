#!/usr/bin/env bash
# Builds the program and opens its window: under Wine on Linux, on the
# display in $DISPLAY (without one, on a virtual screen nobody sees).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64 wine64 xvfb locales

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target bmi-kalkulacka

export WINEPREFIX=$PWD/build/wineprefix-run
if [ -n "${DISPLAY:-}" ]; then
  export BMI_KEEP_DISPLAY=1
else
  echo "No DISPLAY: the window opens on a virtual screen (Xvfb)."
fi
exec tests/wine-session.sh /usr/lib/wine/wine64 build/win64/app/bmi-kalkulacka.exe
