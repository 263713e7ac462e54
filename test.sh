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

# One CTest run over the test trees, the emulated 32-bit programs, the static
# checks of both Windows builds, the release and a short fuzzing run, for one
# summary at the end.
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
  # Every C and C++ file as clang-format writes it.
  echo "add_test(format \"$PWD/tests/check-format.sh\")"
  # Every acquisition of the program goes through the fault-injection switch.
  echo "add_test(faults/acquisitions \"$PWD/tests/faults/check-calls.sh\")"
  # The fuzz targets (built natively with clang), 20 seconds each.
  echo "add_test(Linux-x86_64/fuzz \"$PWD/tests/fuzz/run.sh\" 20)"
  echo "set_tests_properties(Linux-x86_64/fuzz PROPERTIES TIMEOUT 900)"
  # The 32-bit programs under emulated 32-bit Wine, each test program in one
  # run (a process starts seconds slower there than under 64-bit Wine). The
  # end-to-end tests run as a subset covering every behaviour group; the
  # 64-bit build runs them all.
  wine32="\"$PWD/tests/wine32/wine\" \"$PWD/build/win32/tests/wine32_exit_code_runner.exe\""
  # Each runs once more when it fails, as the Wine tests of the build do.
  once_more="\"$PWD/tests/run-once-more.sh\""
  tests32=$PWD/build/win32/tests
  echo "add_test(Windows-i686/core_tests $once_more $wine32 \"$tests32/core_tests.exe\")"
  echo "add_test(Windows-i686/panel_tests $once_more $wine32 \"$tests32/panel_tests.exe\")"
  echo "add_test(Windows-i686/gui_tests $once_more $wine32 \"$tests32/gui_tests.exe\")"
  echo "add_test(Windows-i686/app_tests $once_more $wine32 \"$tests32/app_tests.exe\")"
  e2e32=(
    "compute:Bands/ComputeThroughWindow.*:Inputs/MissingInput.*:Keys/PressFocusedVypocitaj.*"
    "report:Inputs/ReportedFailure.*:Answers/EndingAnswer.*:Answers/MissingLayout.*:FailureReport.OkReturnsToTheWindowWhichKeepsTheHeadingAndWorksOn:FailingCreationHandler.*"
    "keyboard:MainWindow.OpensWithEmptyFieldsWhitePanelNoChoiceAndFocusInNameField:Walks/KeyboardFocus.*:MainWindow.EscapeDoesNothing"
    "closing:Commands/Closing.*:Application.OneTaskBarButtonTitledWithTheProgramName"
    "taskbar:Ways/TaskBarButton.*:Ways/ReportWhileMinimized.*:SymbolFont.*:MainWindow.CaptionCloseBoxIsACrossNotALetter"
  )
  for group in "${e2e32[@]}"; do
    echo "add_test(Windows-i686/e2e/${group%%:*} $once_more $wine32 \"$tests32/e2e/e2e_tests.exe\" \"--gtest_filter=${group#*:}\")"
  done
  for run in "en_US.UTF-8:." "sk_SK.UTF-8:,"; do
    locale=${run%%:*}
    echo "add_test(Windows-i686/e2e/locale/$locale $once_more $wine32 \"$tests32/e2e/e2e_tests.exe\" --gtest_filter=MainWindow.ScoreTakesTheUserLocalesDecimalSeparator)"
    echo "set_tests_properties(Windows-i686/e2e/locale/$locale PROPERTIES ENVIRONMENT \"LANG=$locale;LC_ALL=$locale;BMI_E2E_DECIMAL=${run#*:}\" RUN_SERIAL TRUE)"
  done
  echo "set_tests_properties(Windows-i686/gui_tests Windows-i686/app_tests Windows-i686/e2e/compute Windows-i686/e2e/report Windows-i686/e2e/keyboard Windows-i686/e2e/closing Windows-i686/e2e/taskbar PROPERTIES RESOURCE_LOCK desktop32)"
  echo "set_tests_properties(Windows-i686/core_tests Windows-i686/panel_tests Windows-i686/gui_tests Windows-i686/app_tests Windows-i686/e2e/compute Windows-i686/e2e/report Windows-i686/e2e/keyboard Windows-i686/e2e/closing Windows-i686/e2e/taskbar Windows-i686/e2e/locale/en_US.UTF-8 Windows-i686/e2e/locale/sk_SK.UTF-8 PROPERTIES LABELS emulated-wine32 TIMEOUT 1800)"
} > build/all/CTestTestfile.cmake

# The test programs under Wine run once more when they fail
# (tests/run-once-more.sh, set by the build); the core's native tests run once.
# build/all/once-more.log lists every test that needed its second run; when
# there is one, the list follows CTest's output, then CTest's summary again.
export BMI_ONCE_MORE_LOG=$PWD/build/all/once-more.log
rm -f "$BMI_ONCE_MORE_LOG"
status=0
BMI_WINE32=1 tests/wine-session.sh ctest --test-dir build/all --output-on-failure --no-tests=error -j2 "$@" \
  | tee build/all/ctest.log || status=$?
if [ -s "$BMI_ONCE_MORE_LOG" ]; then
  echo
  echo "Needed a second run (build/all/once-more.log):"
  cat "$BMI_ONCE_MORE_LOG"
  echo
  sed -n '/^[0-9]*% tests passed/,$p' build/all/ctest.log
fi
exit $status
