#!/usr/bin/env bash
# Builds the release: the 32-bit program (the one to ship) and the 64-bit one,
# in Release, stripped and reproducible, and writes into dist/ (or $1)
#   bmi-kalkulacka-<version>-win32.zip, bmi-kalkulacka-<version>-win64.zip
#   SHA256SUMS
# The time of the last commit (or SOURCE_DATE_EPOCH, when set) is the only
# time in the release: the zip entries' time, and the compilers' date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_release_packages[@]}"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
dist=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
rm -f "$dist"/bmi-kalkulacka-*.zip "$dist/SHA256SUMS"
for preset in release-win32 release-win64; do
  cmake --preset "$preset" -DBMI_DIST_DIR="$dist" >/dev/null
  cmake --build --preset "$preset"
done
(cd "$dist" && sha256sum bmi-kalkulacka-*-win32.zip bmi-kalkulacka-*-win64.zip > SHA256SUMS)
echo "Release in $dist:"
(cd "$dist" && ls -l bmi-kalkulacka-*.zip SHA256SUMS)
