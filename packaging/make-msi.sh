#!/usr/bin/env bash
# Builds the installer from packaging/bmi-kalkulacka.wxs with wixl, byte for
# byte the same for the same files:
#   packaging/make-msi.sh x86|x64 VERSION PRODUCT_CODE SOURCE_FOLDER OUTPUT.msi
# SOURCE_FOLDER holds bmi-kalkulacka.exe, README.txt, LICENSE.txt and
# THIRD-PARTY-NOTICES.txt; the icon is the program's (resources). Every time
# in the installer is SOURCE_DATE_EPOCH (else the last commit's): the files'
# in the cabinet, and the summary's creation and last save, through
# faketime; its package code, random in wixl, is made from the content.
#
# wixl 0.101 writes its tables in the neutral code page and fails on a
# letter outside Windows-1252 (the "č" of the name). So the texts go through
# wixl as ASCII escapes ({U+010D}), and afterwards the database is given the
# Central European code page 1250 (Slovak) and every table that holds an
# escape is written again with the letters themselves.
set -euo pipefail
arch=${1:?usage: make-msi.sh x86|x64 VERSION PRODUCT_CODE SOURCE_FOLDER OUTPUT.msi}
version=${2:?}
product_code=${3:?}
source=$(cd "${4:?}" && pwd)
output=${5:?}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
for tool in wixl msibuild msiinfo faketime; do
  command -v "$tool" >/dev/null ||
    { echo "make-msi: $tool is missing: install the Debian packages wixl, msitools and faketime" >&2; exit 1; }
done
case $arch in
  x86) template="Intel;1051" ;;
  x64) template="x64;1051" ;;
  *) echo "make-msi: unknown architecture $arch" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every tool that writes the installer sees the release's time.
at_epoch() { TZ=UTC faketime -f "@$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" "$@"; }
escape() { perl -CSD -pe 's/([^\x00-\x7f])/sprintf("{U+%04X}", ord $1)/ge'; }
unescape() { perl -CSD -pe 's/\{U\+([0-9A-F]{4})\}/chr hex $1/ge'; }

mkdir "$work/files"
for file in bmi-kalkulacka.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  cp "$source/$file" "$work/files/"
done
cp "$root/resources/mainicon.ico" "$work/files/bmi-kalkulacka.ico"
touch -d "@$SOURCE_DATE_EPOCH" "$work/files"/*
size_kb=$(( ($(cat "$work/files"/*.exe "$work/files"/*.txt | wc -c) + 1023) / 1024 ))
escape <"$root/packaging/bmi-kalkulacka.wxs" >"$work/bmi-kalkulacka.wxs"
(cd "$work/files" && at_epoch wixl -a "$arch" -D Arch="$arch" -D Version="$version" \
  -D ProductCode="$product_code" -D Source=. -D SizeKB="$size_kb" \
  -o "$work/raw.msi" "$work/bmi-kalkulacka.wxs")

printf '\r\n\r\n1250\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
at_epoch msibuild "$work/raw.msi" -i "$work/_ForceCodepage.idt"
mkdir "$work/tables"
for table in $(msiinfo tables "$work/raw.msi" | LC_ALL=C sort); do
  case $table in _*) continue ;; esac
  msiinfo export "$work/raw.msi" "$table" >"$work/tables/$table.idt"
  if grep -q '{U+[0-9A-F]\{4\}}' "$work/tables/$table.idt"; then
    unescape <"$work/tables/$table.idt" >"$work/tables/$table.fixed.idt"
    mv "$work/tables/$table.fixed.idt" "$work/tables/$table.idt"
    at_epoch msibuild "$work/raw.msi" -i "$work/tables/$table.idt"
  fi
done
if msiinfo export "$work/raw.msi" Property | grep -q '{U+'; then
  echo "make-msi: an escape was left in the installer" >&2; exit 1
fi

# The summary: its texts with their letters, and the package code, first a
# fixed one and then one made from the SHA-256 of the package holding it, so
# that the code changes exactly when the content does.
subject="BMI kalkulačka $version"
author="BMI kalkulačka authors"
at_epoch msibuild "$work/raw.msi" -s "$subject" "$author" "$template" "{00000000-0000-0000-0000-000000000000}"
hash=$(sha256sum "$work/raw.msi" | cut -c1-32 | tr '[:lower:]' '[:upper:]')
# A version 4 layout (random-looking), as Windows Installer's own codes.
package_code="{${hash:0:8}-${hash:8:4}-4${hash:13:3}-$(printf '%X' $(( (0x${hash:16:1} & 0x3) | 0x8 )))${hash:17:3}-${hash:20:12}}"
at_epoch msibuild "$work/raw.msi" -s "$subject" "$author" "$template" "$package_code"
touch -d "@$SOURCE_DATE_EPOCH" "$work/raw.msi"
mv "$work/raw.msi" "$output"
