#!/usr/bin/env bash
# Writes THIRD-PARTY-NOTICES.txt for a program from its link map: every
# library and start-up object of the toolchain that the link brought into the
# program, the Debian package that holds it, and that package's copyright
# file (its copyright and licence texts), with Windows line ends.
#   packaging/make-notices.sh LINK.map BUILD_DIR OUTPUT.txt
# A library counts when the map shows a member of it included; an object file
# counts when the map loads it. The project's own files (relative to or
# under BUILD_DIR) are left out: LICENSE.txt covers them. It fails when a
# linked file belongs to no package or its package has no copyright file, so
# a release never goes out without the notice of something it carries.
#
# The system's import libraries (libkernel32.a, libuser32.a ...) hold only
# the stubs that call the system's DLLs; they come in mingw-w64's run-time
# package (mingw-w64-<arch>-dev) with the rest of that run time, and its
# copyright file is their notice: they are treated like any other library.
#
# Debian puts a package's copyright in /usr/share/doc/PACKAGE/copyright or,
# for a package built with others from one source, in that of a package of
# the same source that it depends on (gcc-mingw-w64-i686-posix: its base
# package gcc-mingw-w64-base); both are looked for.
set -euo pipefail
map=${1:?usage: make-notices.sh LINK.map BUILD_DIR OUTPUT.txt}
build_dir=$(cd "${2:?}" && pwd)
output=${3:?}

# The toolchain's files the link used, with absolute real paths, one a line.
linked_files() {
  {
    # "Archive member included ...": lines that start with ARCHIVE(MEMBER).
    sed -n '/^Archive member included/,/^Discarded input sections/p' "$1" |
      sed -n 's|^\(/[^ (]*\.a\)(.*|\1|p'
    sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$1"
  } | while IFS= read -r file; do realpath -e "$file"; done |
    grep -v "^$build_dir/" | LC_ALL=C sort -u
}

# The package that holds file $1 (its name without the architecture).
package_of() {
  local owner
  owner=$(dpkg -S "$1" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1) || true
  [ -n "$owner" ] && echo "$owner"
}

# The copyright file for package $1: its own, or that of a package of the
# same source it depends on.
copyright_of() {
  local package=$1 source dependency
  if [ -f "/usr/share/doc/$package/copyright" ]; then
    echo "/usr/share/doc/$package/copyright"; return 0
  fi
  source=$(dpkg-query -W -f='${source:Package}' "$package")
  for dependency in $(dpkg-query -W -f='${Depends}' "$package" | tr ',' '\n' | sed 's/[ (|].*//; s/^ *//'); do
    dependency=${dependency%%:*}
    [ -n "$dependency" ] || continue
    if [ "$(dpkg-query -W -f='${source:Package}' "$dependency" 2>/dev/null)" = "$source" ] &&
       [ -f "/usr/share/doc/$dependency/copyright" ]; then
      echo "/usr/share/doc/$dependency/copyright"; return 0
    fi
  done
  return 1
}

mapfile -t files < <(linked_files "$map")
[ ${#files[@]} -gt 0 ] || { echo "make-notices: $map names no library of the toolchain" >&2; exit 1; }

declare -A libraries_of=() copyright=()
failed=0
for file in "${files[@]}"; do
  if ! package=$(package_of "$file"); then
    echo "make-notices: $file is linked into the program but belongs to no Debian package: no notice for it" >&2
    failed=1; continue
  fi
  if [ -z "${copyright[$package]:-}" ]; then
    if ! copyright[$package]=$(copyright_of "$package"); then
      echo "make-notices: $file comes from $package, which has no copyright file: no notice for it" >&2
      failed=1; continue
    fi
  fi
  libraries_of[$package]+=" ${file##*/}"
done
[ $failed -eq 0 ] || exit 1

mapfile -t packages < <(printf '%s\n' "${!libraries_of[@]}" | LC_ALL=C sort)
{
  # A byte-order mark, as README.txt has, so that Notepad reads UTF-8.
  printf '\xef\xbb\xbf'
  echo "THIRD-PARTY NOTICES"
  echo
  echo "bmi-kalkulacka.exe carries, linked into it, code of the libraries below,"
  echo "the run time of the compiler that built it (mingw-w64 and GCC, as Debian"
  echo "packages them). Their copyright notices and licence texts follow, as"
  echo "Debian ships them; the program's own licence is in LICENSE.txt."
  echo
  echo "Program bmi-kalkulacka.exe obsahuje kód knižníc uvedených nižšie"
  echo "(run-time prekladača mingw-w64 a GCC); ich autorské práva a licencie"
  echo "nasledujú. Licencia samotného programu je v súbore LICENSE.txt."
  echo
  for package in "${packages[@]}"; do
    echo "  $package $(dpkg-query -W -f='${Version}' "$package"):${libraries_of[$package]}"
  done
  # One text once: packages of one source often carry the same file.
  declare -A printed=()
  for package in "${packages[@]}"; do
    sum=$(sha256sum <"${copyright[$package]}")
    [ -z "${printed[$sum]:-}" ] || continue
    printed[$sum]=1
    echo
    echo "========================================================================"
    for other in "${packages[@]}"; do
      [ "$(sha256sum <"${copyright[$other]}")" = "$sum" ] || continue
      echo "$other $(dpkg-query -W -f='${Version}' "$other"):${libraries_of[$other]}"
    done
    echo "========================================================================"
    echo
    cat "${copyright[$package]}"
  done
} | sed 's/$/\r/' >"$output.tmp"
mv "$output.tmp" "$output"
