#!/usr/bin/env bash
# tests/rules/check-layers.sh finds each kind of include it is there for: the
# tracked code is copied to a scratch checkout, one include is planted at a
# time, and the check must fail naming the file and line of the plant. The
# copy without a plant must pass.
#   tests/rules/check-layers-plants.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
check=$root/tests/rules/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"
git ls-files -z '*.c' '*.cpp' '*.h' | tar -cf - --null -T - | tar -xf - -C "$work"
git -C "$work" init -q && git -C "$work" add -A
failures=0

# FILE INCLUDE WHY: the plant, at the end of FILE.
plant() {
  local file=$1 include=$2 why=$3 output line
  cp "$work/$file" "$work/$file.kept"
  echo "$include" >>"$work/$file"
  line=$(wc -l <"$work/$file")
  if output=$("$check" "$work" 2>&1); then
    echo "FAIL $why: $include in $file passed"
    failures=$((failures + 1))
  elif ! grep -qF "$file:$line:" <<<"$output"; then
    echo "FAIL $why: the check failed without naming $file:$line:"
    sed 's/^/    | /' <<<"$output"
    failures=$((failures + 1))
  else
    echo "ok   $why: $(grep -F "$file:$line:" <<<"$output")"
  fi
  mv "$work/$file.kept" "$work/$file"
}

if output=$("$check" "$work" 2>&1); then
  echo "ok   the copy without a plant: $output"
else
  echo "FAIL the copy without a plant fails:"
  sed 's/^/    | /' <<<"$output"
  failures=$((failures + 1))
fi
plant gui/scale.cpp '#include <windows.h>' "a system header outside the door"
plant tests/outside/process_objects.cpp '#include <psapi.h>' "a test's system header outside the tests' door"
plant gui/form.cpp '#include "bmi/panel.h"' "the core from the GUI layer"
plant gui/controls.cpp '#include "window/unit1.h"' "the main window from the GUI layer"
plant window/unit1.cpp '#include "app/application.h"' "the application from the main window"
plant bmi/evaluation.cpp '#include "gui/form.h"' "the GUI layer from the core"
plant base/base.h '#include "bmi/failures.h"' "the core from the base"
plant gui/layout_reader.cpp '#include "gui/win32.h"' "Windows in the layout reader"
echo "layers' plants: $failures failed"
[ $failures -eq 0 ]
