#!/usr/bin/env bash
# Every call of the program that acquires something from the system goes
# through the acquisition switch (gui::acquire in gui/win32.h), so the fault
# walk can fail it. Lists each call in gui/, window/ and app/ that names such
# a function directly; exits non-zero when there is one.
#   tests/faults/check-calls.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
functions='CreateWindowExW|CreateWindowW|CreateDialog(Indirect)?ParamW|DialogBox(Indirect)?ParamW|MessageBoxW|RegisterClassExW|RegisterClassW|GetDC|GetDCEx|GetWindowDC|BeginPaint|CreateCompatibleDC|CreateDCW|CreateDIBSection|CreateCompatibleBitmap|CreateBitmap|CreateFontIndirectW|CreateFontW|CreateSolidBrush|CreatePen|CreateRectRgn|SelectObject|LoadImageW|LoadIconW|LoadCursorW|LoadBitmapW|CopyImage|CreateIconIndirect|SetWindowSubclass|CoCreateInstance|TaskDialogIndirect|OpenClipboard|GlobalAlloc|HeapAlloc|VirtualAlloc|CreateMenu|CreatePopupMenu|LoadLibraryW|LoadLibraryExW|LoadLibraryA|CreateStdAccessibleObject|CreateStdAccessibleProxyW|AccessibleObjectFromWindow|LresultFromObject|LoadRegTypeLib|LoadTypeLibEx'
# Not acquisitions: the owner of a selection puts the DC's previous object
# back. The imaging
# component's calls run inside CheckImaging, which asks the switch first.
# The screen readers' library (gui/assistive_libraries.*) declares and
# defines its functions by the system's names; each asks the switch.
allowed='^gui/handles\.h:.*SelectObject\(dc, previous\)|^gui/picture\.cpp:[0-9]+:    return CoCreateInstance\('
allowed+='|^gui/assistive_libraries\.(h|cpp):[0-9]+:(HRESULT|LRESULT) (CreateStdAccessibleObject|AccessibleObjectFromWindow|LresultFromObject|LoadRegTypeLib|LoadTypeLibEx)\((HWND|REFIID|REFGUID|const wchar_t\*) '
# A listing that fails, or finds no file, fails the check: it checked nothing.
# grep's status 1 is "no call found"; 2 is an error.
files=$(git ls-files 'gui/*.cpp' 'gui/*.h' 'window/*.cpp' 'window/*.h' 'app/*.cpp' 'app/*.h' | grep -v '^gui/win32\.h$') ||
  { echo "acquisitions: no source file to check" >&2; exit 1; }
mapfile -t files <<<"$files"
# Calls by name, also written '::Name(' (not through 'acquire::').
found=$(grep -nE "(^|[^A-Za-z0-9_:\"]|[^A-Za-z0-9_:]::)($functions)\(" "${files[@]}") || [ $? -eq 1 ] ||
  { echo "acquisitions: grep failed" >&2; exit 1; }
found=$(grep -vE "$allowed" <<<"$found" || true)
# An object of the program's own that the system holds (a screen reader's
# COM object) is made through acquire::New, never with a bare new.
made=$(grep -nE '(^|[^A-Za-z0-9_"])new [A-Za-z_:<>]+\(' "${files[@]}") || [ $? -eq 1 ] ||
  { echo "acquisitions: grep failed" >&2; exit 1; }
found=$(printf '%s\n%s\n' "$found" "$made" | grep -v '^$' || true)
# Calls through a function pointer found at run time name it in the switch.
found=$(grep -vE 'acquire::TaskDialogIndirect' <<<"$found" || true)
if [ -n "$found" ]; then
  echo "calls that acquire without the switch (use gui::acquire):"
  echo "$found"
  exit 1
fi
echo "acquisitions: every call in ${#files[@]} files goes through the switch"
