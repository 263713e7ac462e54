#!/usr/bin/env bash
# Static checks of built Windows programs, for what no run under Wine shows:
#   tests/release/check-shipping-build.sh [--release] win32|win64 PATH...
# PATH is a build folder (every .exe in it) or one .exe. Each program must be
# Windows code of that kind that imports only system DLLs, and hardened:
# ASLR with its relocations kept (high-entropy on win64), DEP, aware of
# terminal servers, no section both writable and executable, no time stamp;
# the program itself (bmi-kalkulacka*.exe) runs in the GUI subsystem and has
# the stack protector linked in; the program itself (bmi-kalkulacka.exe) does
# not import what only screen readers need (oleacc.dll, oleaut32.dll: it
# loads them when one first asks, so that no start pays for them), and has
# no fault-injection switch and no test instrument (tests/support: the counts
# of GDI and USER objects, a canvas's pixels and pen position), found by the
# system functions only they import (GetGuiResources, GetCurrentPositionEx)
# and, where the program has a symbol table (the builds, not the release), by
# their names. --release: no debug sections and no symbols.
set -euo pipefail
release=""
if [ "${1:-}" = --release ]; then release=1; shift; fi
kind=${1:?usage: check-shipping-build.sh [--release] win32\|win64 PATH...}
shift
case $kind in
  win32) objdump=i686-w64-mingw32-objdump format=pei-i386 dll_flags=$((0x8140)) ;;
  win64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 dll_flags=$((0x8160)) ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
system_dlls='^(ADVAPI32|COMCTL32|COMDLG32|GDI32|KERNEL32|MSVCRT|OLE32|OLEACC|OLEAUT32|SHELL32|USER32|UXTHEME|VERSION|WINDOWSCODECS)\.DLL$'

# Unsigned little-endian number of $3 bytes at offset $2 of file $1.
le() { od -An -tu"$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '; }

# The names of sections whose characteristics allow both writing and running.
writable_executable_sections() {
  local exe=$1 pe sections optional i at characteristics
  pe=$(le "$exe" 60 4)
  sections=$(le "$exe" $((pe + 6)) 2)
  optional=$(le "$exe" $((pe + 20)) 2)
  for ((i = 0; i < sections; i++)); do
    at=$((pe + 24 + optional + 40 * i))
    characteristics=$(le "$exe" $((at + 36)) 4)
    # IMAGE_SCN_MEM_EXECUTE 0x20000000, IMAGE_SCN_MEM_WRITE 0x80000000
    if (( (characteristics & 0x20000000) && (characteristics & 0x80000000) )); then
      dd if="$exe" bs=1 skip="$at" count=8 status=none | tr -d '\0'; echo
    fi
  done
}

exes=()
for path in "$@"; do
  if [ -d "$path" ]; then
    mapfile -t -O ${#exes[@]} exes < <(find "$path" -name '*.exe' -not -path '*/CMakeFiles/*' | sort)
  else
    exes+=("$path")
  fi
done
[ ${#exes[@]} -gt 0 ] || { echo "FAIL no programs in $*"; exit 1; }

status=0
for exe in "${exes[@]}"; do
  problems=()
  headers=$("$objdump" -p "$exe" 2>&1 || true)
  found=$(sed -n 's/.*file format //p' <<<"$headers")
  if [ "$found" != "$format" ]; then
    echo "FAIL $exe: $found, not $kind code"; status=1; continue
  fi
  others=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '[:lower:]' '[:upper:]' | grep -Ev "$system_dlls" || true)
  [ -z "$others" ] || problems+=("imports $(echo $others)")

  flags=$((0x$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$headers")))
  (( (flags & dll_flags) == dll_flags )) ||
    problems+=("DllCharacteristics $(printf '%04x' "$flags") lack $(printf '%04x' $((dll_flags & ~flags))) (ASLR, DEP, terminal servers$([ "$kind" = win64 ] && echo ", high-entropy ASLR"))")
  grep -q 'relocations stripped' <<<"$headers" && problems+=("relocations stripped: no ASLR")
  "$objdump" -h "$exe" | grep -q ' \.reloc ' || problems+=("no .reloc section: no ASLR")
  wx=$(writable_executable_sections "$exe")
  [ -z "$wx" ] || problems+=("writable and executable: $(echo $wx)")
  grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' <<<"$headers" || problems+=("a time stamp in the header")
  case $(basename "$exe") in
    bmi-kalkulacka*.exe)
      grep -q '^Subsystem[[:space:]]*00000002' <<<"$headers" || problems+=("not in the GUI subsystem")
      # A small test program may have no function that needs the protector.
      grep -a -q 'stack smashing detected' "$exe" || problems+=("no stack protector") ;;
  esac
  # The shipped program has no fault-injection switch (tests/faults): only
  # its test build reads BMI_FAULTS.
  if [ "$(basename "$exe")" = bmi-kalkulacka.exe ] && grep -a -q 'BMI_FAULTS' "$exe"; then
    problems+=("carries the fault-injection switch (BMI_FAULTS)")
  fi
  if [ "$(basename "$exe")" = bmi-kalkulacka.exe ]; then
    assistive=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '[:lower:]' '[:upper:]' | grep -E '^(OLEACC|OLEAUT32)\.DLL$' || true)
    [ -z "$assistive" ] || problems+=("imports what only screen readers need, loaded at every start: $(echo $assistive)")
  fi
  # The test instruments are linked only into the test programs and the test
  # builds of the program.
  if [ "$(basename "$exe")" = bmi-kalkulacka.exe ]; then
    imported=$(grep -owE 'GetGuiResources|GetCurrentPositionEx' <<<"$headers" | sort -u || true)
    [ -z "$imported" ] || problems+=("imports what only test instruments use: $(echo $imported)")
    # Their names are searched where there are names: a symbol table that
    # cannot be read, or an empty one in a build, is a failure, not a pass.
    if ! table=$("$objdump" -t "$exe"); then
      problems+=("its symbol table cannot be read ($objdump -t failed)")
    elif [ -z "$release" ] && ! grep -qE '^\[ *[0-9]+\]' <<<"$table"; then
      problems+=("no symbols to search for test instruments (a build keeps its symbol table)")
    else
      instruments=$(grep -oE 'GdiObjectCount|UserObjectCount|WindowDcsInUse|GrowWindowDcCache|TCanvas5Pixel|TCanvas6PenPos' <<<"$table" | sort -u || true)
      [ -z "$instruments" ] || problems+=("carries test instruments: $(echo $instruments)")
    fi
  fi
  if [ -n "$release" ]; then
    debug=$("$objdump" -h "$exe" | awk '$2 ~ /^(\.debug|\/[0-9])/ {print $2}')
    [ -z "$debug" ] || problems+=("debug sections $(echo $debug)")
    symbols=$((0x$(le "$exe" $(($(le "$exe" 60 4) + 12)) 4 | xargs printf '%x')))
    [ "$symbols" -eq 0 ] || problems+=("a symbol table: not stripped")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    status=1
    printf 'FAIL %s:\n' "$exe"; printf '       %s\n' "${problems[@]}"
  else
    echo "ok   $exe"
  fi
done
exit $status
