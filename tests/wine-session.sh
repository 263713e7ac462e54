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

# Whether the process $2 belongs to the prefix $1, by its environment.
of_prefix() { { tr '\0' '\n' <"/proc/$2/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$1"; }
# Whether the prefix $1 has its wineserver running.
prefix_server_running() {
  local pid
  for pid in $(pgrep '^wineserver'); do of_prefix "$1" "$pid" && return 0; done
  return 1
}
# Ends every process of the prefix $1: for when its server is gone and cannot.
end_prefix_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && of_prefix "$1" "$pid"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}

started_xvfb=""
started_xvfb32=""
making_prefix=""
cleanup() {
  # Stopped while wineboot made the prefix: its process first, so that it
  # starts no server again once the server is gone.
  if [ -n "$making_prefix" ]; then
    kill "$making_prefix" 2>/dev/null || true
    wait "$making_prefix" 2>/dev/null || true
  fi
  "$wineserver" -k 2>/dev/null || true
  # A server that a process of the prefix started again as the first one
  # went, or that -k did not reach while it was starting, is ended by its id.
  local pid
  for pid in $(pgrep '^wineserver'); do
    of_prefix "$WINEPREFIX" "$pid" && kill -9 "$pid" 2>/dev/null || true
  done
  if [ -n "${BMI_WINE32_PREFIX:-}" ]; then
    WINEPREFIX=$BMI_WINE32_PREFIX WINEARCH=win32 /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    end_prefix_processes "$BMI_WINE32_PREFIX"
  fi
  if [ -n "$started_xvfb32" ]; then
    kill "$started_xvfb32" 2>/dev/null || true
    wait "$started_xvfb32" 2>/dev/null || true
  fi
  if [ -n "$started_xvfb" ]; then
    kill "$started_xvfb" 2>/dev/null || true
    wait "$started_xvfb" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# A stop (Ctrl-C, a closed terminal, kill) ends the session at once, even in
# the middle of making the prefix (the long steps below are waited for with
# wait, which a signal interrupts); the EXIT trap then cleans up. Without
# these, a Ctrl-C that wineboot survived let the script go on, and a stop
# left the new prefix's wineserver running.
trap 'exit 130' INT
trap 'exit 129' HUP
trap 'exit 143' TERM

# Locales: a private copy, so nothing outside build/ changes.
mkdir -p "$LOCPATH"
for loc in sk_SK en_US; do
  if [ ! -d "$LOCPATH/$loc.UTF-8" ]; then
    localedef -i "$loc" -f UTF-8 "$LOCPATH/$loc.UTF-8" 2>/dev/null ||
      [ -d "$LOCPATH/$loc.UTF-8" ] || { echo "localedef $loc failed" >&2; exit 1; }
  fi
done

# Wine's own fonts (Debian's fonts-wine): Marlett, whose glyphs are the title
# bar's minimise, maximise and close boxes, Tahoma and the rest. Wine looks
# for them in its data folder through a Windows path, which Debian's layout
# makes "Z:\usr\lib\wine\..\..\share\wine\fonts"; Wine refuses a path
# with ".." in it, so it finds none of them, and the boxes came out as the
# letters "0", "1" and "r" in a fallback font. The Windows fonts folder of the
# prefix is searched as on Windows: the fonts are copied there.
wine_fonts=/usr/share/wine/fonts
install_wine_fonts() {
  local folder=$1/drive_c/windows/Fonts font
  [ -f "$wine_fonts/marlett.ttf" ] || { echo "Wine's fonts are missing: install fonts-wine" >&2; exit 1; }
  mkdir -p "$folder"
  for font in "$wine_fonts"/*; do
    [ -f "$folder/${font##*/}" ] || cp "$font" "$folder/"
  done
}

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

# Prefix: made once, with a virtual desktop of 1280 x 1024 (the display's
# size, which the window laid out at 192 DPI needs), by the Wine whose
# version its marker .bmi-ready holds; made again when that is not the
# installed one. It is marked ready only when it is whole: the registry
# written and holding the desktop's settings, the system's DLLs in place.
wine_version=$("$wine" --version)
desktop_size=1280x1024
if [ "$(cat "$WINEPREFIX/.bmi-ready" 2>/dev/null)" != "$wine_version" ]; then
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  LANG=en_US.UTF-8 "$wine" wineboot --init >"$WINEPREFIX.wineboot.log" 2>&1 </dev/null &
  making_prefix=$!
  wait "$making_prefix" || true
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null &
  wait $! || true
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop_size" /f >/dev/null 2>&1 </dev/null &
  wait $! || true
  "$wineserver" -w &
  wait $!
  making_prefix=""
  problem=""
  if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    problem="wineboot made no system folder"
  elif ! grep -q "^\"Default\"=\"$desktop_size\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
    problem="the registry holds no virtual desktop"
  elif ! grep -q '^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\]' "$WINEPREFIX/system.reg"; then
    problem="the system registry is not written"
  fi
  if [ -n "$problem" ]; then
    echo "wine-session: the Wine prefix $WINEPREFIX was not made: $problem; wineboot said:" >&2
    tail -n 20 "$WINEPREFIX.wineboot.log" >&2
    exit 1
  fi
  echo "$wine_version" >"$WINEPREFIX/.bmi-ready"
