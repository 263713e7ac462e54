# The release zip of this build: the program, README.txt and LICENSE.txt,
# written to BMI_DIST_DIR as bmi-kalkulacka-<version>-win32.zip or -win64.zip.
if(NOT WIN32)
  message(FATAL_ERROR "BMI_RELEASE: the release zip holds the Windows program; use a Windows preset")
endif()
set(BMI_DIST_DIR ${PROJECT_SOURCE_DIR}/dist CACHE PATH "Folder of the release zips")
# Looked for when the zip is made, so that building the program alone needs no zip.
find_program(BMI_ZIP zip)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BMI_RELEASE_ARCH win64)
  set(BMI_WINDOWS_SK "64-bitové Windows 7 SP1, 8, 8.1, 10 a 11")
  set(BMI_WINDOWS_EN "64-bit Windows 7 SP1, 8, 8.1, 10 and 11")
else()
  set(BMI_RELEASE_ARCH win32)
  set(BMI_WINDOWS_SK "Windows 7 SP1, 8, 8.1, 10 a 11, 32-bitové aj 64-bitové")
  set(BMI_WINDOWS_EN "Windows 7 SP1, 8, 8.1, 10 and 11, 32-bit or 64-bit")
endif()

# The texts, with Windows line ends for Notepad.
set(staging ${CMAKE_CURRENT_BINARY_DIR}/release)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${staging}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${staging}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

set(zip ${BMI_DIST_DIR}/bmi-kalkulacka-${PROJECT_VERSION}-${BMI_RELEASE_ARCH}.zip)
add_custom_target(release-zip
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:bmi-kalkulacka> ${staging}/bmi-kalkulacka.exe
  COMMAND ${CMAKE_COMMAND} -DZIP=${BMI_ZIP} -DOUTPUT=${zip} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DFOLDER=${staging} "-DFILES=bmi-kalkulacka.exe;README.txt;LICENSE.txt"
          -P ${PROJECT_SOURCE_DIR}/cmake/MakeReleaseZip.cmake
  DEPENDS bmi-kalkulacka
  COMMENT "Release zip ${zip}"
  VERBATIM)
