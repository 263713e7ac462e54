#!/usr/bin/env bash
# Takes the README's picture of the window again (resources/screenshot.png):
# the end-to-end tool MainWindow.DISABLED_Screenshot of the 64-bit test build fills in
# the window, computes and saves the window as the screen shows it, in the
# project's Wine session, whose prefix has Wine's own fonts, so the title
# bar's boxes are drawn with the symbol font as on Windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source ./packages.sh
bmi_install_packages "${bmi_packages[@]}"

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target e2e_tests
rm -f build/win64/tests/e2e/screenshot.png
tests/wine-session.sh /usr/lib/wine/wine64 build/win64/tests/e2e/e2e_tests.exe --gtest_also_run_disabled_tests --gtest_filter=MainWindow.DISABLED_Screenshot
cp build/win64/tests/e2e/screenshot.png resources/screenshot.png
echo "resources/screenshot.png"
