#!/usr/bin/env bash
# Writes the Windows Package Manager's manifest of the release, multi-file,
# version 1.10.0, for its installers:
#   packaging/make-winget.sh VERSION DIST_DIR DOWNLOAD_URL
# into DIST_DIR/winget/: BMIKalkulacka.BMIKalkulacka.yaml (version),
# .installer.yaml (both installers, 32-bit and 64-bit, per user), and the
# locales .locale.sk-SK.yaml (the default) and .locale.en-US.yaml. Each
# installer's address is DOWNLOAD_URL/<its file name>; its SHA-256 and
# product code are read from the installer itself.
set -euo pipefail
version=${1:?usage: make-winget.sh VERSION DIST_DIR DOWNLOAD_URL}
dist=${2:?}
url=${3:?}
# The package's identifier in the package manager: the same for ever.
id=BMIKalkulacka.BMIKalkulacka
manifest_version=1.10.0
schema=https://aka.ms/winget-manifest
out=$dist/winget
rm -rf "$out"
mkdir -p "$out"

header() {
  echo "# yaml-language-server: \$schema=$schema.$1.$manifest_version.schema.json"
  echo
  echo "PackageIdentifier: $id"
  echo "PackageVersion: $version"
}

{
  header version
  echo "DefaultLocale: sk-SK"
  echo "ManifestType: version"
  echo "ManifestVersion: $manifest_version"
} >"$out/$id.yaml"

{
  header installer
  echo "InstallerType: wix"
  echo "Scope: user"
  echo "UpgradeBehavior: install"
  echo "Installers:"
  for kind in win32:x86 win64:x64; do
    msi=bmi-kalkulacka-$version-${kind%%:*}.msi
    [ -f "$dist/$msi" ] || { echo "make-winget: $dist/$msi is missing" >&2; exit 1; }
    product_code=$(msiinfo export "$dist/$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t\([^[:space:]]*\).*$/\1/p')
    [ -n "$product_code" ] || { echo "make-winget: no product code in $msi" >&2; exit 1; }
    echo "- Architecture: ${kind#*:}"
    echo "  InstallerUrl: $url/$msi"
    echo "  InstallerSha256: $(sha256sum "$dist/$msi" | cut -d' ' -f1 | tr '[:lower:]' '[:upper:]')"
    echo "  ProductCode: '$product_code'"
  done
  echo "ManifestType: installer"
  echo "ManifestVersion: $manifest_version"
} >"$out/$id.installer.yaml"

locale() {
  header "$1"
  echo "PackageLocale: $2"
  if [ "$1" = defaultLocale ]; then
    echo "Publisher: BMI kalkulačka authors"
    echo "PackageName: BMI kalkulačka"
    echo "License: MIT"
  fi
  echo "ShortDescription: $3"
  echo "ManifestType: $1"
  echo "ManifestVersion: $manifest_version"
}
locale defaultLocale sk-SK "Vypočíta index telesnej hmotnosti (BMI) z váhy a výšky." >"$out/$id.locale.sk-SK.yaml"
locale locale en-US "Computes the body-mass index (BMI) from weight and height." >"$out/$id.locale.en-US.yaml"
