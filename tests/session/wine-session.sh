#!/usr/bin/env bash
# Runs a command inside a Wine session of the project's own: an Xvfb display,
# a Wine prefix under build/ with a virtual desktop (no window manager here, and
# without one Wine waits about 2 s whenever a top-level window is hidden or
# destroyed), and a persistent wineserver so each process starts in ~0.1 s.
# Everything it started is stopped when the command ends.
#
#   tests/session/wine-session.sh COMMAND [ARG...]
#
# The command sees DISPLAY, WINEPREFIX, WINEDEBUG and LOCPATH (glibc locales
# sk_SK.UTF-8 and en_US.UTF-8, which Wine needs to take a locale from LANG).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
root=$bmi_root

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH=$root/build/locales

# One session per prefix at a time: a second one would stop the first's
# wineserver. It waits here instead. No process the session starts inherits
# the lock (each is started with 9>&- and 7>&-): Wine's system processes run
# in sessions of their own, and one that a crashed server had left frozen
# held the prefix for as long as it was there.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock -w 600 9 || { echo "Wine prefix $WINEPREFIX is busy" >&2; exit 1; }

started_xvfb=""
started_xvfb32=""
wine32_session=""
command_pid=""
cleanup() {
  # Stopped while wineboot made a prefix: its process first, so that it
  # starts no server again once the server is gone.
  if [ -n "$bmi_making" ]; then
    kill "$bmi_making" 2>/dev/null || true
    wait "$bmi_making" 2>/dev/null || true
  fi
  # Stopped while the command ran: the command first, then everything of
  # the prefixes that is left, the servers, Wine's system processes (frozen
  # ones too), the desktop keepers and the command's own processes. A server
  # that -k did not reach is ended with them.
  [ -z "$command_pid" ] || bmi_end_tree "$command_pid"
  "$bmi_wineserver" -k 2>/dev/null || true
  bmi_end_prefix_processes --wine "$WINEPREFIX"
  if [ -n "$wine32_session" ]; then
    WINEPREFIX=$BMI_WINE32_PREFIX bmi_server32 -k 2>/dev/null || true
    bmi_end_prefix_processes --wine "$BMI_WINE32_PREFIX"
    bmi_end_prefix_processes --wine "$root/build/wineprefix32-template"
  fi
  local left
  left=$(bmi_descendants $$ | grep -vxF -f <(printf '%s\n' $started_xvfb $started_xvfb32 $BASHPID) || true)
  [ -z "$left" ] || kill -9 $left 2>/dev/null || true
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
# the middle of making the prefix or running the command (every long step
# is waited for with wait, which a signal interrupts); the EXIT trap then
# cleans up. Without these, a Ctrl-C that wineboot survived let the script
# go on, and a stop left the new prefix's wineserver running.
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

# Display: a fresh Xvfb on the first free number.
if [ -z "${BMI_KEEP_DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 9>&- &
  started_xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start" >&2; exit 1; }
fi

# The prefix (made once; made again when it is not whole), its persistent
# server, the system processes and the desktop (prefix.sh).
bmi_start_session64 9>&- || exit 1

# --- 32-bit mode (BMI_WINE32=1) --------------------------------------------
# The shipping build's programs run under 32-bit Wine emulated by qemu-i386
# (tests/session/wine32/setup.sh builds it under build/wine32; tests/session/wine32/wine runs a
# program in it). They get a display of their own and no virtual desktop: the
# virtual desktop's explorer crashes under emulation. They also get a fresh
# prefix for every session, copied from a template made once: background
# services often crash under emulation when a server stops them, and a prefix
# reused after that lets programs start without a working desktop.
if [ -n "${BMI_WINE32:-}" ]; then
  "$root/tests/session/wine32/setup.sh" >/dev/null

  export BMI_WINE32_PREFIX=${BMI_WINE32_PREFIX:-$root/build/wineprefix32}
  exec 7>"$BMI_WINE32_PREFIX.lock"
  flock -w 600 7 || { echo "Wine prefix $BMI_WINE32_PREFIX is busy" >&2; exit 1; }
  wine32_session=1

  n=120
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 9>&- 7>&- &
  started_xvfb32=$!
  export BMI_WINE32_DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb for 32-bit Wine did not start" >&2; exit 1; }

  # The template prefix is made by the 32-bit Wine whose version its marker
  # holds (tests/session/wine32/setup.sh records the version), and made again when
  # that changed. It is marked ready only when it is whole. Under emulation
  # its wineboot has lost its wineserver (the server crashed): then it is
  # made once more.
  template=$root/build/wineprefix32-template
  wine32_version=$(cat "$root/build/wine32/version")
  make_template() {
    local -x WINEPREFIX=$template
    bmi_server32 -k 2>/dev/null || true
    bmi_end_prefix_processes --wine "$template"
    rm -rf "$template"
    mkdir -p "$template"
    bmi_server32 -p >/dev/null 2>"$template.server.log" </dev/null
    # wineboot's own process may hang at its end under emulation; its work
    # is done when the time-out ends it.
    LANG=en_US.UTF-8 BMI_WINE32_PREFIX=$template timeout 600 "$bmi_wine32" wineboot --init \
      >"$template.wineboot.log" 2>&1 </dev/null || true
    local server_lost=""
    bmi_prefix_server "$template" >/dev/null || server_lost=1
    bmi_server32 -k 2>/dev/null || true
    bmi_server32 -w 2>/dev/null || true
    bmi_end_prefix_processes --wine "$template"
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
      make_template 9>&- 7>&- || status=$?
      [ $status -eq 0 ] && break
      echo "wine-session: the 32-bit template prefix was not made (attempt $attempt): $template_problem" >&2
      cat "$template.server.log" >&2
      tail -n 20 "$template.wineboot.log" >&2
      if [ $status -ne 2 ] || [ $attempt -eq 2 ]; then exit 1; fi
    done
  fi
  # A fresh copy of the template, its server, the system processes and the
  # desktop (prefix.sh).
  bmi_start_wine32 9>&- 7>&- || exit 1
fi

# The command, waited for with wait, so that a stop ends the session (and
# the command with it) at once instead of after the command. Its standard
# input is the session's own.
"$@" <&0 9>&- 7>&- &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit $status
