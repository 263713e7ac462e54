# Sourced by the Wine session (wine-session.sh) and the runner
# (run-once-more.sh): a session's prefixes, their servers and their
# processes, and how each is made, started, watched and ended.
#
# A process belongs to a prefix by its environment (WINEPREFIX=...): Wine's
# own processes, the session's tools, the test programs and their runners
# all carry it. A Wine process whose wineserver has gone does not end: every
# thread waits for ever on a pipe whose other end it holds itself (seen here
# after the server crashed: services.exe, both winedevice.exe, plugplay.exe,
# svchost.exe, rpcss.exe and explorer.exe /desktop, each in a session of its
# own, out of reach of a stop of the run's process group). So whatever ends
# a session, or finds its server gone, ends the prefix's processes itself.
#
# The session records the server it started in PREFIX.server.pid and the
# server's messages in PREFIX.server.log; a server lost while a run used it
# leaves its log as PREFIX.server.log.ID once the prefix is made again.

bmi_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bmi_root=$(cd "$bmi_session_dir/../.." && pwd)
bmi_wine=/usr/lib/wine/wine64
bmi_wineserver=/usr/lib/wine/wineserver
bmi_wine32=$bmi_session_dir/wine32/wine
# The virtual desktop of the 64-bit prefix: the display's size, which the
# window laid out at 192 DPI needs.
bmi_desktop_size=1280x1024

# Whether the process $1 runs: exists and is no zombie. The first process of
# these machines reaps no orphan, so a daemon that died (a crashed
# wineserver) stays a zombie, which kill -0 still finds.
bmi_alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  case ${stat%% *} in Z | X) return 1 ;; esac
}

# Whether the process $2 belongs to the prefix $1.
bmi_of_prefix() { { tr '\0' '\n' <"/proc/$2/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$1"; }

# This shell and every process it runs inside, one id a line: never ended
# from here.
bmi_own_processes() {
  local pid=$BASHPID
  echo $$
  while [ "$pid" -gt 1 ] 2>/dev/null; do
    echo "$pid"
    pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null) || break
  done
}

# The processes of the prefix $1, one id a line, but this shell and those it
# runs inside; with --wine, only Wine's (its loader, its server, or the
# emulator that runs a 32-bit one), not the runners, CTest or the display.
bmi_prefix_processes() {
  local only_wine=""
  if [ "$1" = --wine ]; then
    only_wine=1
    shift
  fi
  local own environ pid exe
  own=$(bmi_own_processes)
  for environ in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    grep -qxF "$pid" <<<"$own" && continue
    if [ -n "$only_wine" ]; then
      exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
      case ${exe##*/} in
        wine* | qemu-i386*) ;;
        *) continue ;;
      esac
    fi
    echo "$pid"
  done
}

