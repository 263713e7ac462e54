# Strict warnings for everything the project compiles itself.
function(bmi_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wcast-qual -Wformat=2 -Wnull-dereference>
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual -Wextra-semi>)
  # GCC 12 at -O3 reports std::string::replace and operator+ as overlapping
  # copies of 2 GiB (GCC bug 105329); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(BMI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
