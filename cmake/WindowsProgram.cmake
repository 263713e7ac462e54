# What every Windows program of the project is built with: the hardening
# flags, the version information's texts and, for a release, reproducible and
# stripped output.

# ASLR (with the relocations that it needs kept), DEP, aware of terminal
# servers; high-entropy ASLR where there is a 64-bit address space.
add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()
# Stack protection from GCC's libssp, linked statically with the rest of the
# run-time libraries (the shipping-build check sees to it that no
# libssp-0.dll is imported).
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)

# No time stamp in the PE header: the same sources give the same bytes.
add_link_options(-Wl,--no-insert-timestamp)

if(BMI_RELEASE)
  # No path of the source or build folder in the binaries, and no symbols.
  add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  add_link_options(-s)
endif()

# The version information's texts (resources/bmi.rc), from the project.
set(BMI_PRODUCT_NAME "BMI kalkulačka")
set(BMI_COPYRIGHT "Copyright © 2026 the BMI kalkulačka authors, MIT License")
configure_file(${PROJECT_SOURCE_DIR}/resources/version.h.in ${PROJECT_BINARY_DIR}/generated/bmi_version.h @ONLY)
