# The per-user installer of the release (packaging/bmi-kalkulacka.wxs, built
# by packaging/make-msi.sh) from the release zip's files: the program signed
# before it is packed, then the installer signed.
# Its product code is new with each version and kind of program, and the
# same for the same version: a name-based UUID of both.
set(BMI_PRODUCT_CODE_NAMESPACE 3F6B2C1D-9E84-4A57-B0C3-5D7E8F9A1B26)
if(BMI_RELEASE_ARCH STREQUAL win64)
  set(msi_arch x64)
else()
  set(msi_arch x86)
endif()
string(UUID BMI_PRODUCT_CODE NAMESPACE ${BMI_PRODUCT_CODE_NAMESPACE}
  NAME "BMI kalkulačka ${PROJECT_VERSION} ${msi_arch}" TYPE SHA1 UPPER)
set(msi ${BMI_DIST_DIR}/bmi-kalkulacka-${PROJECT_VERSION}-${BMI_RELEASE_ARCH}.msi)
# The product code beside the build, for the package manager's manifest.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/product-code.txt "{${BMI_PRODUCT_CODE}}\n")

add_custom_target(release-msi
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-msi.sh ${msi_arch} ${PROJECT_VERSION}
          {${BMI_PRODUCT_CODE}} ${staging} ${msi}
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/sign.sh ${msi}
  COMMENT "Release installer ${msi}"
  VERBATIM)
add_dependencies(release-msi release-zip)