# Ends the processes of the prefix (the same arguments) at once: a frozen
# Wine process answers nothing else.
bmi_end_prefix_processes() {
  local pids
  pids=$(bmi_prefix_processes "$@")
  [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
}

# The id of the prefix $1's wineserver; fails when none runs.
bmi_prefix_server() {
  local pid
  for pid in $(pgrep '^wineserver'); do
    bmi_alive "$pid" && bmi_of_prefix "$1" "$pid" && echo "$pid" && return 0
  done
  return 1
}

# The server the session started for the prefix $1, as it recorded it; fails
# when that one no longer runs.
bmi_session_server() {
  local pid
  pid=$(cat "$1.server.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && bmi_alive "$pid" && bmi_of_prefix "$1" "$pid" && echo "$pid"
}

# Whether the server log $1 says that the server crashed (its SIGSEGV handler
# writes this line before it aborts).
bmi_server_crashed() { grep -q '^wineserver crashed' "$1" 2>/dev/null; }

# The one server of the prefix in WINEPREFIX ($1: the wineserver command),
# persistent, so that each process starts in about 0.1 s; its messages (a
# list of what it still held when it was stopped has been seen) go to the
# log, not into any caller's output.
bmi_start_server() {
  local server=$1 pid
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  rm -f "$WINEPREFIX.server.pid"
  "$server" -p >/dev/null 2>"$WINEPREFIX.server.log" </dev/null
  pid=$(bmi_prefix_server "$WINEPREFIX") || {
    echo "wine-session: the wineserver of $WINEPREFIX did not start:" >&2
    cat "$WINEPREFIX.server.log" >&2
    return 1
  }
  echo "$pid" >"$WINEPREFIX.server.pid"
}

# Wine's own fonts (Debian's fonts-wine): Marlett, whose glyphs are the title
# bar's minimise, maximise and close boxes, Tahoma and the rest. Wine looks
# for them in its data folder through a Windows path, which Debian's layout
# makes "Z:\usr\lib\wine\..\..\share\wine\fonts"; Wine refuses a path
# with ".." in it, so it finds none of them, and the boxes came out as the
# letters "0", "1" and "r" in a fallback font. The Windows fonts folder of the
# prefix is searched as on Windows: the fonts are copied there.
bmi_install_wine_fonts() {
  local wine_fonts=/usr/share/wine/fonts folder=$1/drive_c/windows/Fonts font
  [ -f "$wine_fonts/marlett.ttf" ] || { echo "Wine's fonts are missing: install fonts-wine" >&2; return 1; }
  mkdir -p "$folder"
  for font in "$wine_fonts"/*; do
    [ -f "$folder/${font##*/}" ] || cp "$font" "$folder/"
  done
}

# The 64-bit prefix in WINEPREFIX, made with a virtual desktop by the Wine
# whose version its marker .bmi-ready holds; made again when that is not the
# installed one, or with --fresh. It is marked ready only when it is whole:
# the registry written and holding the desktop's settings, the system's DLLs
# in place. The long steps are waited for with wait, which a signal
# interrupts (the caller's trap then ends what they started: bmi_making).
bmi_making=""
bmi_make_prefix() {
  local version
  version=$("$bmi_wine" --version)
  if [ "${1:-}" != --fresh ] && [ "$(cat "$WINEPREFIX/.bmi-ready" 2>/dev/null)" = "$version" ]; then
    return 0
  fi
  "$bmi_wineserver" -k 2>/dev/null || true
  "$bmi_wineserver" -w 2>/dev/null || true
  bmi_end_prefix_processes --wine "$WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  LANG=en_US.UTF-8 "$bmi_wine" wineboot --init >"$WINEPREFIX.wineboot.log" 2>&1 </dev/null &
  bmi_making=$!
  wait "$bmi_making" || true
  "$bmi_wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null &
  wait $! || true
  "$bmi_wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$bmi_desktop_size" /f \
    >/dev/null 2>&1 </dev/null &
  wait $! || true
  "$bmi_wineserver" -w &
  wait $!
  bmi_making=""
  local problem=""
  if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    problem="wineboot made no system folder"
  elif ! grep -q "^\"Default\"=\"$bmi_desktop_size\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
    problem="the registry holds no virtual desktop"
  elif ! grep -q '^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\]' "$WINEPREFIX/system.reg"; then
    problem="the system registry is not written"
  fi
  if [ -n "$problem" ]; then
    echo "wine-session: the Wine prefix $WINEPREFIX was not made: $problem; wineboot said:" >&2
    tail -n 20 "$WINEPREFIX.wineboot.log" >&2
    return 1
  fi
  echo "$version" >"$WINEPREFIX/.bmi-ready"
}

# Why the 64-bit prefix in WINEPREFIX, made and marked ready, cannot be used
# as it stands: a stopped or crashed session's processes still running in it,
# or a server that crashed under the last session. Nothing when it can.
bmi_prefix_not_whole() {
  if bmi_server_crashed "$WINEPREFIX.server.log"; then
    echo "the last session's wineserver crashed ($(head -n 1 "$WINEPREFIX.server.log"))"
  elif [ -n "$(bmi_prefix_processes --wine "$WINEPREFIX")" ]; then
    if bmi_prefix_server "$WINEPREFIX" >/dev/null; then
      echo "a stopped session's processes are still running in it"
    else
      echo "processes of the prefix are running without a wineserver"
    fi
  fi
}

# The session's settings that a test or a stopped run may have changed.
bmi_settle_prefix() {
  # A prefix made with a smaller desktop gets the present size.
  if ! grep -q "^\"Default\"=\"$bmi_desktop_size\"" "$WINEPREFIX/user.reg"; then
    "$bmi_wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$bmi_desktop_size" /f \
      >/dev/null 2>&1 </dev/null &
    wait $! || true
  fi
  # A display resolution that a stopped test left set (tests/e2e/resolution_test.cpp
  # sets it while its program starts) would lay out every later program at it.
  if grep -q '^"LogPixels"=' "$WINEPREFIX/user.reg"; then
    "$bmi_wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 </dev/null &
    wait $! || true
  fi
}

# Wine closes the desktop as soon as no program uses it, and the next program
# that needs one starts a new explorer.exe, which inherits that program's
# output: under CTest, the test's pipe, so the test did not end until that
# explorer did. Under emulation (the 32-bit mode) that explorer.exe also
# crashes as it starts, every time, in a thread of its own; when that comes
# before the desktop is ready, the program can make no window. A small
# program (desktop_keeper.c) holds the desktop open for the whole session, so
# no test program starts an explorer.exe.
#
# bmi_keep_desktop COMPILER WINE-COMMAND... builds the keeper once per
# compiler, starts it and waits until the desktop has taken a window, at most
# twice; fails at once when the prefix's server goes meanwhile.
bmi_keep_desktop() {
  local compiler=$1
  shift
  local keeper=$bmi_root/build/desktop-keeper/${compiler%%-*}/desktop_keeper.exe
  if [ ! -f "$keeper" ] || [ "$bmi_session_dir/desktop_keeper.c" -nt "$keeper" ]; then
    mkdir -p "$(dirname "$keeper")"
    "$compiler" -O2 -Wall -Wextra -Werror -municode -mwindows -o "$keeper" "$bmi_session_dir/desktop_keeper.c"
  fi
  local ready=$WINEPREFIX.desktop-ready attempt pid deadline
  for attempt in 1 2; do
    rm -f "$ready"
    "$@" "$keeper" "Z:$ready" >/dev/null 2>&1 </dev/null &
    pid=$!
    disown "$pid"
    deadline=$((SECONDS + 120))
    while kill -0 "$pid" 2>/dev/null && [ ! -e "$ready" ] && [ $SECONDS -lt $deadline ]; do
      if ! bmi_session_server "$WINEPREFIX" >/dev/null; then
        echo "wine-session: the wineserver of $WINEPREFIX ended while the desktop opened; its log:" >&2
        sed 's/^/    /' "$WINEPREFIX.server.log" >&2
        kill -9 "$pid" 2>/dev/null || true
        return 1
      fi
      sleep 0.2
    done
    [ -e "$ready" ] && return 0
    kill -9 "$pid" 2>/dev/null || true
    echo "wine-session: the desktop of $WINEPREFIX took no window (attempt $attempt)" >&2
  done
  return 1
}

# The 64-bit session in WINEPREFIX: the prefix whole (made again when it is
# not: bmi_prefix_not_whole; with --fresh, always), its server, the system
# processes and the desktop. A desktop that takes no window is one more sign
# of a prefix that is not whole: it is made again once.
bmi_start_session64() {
  local fresh=${1:-} problem attempt
  for attempt in 1 2; do
    problem=$(bmi_prefix_not_whole)
    if [ -n "$problem" ]; then
      echo "wine-session: the prefix $WINEPREFIX is made again: $problem" >&2
      fresh=--fresh
    fi
    [ -z "$fresh" ] || bmi_end_prefix_processes --wine "$WINEPREFIX"
    bmi_make_prefix $fresh || return 1
    bmi_install_wine_fonts "$WINEPREFIX" || return 1
    bmi_settle_prefix
    bmi_start_server "$bmi_wineserver" || return 1
    # The first Wine process starts the session's system processes (services,
    # the desktop's explorer); they inherit its output. Start them here, away
    # from any pipe a later caller waits on to close.
    "$bmi_wine" cmd /c exit >/dev/null 2>&1 </dev/null &
    wait $! || true
    bmi_keep_desktop x86_64-w64-mingw32-gcc-posix "$bmi_wine" && return 0
    fresh=--fresh
  done
  echo "The Wine session's desktop did not open" >&2
  return 1
}

# The 32-bit session in BMI_WINE32_PREFIX (the 32-bit mode of wine-session.sh):
# a fresh copy of the template prefix, its persistent server, and the system
# processes, which the first program starts. The server has been seen to
# crash as that program started, which then waited for it for ever: when the
# server goes or the program does not end in time, all of it is made again,
# at most three times.
bmi_start_wine32() {
  local template=$bmi_root/build/wineprefix32-template attempt
  for attempt in 1 2 3; do
    if WINEPREFIX=$BMI_WINE32_PREFIX bmi_start_wine32_once "$template"; then
      WINEPREFIX=$BMI_WINE32_PREFIX bmi_keep_desktop i686-w64-mingw32-gcc-posix "$bmi_wine32" && return 0
    fi
    echo "wine-session: 32-bit Wine did not start (attempt $attempt) $(cat "$BMI_WINE32_PREFIX.server.log")" >&2
  done
  return 1
}

bmi_start_wine32_once() {
  local template=$1
  bmi_server32 -k 2>/dev/null || true
  bmi_server32 -w 2>/dev/null || true
  bmi_end_prefix_processes --wine "$WINEPREFIX"
  rm -rf "$WINEPREFIX"
  cp -a "$template" "$WINEPREFIX"
  bmi_install_wine_fonts "$WINEPREFIX" || return 1
  bmi_start_server bmi_server32 || return 1
  "$bmi_wine32" hostname.exe >/dev/null 2>&1 </dev/null &
  local first=$! deadline=$((SECONDS + 300))
  while kill -0 "$first" 2>/dev/null; do
    if ! bmi_session_server "$WINEPREFIX" >/dev/null || [ $SECONDS -ge $deadline ]; then
      kill "$first" 2>/dev/null || true
      return 1
    fi
    sleep 0.5
  done
  wait "$first" || true
  bmi_session_server "$WINEPREFIX" >/dev/null
}

# The host's server serves 32-bit prefixes too; it makes a new prefix of the
# kind WINEARCH names.
bmi_server32() { WINEARCH=win32 /usr/lib/wine/wineserver64 "$@"; }

# After the session's server of PREFIX ($2; KIND $1: 64 or 32) was lost
# (LOST: its id, $3): the prefix made again, fresh, with its server and
# desktop, unless another caller did so since. One caller at a time.
bmi_restart_session() {
  local kind=$1 prefix=$2 lost=$3 lock status=0
  exec {lock}>"$prefix.restart.lock"
  flock -w 900 "$lock" || { echo "wine-session: $prefix.restart.lock is held" >&2; return 1; }
  local current
  current=$(cat "$prefix.server.pid" 2>/dev/null || true)
  if [ -n "$current" ] && [ "$current" != "$lost" ] && bmi_session_server "$prefix" >/dev/null; then
    exec {lock}>&-
    return 0
  fi
  [ ! -f "$prefix.server.log" ] || mv "$prefix.server.log" "$prefix.server.log.$lost"
  if [ "$kind" = 32 ]; then
    BMI_WINE32_PREFIX=$prefix bmi_start_wine32 {lock}>&- || status=$?
  else
    WINEPREFIX=$prefix bmi_start_session64 --fresh {lock}>&- || status=$?
  fi
  exec {lock}>&-
  return $status
}

# The processes of the prefixes given (exactly these WINEPREFIX values): Wine's,
# and the displays and tools that the sessions of those prefixes started
# (they carry the prefix too), but this shell and those it runs inside. One
# id a line, with its command line.
bmi_processes_of_prefixes() {
  local own environ pid
  own=$(bmi_own_processes)
  for environ in $(grep -lzxF -f <(printf 'WINEPREFIX=%s\n' "$@") /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    grep -qxF "$pid" <<<"$own" && continue
    printf '%s %s\n' "$pid" "$({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
}

# The prefixes that ./test.sh's sessions use in the checkout $1.
bmi_test_prefixes() {
  local build=$1/build
  printf '%s\n' "$build/wineprefix" "$build/wineprefix32" "$build/wineprefix32-template" \
    "$build/wineprefix-install" "$build/wineprefix-stops" "$build/wineprefix-stops32"
}

# Every process that $1 started, and those they started, one id a line.
bmi_descendants() {
  local next=$1 pid
  while [ -n "$next" ]; do
    next=$(for pid in $next; do pgrep -P "$pid"; done)
    [ -z "$next" ] || printf '%s\n' $next
  done
}

# Ends the process $1 and every process it started, at once (TERM, so that a
# session's own clean-up runs).
bmi_end_tree() {
  kill "$1" $(bmi_descendants "$1") 2>/dev/null || true
}
