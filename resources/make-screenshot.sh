#!/usr/bin/env bash
# Takes the README's pictures of the window again (resources/screenshot.png,
# and resources/screenshot-144dpi.png at a display of 144 DPI): the
# end-to-end tools MainWindow.DISABLED_Screenshot and
# Resolutions/AtResolution.DISABLED_Screenshot/dpi144 of the 64-bit test
# build fill in the window, compute and save the window as the screen shows it, in the
# project's Wine session, whose prefix has Wine's own fonts, so the title
# bar's boxes are drawn with the symbol font as on Windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target e2e_tests resolution_tests
rm -f build/win64/tests/e2e/screenshot.png build/win64/tests/e2e/screenshot-144dpi.png
tests/session/wine-session.sh bash -c '
  /usr/lib/wine/wine64 build/win64/tests/e2e/e2e_tests.exe --gtest_also_run_disabled_tests --gtest_filter=MainWindow.DISABLED_Screenshot
  /usr/lib/wine/wine64 build/win64/tests/e2e/resolution_tests.exe --gtest_also_run_disabled_tests \
    --gtest_filter=Resolutions/AtResolution.DISABLED_Screenshot/dpi144'
cp build/win64/tests/e2e/screenshot.png resources/screenshot.png
cp build/win64/tests/e2e/screenshot-144dpi.png resources/screenshot-144dpi.png
echo "resources/screenshot.png resources/screenshot-144dpi.png"