fi
install_wine_fonts "$WINEPREFIX"
# A prefix made with a smaller desktop gets the present size.
if ! grep -q "^\"Default\"=\"$desktop_size\"" "$WINEPREFIX/user.reg"; then
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop_size" /f >/dev/null 2>&1 </dev/null &
  wait $! || true
fi
# A display resolution that a stopped test left set (tests/e2e/resolution_test.cpp
# sets it while its program starts) would lay out every later program at it.
if grep -q '^"LogPixels"=' "$WINEPREFIX/user.reg"; then
  "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 </dev/null &
  wait $! || true
fi
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# The server's own messages (a list of what it still held when it was stopped
# has been seen) go to a log beside the prefix, not into the command's output.
"$wineserver" -p 2>"$WINEPREFIX.server.log"
# The first Wine process starts the session's system processes (services,
# the desktop's explorer); they inherit its output. Start them here, away from
# any pipe a later caller waits on to close.
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null

# Wine closes the desktop as soon as no program uses it, and the next program
# that needs one starts a new explorer.exe, which inherits that program's
# output: under CTest, the test's pipe, so the test did not end until that
# explorer did. Under emulation (the 32-bit mode below) that explorer.exe
# also crashes as it starts, every time, in a thread of its own; when that
# comes before the desktop is ready, the program can make no window. A small
# program (tests/desktop_keeper.c) holds the desktop open for the whole
# session, so no test program starts an explorer.exe.
#
# keep_desktop COMPILER WINE-COMMAND... builds the keeper once per compiler,
# starts it and waits until the desktop has taken a window, starting it again
# when it could not.
keep_desktop() {
  local compiler=$1
  shift
  local keeper=$root/build/desktop-keeper/${compiler%%-*}/desktop_keeper.exe
  if [ ! -f "$keeper" ] || [ "$root/tests/desktop_keeper.c" -nt "$keeper" ]; then
    mkdir -p "$(dirname "$keeper")"
    "$compiler" -O2 -Wall -Wextra -Werror -municode -mwindows -o "$keeper" "$root/tests/desktop_keeper.c"
  fi
  local ready=$WINEPREFIX.desktop-ready attempt pid deadline
  for attempt in 1 2 3; do
    rm -f "$ready"
    "$@" "$keeper" "Z:$ready" >/dev/null 2>&1 </dev/null &
    pid=$!
    deadline=$((SECONDS + 120))
    while kill -0 "$pid" 2>/dev/null && [ ! -e "$ready" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    [ -e "$ready" ] && return 0
    kill "$pid" 2>/dev/null || true
    echo "wine-session: the desktop took no window (attempt $attempt)" >&2
  done
  echo "The Wine session's desktop did not open" >&2
  exit 1
}
keep_desktop x86_64-w64-mingw32-gcc-posix "$wine"

# --- 32-bit mode (BMI_WINE32=1) --------------------------------------------
# The shipping build's programs run under 32-bit Wine emulated by qemu-i386
# (tests/wine32/setup.sh builds it under build/wine32; tests/wine32/wine runs a
# program in it). They get a display of their own and no virtual desktop: the
# virtual desktop's explorer crashes under emulation. They also get a fresh
# prefix for every session, copied from a template made once: background
# services often crash under emulation when a server stops them, and a prefix
# reused after that lets programs start without a working desktop.
if [ -n "${BMI_WINE32:-}" ]; then
  wine32=$root/tests/wine32/wine
  # The host's server serves 32-bit prefixes too; it makes a new prefix of
  # the kind WINEARCH names.
  server32() { WINEPREFIX=$1 WINEARCH=win32 /usr/lib/wine/wineserver64 "${@:2}"; }
  "$root/tests/wine32/setup.sh" >/dev/null

  export BMI_WINE32_PREFIX=${BMI_WINE32_PREFIX:-$root/build/wineprefix32}
  exec 7>"$BMI_WINE32_PREFIX.lock"
  flock -w 600 7 || { echo "Wine prefix $BMI_WINE32_PREFIX is busy" >&2; exit 1; }

  n=120
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  started_xvfb32=$!
  export BMI_WINE32_DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb for 32-bit Wine did not start" >&2; exit 1; }

  # The template prefix is made by the 32-bit Wine whose version its marker
  # holds (tests/wine32/setup.sh records the version), and made again when
  # that changed. It is marked ready only when it is whole. Under emulation
  # its wineboot has lost its wineserver (the server crashed): then it is
  # made once more.
  template=$root/build/wineprefix32-template
  wine32_version=$(cat "$root/build/wine32/version")
  make_template() {
    server32 "$template" -k 2>/dev/null || true
    end_prefix_processes "$template"
    rm -rf "$template"
    mkdir -p "$template"
    server32 "$template" -p 2>"$template.server.log"
    # wineboot's own process may hang at its end under emulation; its work
    # is done when the time-out ends it.
    LANG=en_US.UTF-8 BMI_WINE32_PREFIX=$template timeout 600 "$wine32" wineboot --init \
      >"$template.wineboot.log" 2>&1 </dev/null || true
    local server_lost=""
    prefix_server_running "$template" || server_lost=1
    server32 "$template" -k 2>/dev/null || true
    server32 "$template" -w 2>/dev/null || true
    end_prefix_processes "$template"
    if [ -n "$server_lost" ] || grep -q 'wineserver crashed' "$template.server.log" "$template.wineboot.log"; then
      template_problem="its wineserver was lost while wineboot ran"
      return 2
    elif [ ! -f "$template/drive_c/windows/system32/kernel32.dll" ]; then
      template_problem="wineboot made no system folder"
    elif ! grep -q '^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\]' "$template/system.reg" 2>/dev/null; then
      template_problem="the system registry is not written"
    elif [ ! -f "$template/user.reg" ]; then
      template_problem="the user registry is not written"
    else
      echo "$wine32_version" >"$template/.bmi-ready"
      return 0
    fi
    return 1
  }
  if [ "$(cat "$template/.bmi-ready" 2>/dev/null)" != "$wine32_version" ]; then
    template_problem=""
    for attempt in 1 2; do
      status=0
      make_template || status=$?
      [ $status -eq 0 ] && break
      echo "wine-session: the 32-bit template prefix was not made (attempt $attempt): $template_problem" >&2
      cat "$template.server.log" >&2
      tail -n 20 "$template.wineboot.log" >&2
      if [ $status -ne 2 ] || [ $attempt -eq 2 ]; then exit 1; fi
    done
  fi
  # The prefix, its persistent server, and the system processes, which the
  # first program starts. The server has been seen to crash as that program
  # started, which then waited for it for ever: when the server goes or the
  # program does not end in time, all of it is made again.
  start_wine32() {
    server32 "$BMI_WINE32_PREFIX" -k 2>/dev/null || true
    server32 "$BMI_WINE32_PREFIX" -w 2>/dev/null || true
    end_prefix_processes "$BMI_WINE32_PREFIX"
    rm -rf "$BMI_WINE32_PREFIX"
    cp -a "$template" "$BMI_WINE32_PREFIX"
    install_wine_fonts "$BMI_WINE32_PREFIX"
    server32 "$BMI_WINE32_PREFIX" -p 2>"$BMI_WINE32_PREFIX.server.log"
    "$wine32" hostname.exe >/dev/null 2>&1 </dev/null &
    local first=$! deadline=$((SECONDS + 300))
    while kill -0 "$first" 2>/dev/null; do
      if ! prefix_server_running "$BMI_WINE32_PREFIX" || [ $SECONDS -ge $deadline ]; then
        kill "$first" 2>/dev/null || true
        return 1
      fi
      sleep 0.5
    done
    wait "$first" || true
    prefix_server_running "$BMI_WINE32_PREFIX"
  }
  for attempt in 1 2 3; do
    start_wine32 && break
    echo "wine-session: 32-bit Wine did not start (attempt $attempt) $(cat "$BMI_WINE32_PREFIX.server.log")" >&2
    [ "$attempt" -lt 3 ] || exit 1
  done
  WINEPREFIX=$BMI_WINE32_PREFIX keep_desktop i686-w64-mingw32-gcc-posix "$wine32"
fi

set +e
"$@"
status=$?
set -e
exit $status
