# GoogleTest comes from Debian: the native build links the packaged libraries,
# every other build compiles the packaged sources with its own compiler.
if(CMAKE_CROSSCOMPILING)
  set(BMI_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${BMI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.12 defines the GTest:: names itself; older trees do not.
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Test names carry the build they come from, so one CTest run can hold the
# native, the 32-bit and the Windows builds side by side.
set(BMI_TEST_PREFIX "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}/" CACHE STRING "Start of every test name")

# A test program under Wine runs through tests/session/run-once-more.sh: once, and
# when it drives windows (DRIVES_WINDOWS) a second time only after a first
# run that failed with a sign that Wine on this machine failed, one of those
# listed with their evidence in tests/session/wine-environment-signs.txt. The core's
# tests elsewhere run once.
function(bmi_run_under_wine target)
  cmake_parse_arguments(ARG "DRIVES_WINDOWS" "" "" ${ARGN})
  if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(runner "${PROJECT_SOURCE_DIR}/tests/session/run-once-more.sh")
    if(ARG_DRIVES_WINDOWS)
      list(APPEND runner --on-sign-of-environment)
    endif()
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
      "${runner};${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
endfunction()

# One test program: GoogleTest, strict warnings, registered with CTest one
# case at a time (the list is read from the program when CTest runs).
# DESKTOP: the tests use the shared (virtual) desktop, keyboard focus and
# mouse, so they run one at a time.
function(bmi_add_test name)
  cmake_parse_arguments(ARG "DESKTOP" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  # GoogleTest's own main passes a run that selects no test.
  if("GTest::gtest_main" IN_LIST ARG_LIBRARIES)
    message(FATAL_ERROR "${name}: link test_main or plain_test_main (tests/support/run_tests.h), not GTest::gtest_main")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  bmi_set_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_DESKTOP)
    list(APPEND properties RESOURCE_LOCK desktop)
    bmi_run_under_wine(${name} DRIVES_WINDOWS)
  else()
    bmi_run_under_wine(${name})
  endif()
  # The runner ends a run whose every test skipped with 77 (tests/session/run-once-more.sh).
  if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND properties SKIP_RETURN_CODE 77)
  endif()
  # The 32-bit Windows build runs under emulated 32-bit Wine (tests/session/wine32).
  # The label names them in CTest's summary.
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    list(APPEND properties LABELS emulated-wine32)
  endif()
  # Every Windows tree lists its test programs, from which cmake/AllTests.cmake
  # registers the emulated 32-bit runs (bmi_write_test_programs).
  set_property(GLOBAL APPEND PROPERTY BMI_TEST_PROGRAMS "${name}" "$<TARGET_FILE:${name}>" "${ARG_DESKTOP}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    TEST_PREFIX "${BMI_TEST_PREFIX}" PROPERTIES ${properties})
endfunction()

# The test programs of this tree (bmi_add_test), written to
# tests/test-programs.cmake as "list(APPEND BMI_TEST_PROGRAMS NAME FILE DESKTOP)"
# lines, where DESKTOP is TRUE for a program that drives windows.
function(bmi_write_test_programs file)
  get_property(programs GLOBAL PROPERTY BMI_TEST_PROGRAMS)
  set(content "# Written by cmake/GoogleTest.cmake: the test programs of this build tree.\n")
  while(programs)
    list(POP_FRONT programs name path desktop)
    if(NOT desktop)
      set(desktop FALSE)
    endif()
    string(APPEND content "list(APPEND BMI_TEST_PROGRAMS ${name} \"${path}\" ${desktop})\n")
  endwhile()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

# A test run under the locale `lang` (LANG and LC_ALL), from which Wine takes
# the user's locale when the process starts. Wine keeps that locale's values in
# the prefix's registry and rewrites them whenever a process of another LANG
# starts, so two processes of different locales in one prefix overwrite each
# other's separators. Such a test therefore runs alone.
function(bmi_add_locale_test name lang)
  cmake_parse_arguments(ARG "" "" "COMMAND;ENVIRONMENT" ${ARGN})
  set(environment "LANG=${lang}" "LC_ALL=${lang}" ${ARG_ENVIRONMENT})
  add_test(NAME "${name}" COMMAND ${ARG_COMMAND})
  set_tests_properties("${name}" PROPERTIES
    ENVIRONMENT "${environment}"
    RUN_SERIAL TRUE
    TIMEOUT 120)
  if(WIN32)
    set_tests_properties("${name}" PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set_tests_properties("${name}" PROPERTIES LABELS emulated-wine32)
  endif()
endfunction()

# A test build of the Windows program: a main routine (the shipped one unless
# MAIN names another), SOURCES of its own, and resources, linked as the
# program is. The resources are the program's own unless RC names a resource
# script, compiled with RC_DEFINITIONS and with RC_INCLUDES on its include path.
function(bmi_add_program_variant name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAIN;RC" "SOURCES;LIBRARIES;RC_DEFINITIONS;RC_INCLUDES")
  if(NOT arg_MAIN)
    set(arg_MAIN ${PROJECT_SOURCE_DIR}/app/main.cpp)
  endif()
  set(resources bmi_resources)
  if(arg_RC)
    set(resources ${name}-resources)
    add_library(${resources} OBJECT ${arg_RC})
    target_include_directories(${resources} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated ${arg_RC_INCLUDES})
    target_compile_definitions(${resources} PRIVATE ${arg_RC_DEFINITIONS})
  endif()
  add_executable(${name} WIN32 ${arg_MAIN} ${arg_SOURCES} $<TARGET_OBJECTS:${resources}>)
  target_link_libraries(${name} PRIVATE app window gui bmi ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -municode)
  bmi_set_warnings(${name})
endfunction()
