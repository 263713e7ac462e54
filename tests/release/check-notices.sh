#!/usr/bin/env bash
# The notices travel with what the program carries:
#   tests/release/check-notices.sh RELEASE_DIR
# For each program of the release (RELEASE_DIR/win32 and /win64, as
# tests/release/check-reproducible.sh leaves them, with the link map of its build as
# link.map): every library and start-up object of the toolchain that the map
# shows linked in is named in THIRD-PARTY-NOTICES.txt with its Debian
# package, and the copyright file of that package is in it whole; the
# installer holds the same notices as the zip, and README.txt points at
# them. Then the check must fail: the notices maker refuses a map that links
# a library of no package, and this check refuses notices that leave out one
# package's text.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
release=$(cd "${1:?usage: check-notices.sh RELEASE_DIR}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The toolchain's files in a link map: archives a member was taken from,
# object files loaded; not the build's own (relative paths).
linked() {
  { sed -n '/^Archive member included/,/^Discarded input sections/s|^\(/[^ (]*\.a\)(.*|\1|p' "$1"
    sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$1"; } | LC_ALL=C sort -u
}
# The copyright text Debian gives package $1: its own, or a dependency's of
# the same source.
copyright_file() {
  local dependency
  [ -f "/usr/share/doc/$1/copyright" ] && { echo "/usr/share/doc/$1/copyright"; return; }
  for dependency in $(dpkg-query -W -f='${Depends}' "$1" | tr ',' '\n' | sed 's/[ (|:].*//; s/^ *//'); do
    [ "$(dpkg-query -W -f='${source:Package}' "$dependency" 2>/dev/null)" = "$(dpkg-query -W -f='${source:Package}' "$1")" ] &&
      [ -f "/usr/share/doc/$dependency/copyright" ] && { echo "/usr/share/doc/$dependency/copyright"; return; }
  done
  return 1
}
# check_notices MAP NOTICES: prints what is missing; fails when anything is.
check_notices() {
  local map=$1 notices=$2 text file package problems=0 count=0
  text=$(tr -d '\r' <"$notices")
  while IFS= read -r file; do
    count=$((count + 1))
    package=$(dpkg -S "$(realpath -e "$file" 2>/dev/null || echo "$file")" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1) ||
      true
    if [ -z "$package" ]; then
      echo "  ${file##*/}: linked, of no Debian package"; problems=1; continue
    fi
    if ! grep -q -E "^  $(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$package") [^ ]+:.* $(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"${file##*/}")( |$)" <<<"$text"; then
      echo "  ${file##*/} ($package): not named in the notices"; problems=1; continue
    fi
    if ! python3 -c 'import sys; sys.exit(open(sys.argv[1], encoding="utf-8").read() not in open(sys.argv[2], encoding="utf-8").read().replace("\r\n", "\n"))' \
         "$(copyright_file "$package")" "$notices"; then
      echo "  ${file##*/} ($package): its package's copyright text is not in the notices"; problems=1
    fi
  done < <(linked "$map")
  [ $count -gt 0 ] || { echo "  the map names no library of the toolchain"; problems=1; }
  return $problems
}

status=0
for kind in win32 win64; do
  folder=$release/$kind
  if problems=$(check_notices "$folder/link.map" "$folder/THIRD-PARTY-NOTICES.txt"); then
    echo "ok   $kind: each of the $(linked "$folder/link.map" | wc -l) linked libraries and objects has its notice"
  else
    echo "FAIL $kind: notices missing:"; echo "$problems"; status=1
  fi
  grep -q 'THIRD-PARTY-NOTICES.txt' "$folder/README.txt" && echo "ok   $kind: README.txt names the notices" ||
    { echo "FAIL $kind: README.txt does not name THIRD-PARTY-NOTICES.txt"; status=1; }
  msi=$(ls "$release"/bmi-kalkulacka-*-$kind.msi)
  mkdir "$scratch/$kind"
  (cd "$scratch/$kind" && msiextract "$msi" >/dev/null)
  in_msi=$(find "$scratch/$kind" -name THIRD-PARTY-NOTICES.txt)
  if [ -n "$in_msi" ] && cmp -s "$in_msi" "$folder/THIRD-PARTY-NOTICES.txt"; then echo "ok   $kind: the installer holds the notices"
  else echo "FAIL $kind: the installer does not hold the zip's notices"; status=1; fi
done

# The checks can fail. A library of no package linked in: the notices maker
# refuses it, and so does this check.
stray=$scratch/stray/libstray.a
mkdir -p "${stray%/*}" && : >"$stray"
sed "/^Archive member included/a $stray(stray.o)\n                              main.o (stray)" "$release/win32/link.map" >"$scratch/stray.map"
mkdir "$scratch/build"
if "$root/packaging/make-notices.sh" "$scratch/stray.map" "$scratch/build" "$scratch/stray-notices.txt" 2>"$scratch/refused"; then
  echo "FAIL the notices maker accepted a library of no package"; status=1
else
  echo "ok   the notices maker refuses a library with no notice: $(head -n 1 "$scratch/refused")"
fi
check_notices "$scratch/stray.map" "$release/win32/THIRD-PARTY-NOTICES.txt" >/dev/null &&
  { echo "FAIL the check accepted a library of no package"; status=1; } || echo "ok   the check refuses it too"
# Notices without the text of the run time's package.
tr -d '\r' <"$release/win32/THIRD-PARTY-NOTICES.txt" | python3 -c '
import sys
text = sys.stdin.read()
doc = open(sys.argv[1], encoding="utf-8").read()
sys.stdout.write(text.replace(doc, ""))' "$(copyright_file mingw-w64-i686-dev)" >"$scratch/short.txt"
check_notices "$release/win32/link.map" "$scratch/short.txt" >/dev/null &&
  { echo "FAIL the check accepted notices without mingw-w64's text"; status=1; } ||
  echo "ok   the check refuses notices without mingw-w64's text"
exit $status
