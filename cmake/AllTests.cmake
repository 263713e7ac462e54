# The test session's one CTest tree (preset "all", build/all): the tests of
# every build tree, as each build registered them, and the tests that need
# several builds or none: the static checks of both Windows builds, the
# release, the layout of the code, a short fuzzing run and the 32-bit
# programs under emulated 32-bit Wine. ./test.sh builds the trees first and
# runs this tree inside tests/session/wine-session.sh; so can a developer:
#
#   BMI_WINE32=1 tests/session/wine-session.sh ctest --preset all -R NAME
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
set(check ${tests}/release/check-shipping-build.sh)
set(version_info /usr/lib/wine/wine64 ${build}/win64/tests/version_info_tests.exe)
add_test(NAME Windows-i686/shipping-build COMMAND ${check} win32 ${build}/win32)
add_test(NAME Windows-x86_64/shipping-build COMMAND ${check} win64 ${build}/win64)
add_test(NAME Windows-i686/version-info COMMAND ${version_info} ${build}/win32/app/bmi-kalkulacka.exe)

# The release: two builds (each on both cores), compared, then its programs.
set(release ${CMAKE_BINARY_DIR}/release)
add_test(NAME release/reproducible COMMAND ${tests}/release/check-reproducible.sh ${release})
set_tests_properties(release/reproducible PROPERTIES FIXTURES_SETUP release PROCESSORS 2 TIMEOUT 3600 COST 1000)
add_test(NAME release/shipping-build-win32 COMMAND ${check} --release win32 ${release}/win32/bmi-kalkulacka.exe)
add_test(NAME release/shipping-build-win64 COMMAND ${check} --release win64 ${release}/win64/bmi-kalkulacka.exe)
add_test(NAME release/version-info
  COMMAND ${version_info} ${release}/win32/bmi-kalkulacka.exe ${release}/win64/bmi-kalkulacka.exe)
