#!/usr/bin/env bash
# The Debian packages that each command needs, and the function that installs
# the missing ones (nothing when they are all there). Sourced by run.sh,
# release.sh and test.sh.

# Building the 64-bit program and opening its window under Wine.
bmi_run_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64
  wine64 fonts-wine xvfb locales
)
# Building both release programs, their zips and installers (wixl, msitools
# and faketime: packaging/make-msi.sh), signing them (osslsigncode).
bmi_release_packages=(
  cmake ninja-build git zip
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wixl msitools faketime osslsigncode
)
# Everything above, and what only the tests need.
bmi_packages=(
  "${bmi_run_packages[@]}" "${bmi_release_packages[@]}"
  g++ g++-multilib
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qemu-user unzip
  openssl python3-yaml python3-jsonschema
  clang libclang-rt-14-dev clang-format
  debootstrap
)

bmi_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}
