#!/usr/bin/env bash
# Builds the release: the 32-bit program (the one to ship) and the 64-bit one,
# in Release, stripped and reproducible, and writes into dist/ (or $1)
#   bmi-kalkulacka-<version>-win32.zip, bmi-kalkulacka-<version>-win64.zip
#   bmi-kalkulacka-<version>-win32.msi, bmi-kalkulacka-<version>-win64.msi
#   winget/: the Windows Package Manager's manifest of the installers
#   SHA256SUMS: of every file above
# The time of the last commit (or SOURCE_DATE_EPOCH, when set) is the only
# time in the release: the zip entries' and the installers' times, the
# compilers' date, and the signing time.
#
# Settings (environment):
#   BMI_SIGN_PKCS12, BMI_SIGN_PASSWORD_FILE, BMI_SIGN_TIMESTAMP_URL:
#     sign both programs and both installers (packaging/sign.sh); without
#     them the release is unsigned, and says so.
#   BMI_DOWNLOAD_URL: the address the release's files are downloaded from,
#     for the manifest (default: the GitHub release of the version's tag).
#   BMI_VERSION_OVERRIDE: another version, for a test build only.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source ./packages.sh
bmi_install_packages "${bmi_release_packages[@]}"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
dist=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
rm -rf "$dist"/bmi-kalkulacka-*.zip "$dist"/bmi-kalkulacka-*.msi "$dist/winget" "$dist/SHA256SUMS"
for preset in release-win32 release-win64; do
  cmake --preset "$preset" -DBMI_DIST_DIR="$dist" -DBMI_VERSION_OVERRIDE="${BMI_VERSION_OVERRIDE:-}" >/dev/null
  cmake --build --preset "$preset"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release-win32/CMakeCache.txt)
packaging/make-winget.sh "$version" "$dist" \
  "${BMI_DOWNLOAD_URL:-https://github.com/bmi-kalkulacka/bmi-kalkulacka/releases/download/v$version}"
(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum > SHA256SUMS)
echo "Release in $dist ($([ -n "${BMI_SIGN_PKCS12:-}" ] && echo signed || echo "unsigned: no certificate given")):"
(cd "$dist" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' ls -l)
