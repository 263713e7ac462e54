# Strict warnings for everything the project compiles itself.
function(bmi_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(BMI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
