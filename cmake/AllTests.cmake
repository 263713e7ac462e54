# The test session's one CTest tree (preset "all", build/all): the tests of
# every build tree, as each build registered them, and the tests that need
# several builds or none: the static checks of both Windows builds, the
# release, the layout of the code, a short fuzzing run and the 32-bit
# programs under emulated 32-bit Wine. ./test.sh builds the trees first and
# runs this tree inside tests/wine-session.sh; so can a developer:
#
#   BMI_WINE32=1 tests/wine-session.sh ctest --preset all -R NAME
enable_testing()
set(build ${PROJECT_SOURCE_DIR}/build)
set(tests ${PROJECT_SOURCE_DIR}/tests)

# The build trees' own tests. CTest reads this file with the tree's list.
set(trees "")
foreach(preset native sanitize native32 win64)
  string(APPEND trees "subdirs(\"${build}/${preset}\")\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/build-trees.cmake "${trees}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/build-trees.cmake)

# Both Windows builds, statically, and the 32-bit program's version
# information read by the 64-bit test program.
set(check ${tests}/check-shipping-build.sh)
set(version_info /usr/lib/wine/wine64 ${build}/win64/tests/version_info_tests.exe)
add_test(NAME Windows-i686/shipping-build COMMAND ${check} win32 ${build}/win32)
add_test(NAME Windows-x86_64/shipping-build COMMAND ${check} win64 ${build}/win64)
add_test(NAME Windows-i686/version-info COMMAND ${version_info} ${build}/win32/app/bmi-kalkulacka.exe)

# The release: two builds (each on both cores), then its programs.
set(release ${CMAKE_BINARY_DIR}/release)
add_test(NAME release/reproducible COMMAND ${tests}/check-reproducible.sh ${release})
set_tests_properties(release/reproducible PROPERTIES FIXTURES_SETUP release PROCESSORS 2 TIMEOUT 3600)
add_test(NAME release/shipping-build-win32 COMMAND ${check} --release win32 ${release}/win32/bmi-kalkulacka.exe)
add_test(NAME release/shipping-build-win64 COMMAND ${check} --release win64 ${release}/win64/bmi-kalkulacka.exe)
add_test(NAME release/version-info
  COMMAND ${version_info} ${release}/win32/bmi-kalkulacka.exe ${release}/win64/bmi-kalkulacka.exe)
set_tests_properties(release/shipping-build-win32 release/shipping-build-win64 release/version-info
  PROPERTIES FIXTURES_REQUIRED release)

# Every C and C++ file as clang-format writes it.
add_test(NAME format COMMAND ${tests}/check-format.sh)

# Every acquisition of the program goes through the fault-injection switch.
add_test(NAME faults/acquisitions COMMAND ${tests}/faults/check-calls.sh)

# The fuzz targets (built natively with clang), 20 seconds each.
add_test(NAME Linux-x86_64/fuzz COMMAND ${tests}/fuzz/run.sh 20)
set_tests_properties(Linux-x86_64/fuzz PROPERTIES TIMEOUT 900)

# The 32-bit programs under emulated 32-bit Wine, each test program in one
# run (a process starts seconds slower there than under 64-bit Wine), each
# run once more when it fails, as the Wine tests of the builds are. The
# end-to-end tests run as a subset covering every behaviour group; the 64-bit
# build runs them all.
set(tests32 ${build}/win32/tests)
function(bmi_add_emulated_test name program)
  add_test(NAME Windows-i686/${name}
    COMMAND ${tests}/run-once-more.sh ${tests}/wine32/wine ${tests32}/wine32_exit_code_runner.exe ${program} ${ARGN})
  set_tests_properties(Windows-i686/${name} PROPERTIES LABELS emulated-wine32 TIMEOUT 1800)
endfunction()

bmi_add_emulated_test(core_tests ${tests32}/core_tests.exe)
bmi_add_emulated_test(panel_tests ${tests32}/panel_tests.exe)
foreach(name gui_tests app_tests)
  bmi_add_emulated_test(${name} ${tests32}/${name}.exe)
  set_tests_properties(Windows-i686/${name} PROPERTIES RESOURCE_LOCK desktop32)
endforeach()

set(groups
  compute "Bands/ComputeThroughWindow.*:Inputs/MissingInput.*:Keys/PressFocusedVypocitaj.*"
  report "Inputs/ReportedFailure.*:Table/ReportButtons.*/task_dialog_cancel_click:Table/ReportButtons.*/task_dialog_escape:Table/ReportButtons.*/task_dialog_close_box:Answers/MissingLayout.*:FailureReport.OkReturnsToTheWindowWhichKeepsTheHeadingAndWorksOn:FailingCreationHandler.*"
  keyboard "MainWindow.OpensWithEmptyFieldsWhitePanelNoChoiceAndFocusInNameField:Walks/KeyboardFocus.*:MainWindow.EscapeDoesNothing"
  closing "Commands/Closing.*:Application.OneTaskBarButtonTitledWithTheProgramName"
  taskbar "Ways/TaskBarButton.*:Ways/ReportWhileMinimized.*:SymbolFont.*:MainWindow.CaptionCloseBoxIsACrossNotALetter"
)
while(groups)
  list(POP_FRONT groups group filter)
  bmi_add_emulated_test(e2e/${group} ${tests32}/e2e/e2e_tests.exe --gtest_filter=${filter})
  set_tests_properties(Windows-i686/e2e/${group} PROPERTIES RESOURCE_LOCK desktop32)
endwhile()

foreach(run "en_US.UTF-8;." "sk_SK.UTF-8;,")
  list(GET run 0 locale)
  list(GET run 1 decimal)
  bmi_add_emulated_test(e2e/locale/${locale} ${tests32}/e2e/e2e_tests.exe
    --gtest_filter=MainWindow.ScoreTakesTheUserLocalesDecimalSeparator)
  set_tests_properties(Windows-i686/e2e/locale/${locale} PROPERTIES
    ENVIRONMENT "LANG=${locale};LC_ALL=${locale};BMI_E2E_DECIMAL=${decimal}" RUN_SERIAL TRUE)
endforeach()
