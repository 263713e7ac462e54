#!/usr/bin/env bash
# Static checks of the 32-bit shipping build, which nothing here can run:
# every program is 32-bit Windows code and imports only system DLLs.
#   tests/check-shipping-build.sh BUILD_DIR
set -euo pipefail
build=$1
system_dlls='^(ADVAPI32|COMCTL32|COMDLG32|GDI32|KERNEL32|MSVCRT|OLE32|OLEAUT32|SHELL32|USER32|UXTHEME|WINDOWSCODECS)\.DLL$'
status=0
for exe in "$build"/app/*.exe "$build"/tests/*.exe "$build"/tests/e2e/*.exe; do
  format=$(i686-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
  if [ "$format" != "pei-i386" ]; then
    echo "FAIL $exe: $format, not 32-bit Windows code"; status=1; continue
  fi
  others=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr '[:lower:]' '[:upper:]' |
    grep -Ev "$system_dlls" || true)
  if [ -n "$others" ]; then
    echo "FAIL $exe imports $others"; status=1; continue
  fi
  echo "ok   $exe"
done
exit $status