# The notices of what the programs carry, and the package manager's manifest.
add_test(NAME release/notices COMMAND ${tests}/release/check-notices.sh ${release})
add_test(NAME release/winget COMMAND ${tests}/release/check-winget.sh ${release})
# Skipped, saying why, in a clone without the schemas beside it.
set_tests_properties(release/winget PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(release/shipping-build-win32 release/shipping-build-win64 release/version-info
  release/notices release/winget
  PROPERTIES FIXTURES_REQUIRED release)

# The release signed with a throw-away certificate, as the next version (the
# first release build made again with that version), and the installers
# under Wine in a fresh prefix: this version, the next one over it, and their
# removal.
set(release_next ${CMAKE_BINARY_DIR}/release-next)
add_test(NAME release/signed COMMAND ${tests}/release/check-signed-release.sh ${release_next} ${release})
set_tests_properties(release/signed PROPERTIES FIXTURES_REQUIRED release FIXTURES_SETUP release-next PROCESSORS 2
  TIMEOUT 3600)
add_test(NAME release/installer
  COMMAND ${tests}/release/check-installer.sh ${release} ${release_next} ${build}/win64/tests/install_probe.exe)
set_tests_properties(release/installer PROPERTIES FIXTURES_REQUIRED "release;release-next" TIMEOUT 1800)

# Every C and C++ file as clang-format writes it.
add_test(NAME format COMMAND ${tests}/rules/check-format.sh)
# Every include where the layers allow it, and the check finding each kind
# of include it is there for, planted in a copy of the code.
add_test(NAME rules/layers COMMAND ${tests}/rules/check-layers.sh)
add_test(NAME rules/layers-plants COMMAND ${tests}/rules/check-layers-plants.sh)

# Every acquisition of the program goes through the fault-injection switch.
add_test(NAME faults/acquisitions COMMAND ${tests}/faults/check-calls.sh)

# The second runs after a sign of the environment (tests/session/run-once-more.sh),
# decided test by test, on a stand-in for a test program.
add_test(NAME run-once-more COMMAND ${tests}/session/run-once-more/check.sh)

# The session when the system under it fails or a run is stopped: a crashed
# wineserver under the fault walk's driver, a stopped session, the frozen
# processes a killed one leaves. Its own prefix and display; the walk's log
# files are the walk's tests' too.
add_test(NAME session/stops COMMAND ${tests}/session/check-stops.sh ${build}/win64)
set_tests_properties(session/stops PROPERTIES TIMEOUT 1800 RESOURCE_LOCK fault-walk-logs)

# The fuzz targets (built natively with clang), 20 seconds each.
add_test(NAME Linux-x86_64/fuzz COMMAND ${tests}/fuzz/run.sh 20)
set_tests_properties(Linux-x86_64/fuzz PROPERTIES TIMEOUT 900)

# The 32-bit programs under emulated 32-bit Wine, each test program in one
# run (a process starts seconds slower there than under 64-bit Wine). Those
# that drive windows may run a second time after a sign that Wine failed
# (tests/session/run-once-more.sh); the core's and the panel's run once. Every
# deadline of the end-to-end harness is stretched by BMI_E2E_SLOWDOWN there.
set(tests32 ${build}/win32/tests)
set(BMI_EMULATED_SLOWDOWN 3 CACHE STRING "Factor of the end-to-end deadlines under emulated 32-bit Wine")
function(bmi_add_emulated_test name program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "DRIVES_WINDOWS" "" "ARGS;ENVIRONMENT")
  set(runner ${tests}/session/run-once-more.sh)
  if(arg_DRIVES_WINDOWS)
    list(APPEND runner --on-sign-of-environment)
  endif()
  add_test(NAME Windows-i686/${name}
    COMMAND ${runner} ${tests}/session/wine32/wine ${tests32}/wine32_exit_code_runner.exe ${program} ${arg_ARGS})
  set(environment BMI_E2E_SLOWDOWN=${BMI_EMULATED_SLOWDOWN} ${arg_ENVIRONMENT})
  set_tests_properties(Windows-i686/${name} PROPERTIES LABELS emulated-wine32 TIMEOUT 1800
    ENVIRONMENT "${environment}" SKIP_RETURN_CODE 77)
  if(arg_DRIVES_WINDOWS)
    # Early in the run: see the order of a run below.
    set_tests_properties(Windows-i686/${name} PROPERTIES RESOURCE_LOCK desktop32 COST 100)
  endif()
endfunction()

# Every test program of the win32 tree (bmi_add_test, as that tree lists them
# in tests/test-programs.cmake) in one run, but the end-to-end tests, which
# run in groups below.
set(programs_file ${tests32}/test-programs.cmake)
if(NOT EXISTS ${programs_file})
  message(FATAL_ERROR "${programs_file} is missing: configure the win32 preset first")
endif()
set(BMI_TEST_PROGRAMS "")
include(${programs_file})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${programs_file})
set(programs ${BMI_TEST_PROGRAMS})
set(registered "")
while(programs)
  list(POP_FRONT programs name program desktop)
  # Named below with why it has no run of its own here.
  if(name STREQUAL "library_search_tests")
    continue()
  endif()
  file(RELATIVE_PATH relative ${tests32} ${program})
  list(APPEND registered ${relative})
  if(name STREQUAL "e2e_tests")
    continue()
  endif()
  if(desktop)
    bmi_add_emulated_test(${name} ${program} DRIVES_WINDOWS)
  else()
    bmi_add_emulated_test(${name} ${program})
  endif()
endwhile()

