# A test program run with a filter of which one pattern selects no test must
# fail and say which pattern it was, also when the filter's other patterns
# select tests; the program's first test alone still runs.
#   cmake -DPROGRAM=core_tests -P expect-no-selection-fails.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests RESULT_VARIABLE status OUTPUT_VARIABLE listing)
string(REGEX MATCH "^([^ \n]+)\n  ([^ \n]+)" first "${listing}")
if(NOT status EQUAL 0 OR NOT first)
  message(FATAL_ERROR "${PROGRAM} lists no test (${status}):\n${listing}")
endif()
set(selected "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
foreach(filter "NoSuchSuite.*" "${selected}:NoSuchSuite.*" "${selected}-*")
  execute_process(COMMAND ${PROGRAM} "--gtest_filter=${filter}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    message(FATAL_ERROR "--gtest_filter=${filter} selects no test for some pattern and passed:\n${output}")
  endif()
  if(NOT output MATCHES "selects none of this program's")
    message(FATAL_ERROR "--gtest_filter=${filter} failed without naming the empty selection (${status}):\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${PROGRAM} "--gtest_filter=${selected}" RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output MATCHES "1 test from 1 test suite ran")
  message(FATAL_ERROR "--gtest_filter=${selected} selects one test and did not run it alone (${status}):\n${output}")
endif()
message(STATUS "an empty selection fails; ${selected} alone runs")
