#!/usr/bin/env bash
# Runs a command inside a Wine session of the project's own: an Xvfb display,
# a Wine prefix under build/ with a virtual desktop (no window manager here, and
# without one Wine waits about 2 s whenever a top-level window is hidden or
# destroyed), and a persistent wineserver so each process starts in ~0.1 s.
# Everything it started is stopped when the command ends.
#
#   tests/wine-session.sh COMMAND [ARG...]
#
# The command sees DISPLAY, WINEPREFIX, WINEDEBUG and LOCPATH (glibc locales
# sk_SK.UTF-8 and en_US.UTF-8, which Wine needs to take a locale from LANG).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH=$root/build/locales

# One session per prefix at a time: a second one would stop the first's
# wineserver. It waits here instead.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock -w 600 9 || { echo "Wine prefix $WINEPREFIX is busy" >&2; exit 1; }

started_xvfb=""
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$started_xvfb" ]; then
    kill "$started_xvfb" 2>/dev/null || true
    wait "$started_xvfb" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# Locales: a private copy, so nothing outside build/ changes.
mkdir -p "$LOCPATH"
for loc in sk_SK en_US; do
  if [ ! -d "$LOCPATH/$loc.UTF-8" ]; then
    localedef -i "$loc" -f UTF-8 "$LOCPATH/$loc.UTF-8" 2>/dev/null ||
      [ -d "$LOCPATH/$loc.UTF-8" ] || { echo "localedef $loc failed" >&2; exit 1; }
  fi
done

# Display: a fresh Xvfb on the first free number.
if [ -z "${BMI_KEEP_DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started_xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start" >&2; exit 1; }
fi

# Prefix: made once, with a virtual desktop of 1024 x 768.
if [ ! -f "$WINEPREFIX/.bmi-ready" ]; then
  mkdir -p "$WINEPREFIX"
  LANG=en_US.UTF-8 "$wine" wineboot --init >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.bmi-ready"
fi
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -p
# The first Wine process starts the session's system processes (services,
# the desktop's explorer); they inherit its output. Start them here, away from
# any pipe a later caller waits on to close.
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null

set +e
"$@"
status=$?
set -e
exit $status
