# The release of this build, written to BMI_DIST_DIR:
#   bmi-kalkulacka-<version>-win32.zip or -win64.zip (target release-zip):
#     the program, signed when release.sh is given a certificate
#     (packaging/sign.sh), README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt;
#   bmi-kalkulacka-<version>-win32.msi or -win64.msi (target release-msi,
#     cmake/ReleaseMsi.cmake): the same files in a per-user installer.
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

# The link map of the program: the libraries the link brought in, whose
# notices travel with it (packaging/make-notices.sh).
set(link_map ${CMAKE_CURRENT_BINARY_DIR}/bmi-kalkulacka.map)
set_property(TARGET bmi-kalkulacka APPEND PROPERTY LINK_OPTIONS -Wl,-Map=${link_map})

set(release_files bmi-kalkulacka.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
set(zip ${BMI_DIST_DIR}/bmi-kalkulacka-${PROJECT_VERSION}-${BMI_RELEASE_ARCH}.zip)
# The program is copied, signed (or said to stay unsigned) and given its
# notices each time, so that a certificate given or taken away counts.
add_custom_target(release-zip
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:bmi-kalkulacka> ${staging}/bmi-kalkulacka.exe
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/sign.sh ${staging}/bmi-kalkulacka.exe
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-notices.sh ${link_map} ${PROJECT_BINARY_DIR}
          ${staging}/THIRD-PARTY-NOTICES.txt
  COMMAND ${CMAKE_COMMAND} -DZIP=${BMI_ZIP} -DOUTPUT=${zip} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DFOLDER=${staging} "-DFILES=${release_files}"
          -P ${PROJECT_SOURCE_DIR}/cmake/MakeReleaseZip.cmake
  DEPENDS bmi-kalkulacka
  COMMENT "Release zip ${zip}"
  VERBATIM)

include(${PROJECT_SOURCE_DIR}/cmake/ReleaseMsi.cmake)