# The win32 tree's other programs, each with why it has no run of its own
# here. Windows-i686/registrations fails on a program in neither list.
set(not_run
  "wine32_exit_code_runner.exe: runs every program here"
  "bmi-kalkulacka-without-layout.exe: started by e2e_tests"
  "bmi-kalkulacka-failing-create.exe: started by e2e_tests"
  "e2e/bmi-kalkulacka-classic-look.exe: started by e2e_tests"
  "library_search_probe.exe: started by library_search_tests"
  "install_probe.exe: the installer check's probe of the shortcut and the window, run by release/installer on the 64-bit tree's build"
  "library_search_tests.exe: under emulation the copy of the program it starts never comes up (seen here); the 64-bit run checks the program's library search"
  "locale_tests.exe: the separators Wine gives a locale, while the 32-bit program's own are checked by e2e/locale/*"
  "e2e/resolution_tests.exe: run as Windows-i686/e2e/resolution"
  "e2e/accessibility_tests.exe: COM between processes does not return under emulation, so gui_tests reads the 32-bit view in its own process"
  "version_info_tests.exe: the 64-bit program reads the 32-bit program's version information (Windows-i686/version-info)"
  "soak/bmi-kalkulacka-counted.exe: the soak's program"
  "soak/soak_driver.exe: the soak, 64-bit in every run, 32-bit by hand (tests/soak/run.sh)"
  "faults/bmi-kalkulacka-faults.exe: the fault walk's program"
  "faults/fault_driver.exe: the fault walk, 64-bit in every run, 32-bit by hand (tests/faults/run.sh --win32)"
  "benchmark/startup/startup_bare_window.exe: a benchmark's program (tests/benchmark/startup.sh)"
  "benchmark/startup/startup_platform_floor.exe: a benchmark's program (tests/benchmark/startup.sh)"
  "benchmark/startup/startup_design_floor.exe: a benchmark's program (tests/benchmark/startup.sh)"
  "benchmark/startup/startup_driver.exe: a benchmark's program (tests/benchmark/startup.sh)")
add_test(NAME Windows-i686/registrations
  COMMAND ${CMAKE_COMMAND} -DTREE=${tests32} "-DREGISTERED=${registered}" "-DNOT_RUN=${not_run}"
    -P ${tests}/cmake/check-registrations.cmake)

# The end-to-end groups as tests/e2e/CMakeLists.txt names them.
set(groups_file ${tests32}/e2e/groups.cmake)
if(NOT EXISTS ${groups_file})
  message(FATAL_ERROR "${groups_file} is missing: configure the win32 preset first")
endif()
set(BMI_E2E_GROUPS "")
include(${groups_file})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${groups_file})
set(groups ${BMI_E2E_GROUPS})
while(groups)
  list(POP_FRONT groups group filter)
  bmi_add_emulated_test(e2e/${group} ${tests32}/e2e/e2e_tests.exe DRIVES_WINDOWS ARGS --gtest_filter=${filter})
endwhile()

# The window at each resolution, alone: its tests set the resolution of the
# programs started meanwhile.
bmi_add_emulated_test(e2e/resolution ${tests32}/e2e/resolution_tests.exe DRIVES_WINDOWS
  ENVIRONMENT LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8)
set_tests_properties(Windows-i686/e2e/resolution PROPERTIES RUN_SERIAL TRUE)

foreach(run "en_US.UTF-8;." "sk_SK.UTF-8;,")
  list(GET run 0 locale)
  list(GET run 1 decimal)
  bmi_add_emulated_test(e2e/locale/${locale} ${tests32}/e2e/e2e_tests.exe DRIVES_WINDOWS
    ARGS --gtest_filter=MainWindow.ScoreTakesTheUserLocalesDecimalSeparator
    ENVIRONMENT LANG=${locale} LC_ALL=${locale} BMI_E2E_DECIMAL=${decimal})
  set_tests_properties(Windows-i686/e2e/locale/${locale} PROPERTIES RUN_SERIAL TRUE)
endforeach()

# The order of a run. CTest starts the tests of the highest COST first (a run
# with the times of an earlier one in its tree orders by those instead). The
# release's two builds go first, on both cores while nothing else runs; then
# the emulated 32-bit programs that drive windows (COST 100), which run one
# after the other and take minutes together, beside everything else. Started
# in the order they are declared, they came last and ran alone.
