#!/usr/bin/env bash
# Start-up benchmark (prints figures; it is never a timed test). Under one Wine
# session it starts, alternately, (a) a bare Win32 window of the program's
# size, (b) the platform floor: that window with the program's manifest
# (version 6 common controls) decoding the photograph with the system's image
# decoder, (c) the design floor: the main window as designed, in plain Win32
# (its controls, fonts, icon, photograph and white result panel, and the
# window of the task-bar button; no layout to read, nothing for screen
# readers), and (d) the program; medians of time to the idle loop, CPU time
# and peak working set, with (d)/(a), (d)/(b) and (d)/(c) (the time's also as
# the median of each round's ratio). Then the program's CPU time over 10 idle
# seconds and for one "vypočítaj".
#
#   tests/benchmark/startup.sh [RUNS]    (default 16 starts of each: four times
#                                         each order of the driver's square)
#
# All four are the win64 preset's builds (RelWithDebInfo), stripped as they
# would ship.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
runs=${1:-16}

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target bmi-kalkulacka startup_bare_window startup_platform_floor startup_design_floor \
  startup_driver

out=build/startup
mkdir -p "$out"
for exe in app/bmi-kalkulacka tests/benchmark/startup/startup_bare_window \
           tests/benchmark/startup/startup_platform_floor tests/benchmark/startup/startup_design_floor \
           tests/benchmark/startup/startup_driver; do
  x86_64-w64-mingw32-strip -o "$out/$(basename "$exe").exe" "build/win64/$exe.exe"
done
ls -l "$out"/*.exe | awk '{ printf "%10d bytes  %s\n", $5, $NF }'

# Wine sees / as drive Z:.
windows_path() { echo "Z:$(echo "$root/$1" | tr / '\\')"; }
tests/session/wine-session.sh /usr/lib/wine/wine64 "$out/startup_driver.exe" "$runs" \
  "$(windows_path "$out/startup_bare_window.exe")" \
  "$(windows_path "$out/startup_platform_floor.exe")" \
  "$(windows_path "$out/startup_design_floor.exe")" \
  "$(windows_path "$out/bmi-kalkulacka.exe")"
