#!/usr/bin/env bash
# The layers as HACKING.md's folder table draws them, checked on every
# include of the code (base/, bmi/, gui/, window/, app/):
# - a system header (#include <NAME.h>) comes in only through the program's
#   door, gui/win32.h, or the tests' own, tests/support/test_win32.h (the
#   tests' frameworks, gtest/, gmock/ and benchmark/, are no system headers,
#   and neither are the Linux headers of the 32-bit Wine's emulator fixes,
#   tests/session/wine32/qemu_fixes.c, which is no Windows code);
# - a folder includes only what its row allows: base/ itself; bmi/ base/;
#   gui/ base/ (never bmi/); window/ bmi/, gui/, base/; app/ all of them;
# - the layout reader (gui/layout_reader.*, font_description.h,
#   layout_error.h) and the core include no Windows header at all, not even
#   through gui/win32.h, so that they build on Linux as they are.
# Prints each include that breaks a rule, with its file and line.
#   tests/rules/check-layers.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$root"
# A listing that fails, or lists nothing, fails the check.
listing=$(git ls-files '*.c' '*.cpp' '*.h')
[ -n "$listing" ] || { echo "layers: no C or C++ file to check" >&2; exit 1; }
mapfile -t files <<<"$listing"

allowed() {  # the folders the folder $1 may include, one a line
  case $1 in
    base) echo base ;;
    bmi) printf '%s\n' base bmi ;;
    gui) printf '%s\n' base gui ;;
    window) printf '%s\n' base bmi gui window ;;
    app) printf '%s\n' base bmi gui window app ;;
  esac
}

status=0
checked=0
breaks() {
  echo "$1:$2: $3"
  status=1
}
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
for file in "${files[@]}"; do
  folder=${file%%/*}
  rows=$(allowed "$folder")
  number=0
  while IFS= read -r text; do
    number=$((number + 1))
    [[ $text =~ $include ]] || continue
    checked=$((checked + 1))
    header=${BASH_REMATCH[2]}
    if [ "${BASH_REMATCH[1]}" = "<" ] && [[ $header == *.h ]]; then
      case $file:$header in
        gui/win32.h:* | tests/support/test_win32.h:*) ;;
        tests/*:gtest/* | tests/*:gmock/* | tests/*:benchmark/*) ;;
        tests/session/wine32/qemu_fixes.c:*) ;;
        *) breaks "$file" "$number" "the system header <$header> outside gui/win32.h" ;;
      esac
      continue
    fi
    [ -n "$rows" ] || continue
    case $file in
      bmi/* | gui/layout_reader.* | gui/font_description.h | gui/layout_error.h)
        [ "$header" != gui/win32.h ] || breaks "$file" "$number" "includes gui/win32.h: it builds without Windows"
        ;;
    esac
    included=${header%%/*}
    [ "$included" != "$header" ] || continue  # a standard header, or a sibling's name
    case $included in
      base | bmi | gui | window | app)
        [[ $'\n'$rows$'\n' == *$'\n'$included$'\n'* ]] ||
          breaks "$file" "$number" "$folder/ includes $header: against the layers' direction"
        ;;
    esac
  done <"$file"
done
[ $checked -gt 0 ] || { echo "layers: no include found" >&2; exit 1; }
[ $status -eq 0 ] && echo "layers: ${#files[@]} files, $checked includes, each where the layers allow it"
exit $status
