#!/usr/bin/env bash
# The Wine session when the system under it fails or the run is stopped,
# each case in a session of its own (the prefix build/wineprefix-stops, its
# own display), beside the test session:
#
#   crashed-server  the session's wineserver crashes (SIGSEGV, as Wine's own
#                   crash) while the fault walk's driver runs: the runner ends
#                   it within seconds, says which program, test and run it
#                   was in with the server's log and the program's last lines,
#                   makes the prefix again and runs the command once more,
#                   which passes; before, the walk hung until its time-out.
#   stopped         a session stopped (TERM) while a program runs: within
#                   seconds no process of its prefix is left, no server, no
#                   system process, no desktop keeper, no display.
#   frozen-leftovers a session whose server crashed and which was then
#                   killed outright (SIGKILL, no clean-up) leaves Wine's
#                   system processes frozen without a server; the next
#                   session finds them, makes the prefix again, runs, and
#                   leaves nothing.
#
#   tests/session/check-stops.sh BUILD_WIN64 [CASE...]
#
# BUILD_WIN64 is the win64 build tree (its fault driver and programs). Every
# wait is scaled by BMI_E2E_SLOWDOWN.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/prefix.sh"
build=$(cd "${1:?usage: check-stops.sh BUILD_WIN64 [CASE...]}" && pwd)
shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(crashed-server stopped frozen-leftovers)
slowdown=${BMI_E2E_SLOWDOWN:-1}
prefix=$bmi_root/build/wineprefix-stops
work=$(mktemp -d)
failures=0
checks=0
session_pid=""

# Whatever ends this script ends what it started.
finish() {
  [ -z "$session_pid" ] || bmi_end_tree "$session_pid"
  bmi_end_prefix_processes --wine "$prefix"
  local left
  left=$(bmi_processes_of_prefixes "$prefix" | cut -d' ' -f1)
  [ -z "$left" ] || kill -9 $left 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
  checks=$((checks + 1))
}
ok() {
  echo "ok   $*"
  checks=$((checks + 1))
}

# Waits until the command succeeds or SECONDS (scaled) have passed; fails then.
wait_for() {
  local seconds=$(($1 * slowdown)) deadline
  shift
  deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# A session of the prefix, in the background, running the command; its
# output in $work/$name.log. The session is a process group of its own, so
# that it can be stopped as a run is.
start_session() {
  local name=$1
  shift
  # The test session's own prefix, 32-bit mode and logs of repeats are not
  # this one's: a repeat made here is this check's, not a test's of the run.
  env -u BMI_WINE32 -u BMI_WINE32_PREFIX -u BMI_KEEP_DISPLAY -u DISPLAY -u BMI_SKIPPED_LOG \
    BMI_ONCE_MORE_LOG="$work/once-more.log" WINEPREFIX="$prefix" \
    setsid "$here/wine-session.sh" "$@" >"$work/$name.log" 2>&1 </dev/null &
  session_pid=$!
}

# The processes of the prefix now, one "ID COMMAND" a line.
left_of_prefix() { bmi_processes_of_prefixes "$prefix"; }
nothing_left() { [ -z "$(left_of_prefix)" ]; }
session_server() { bmi_prefix_server "$prefix"; }
# A Windows program of that name runs under Wine (the walk's program does
# not carry the session's prefix: the driver gives it an environment of its
# own).
program_runs() {
  local pid exe
  for pid in $(pgrep -f -- "$1"); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    [[ ${exe##*/} == wine* ]] && return 0
  done
  return 1
}
session_ready() { session_server >/dev/null && [ -e "$prefix.desktop-ready" ]; }

show_log() { sed 's/^/    | /' "$work/$1.log"; }

# CASE: passes when nothing of the prefix is left, else lists what is.
nothing_left_after() {
  if wait_for 10 nothing_left; then ok "$1: nothing of the prefix is left"; else
    fail "$1: left running:"
    left_of_prefix | sed 's/^/    /'
  fi
}

# CASE: a session of the prefix with notepad open; fails when it did not
# come up.
start_notepad_session() {
  rm -f "$prefix.desktop-ready"
  start_session "$1" /usr/lib/wine/wine64 notepad
  if ! wait_for 300 session_ready || ! wait_for 30 program_runs 'notepad[.]exe'; then
    fail "$1: the session did not start"
    show_log "$1"
    return 1
  fi
}

# --- crashed-server --------------------------------------------------------
crashed_server() {
  local driver=$build/tests/faults/fault_driver.exe
  [ -f "$driver" ] || { fail "crashed-server: no fault driver in $build"; return; }
  rm -f "$prefix.desktop-ready"
  # The walk of two points without the kinds: a few runs of the program.
  start_session crashed-server "$here/run-once-more.sh" --on-sign-of-environment \
    /usr/lib/wine/wine64 "$driver" --points 1-2 --no-kinds
  # The runner prints the first run's output once that has ended: the
  # program the walk drives shows that it is under way.
  if ! wait_for 300 program_runs "bmi-kalkulacka-faults[.]exe"; then
    fail "crashed-server: the walk did not start"
    show_log crashed-server
    return
  fi
  local server
  server=$(session_server) || { fail "crashed-server: the session recorded no server"; return; }
  sleep 2
  kill -SEGV "$server"
  local crashed_at=$SECONDS
  if wait_for 30 grep -q "server (process $server) was lost while fault_driver.exe ran" "$work/crashed-server.log"; then
    ok "crashed-server: the runner said so $((SECONDS - crashed_at)) s after the crash (at most $((30 * slowdown)) s)"
  else
    fail "crashed-server: no word of the lost server within $((30 * slowdown)) s of the crash"
  fi
  if ! wait_for 900 bash -c "! kill -0 $session_pid 2>/dev/null"; then
    fail "crashed-server: the session did not end"
    return
  fi
  wait "$session_pid"
  local status=$?
  session_pid=""
  local log=$work/crashed-server.log expected
  for expected in \
    "^run-once-more: the server's log \\($prefix[.]server[.]log\\):" \
    "^    wineserver crashed, please enable coredumps" \
    "^run-once-more: the program's last lines:" \
    "^    faults: the count run starts" \
    "^run-once-more: making the session's prefix again and running the whole command once more" \
    "^faults: [0-9]+ points, [0-9]+ survived"; do
    if grep -qE -- "$expected" "$log"; then
      ok "crashed-server: the output has \"$expected\""
    else
      fail "crashed-server: the output lacks \"$expected\""
    fi
  done
  if [ "$status" -eq 0 ]; then
    ok "crashed-server: the command ran once more in the fresh prefix and passed"
  else
    fail "crashed-server: the session ended with $status"
  fi
  [ "$status" -eq 0 ] && [ $failures -eq 0 ] || show_log crashed-server
  nothing_left_after crashed-server
}

# --- stopped ---------------------------------------------------------------
stopped() {
  start_notepad_session stopped || return
  [ -n "$(bmi_prefix_processes --wine "$prefix")" ] || { fail "stopped: no Wine process of the prefix runs"; return; }
  # As a stop of ./test.sh reaches it: a TERM to the session alone; it acts
  # at once, not when its command ends.
  kill -TERM "$session_pid"
  if wait_for 30 bash -c "! kill -0 $session_pid 2>/dev/null"; then
    ok "stopped: the session ended within $((30 * slowdown)) s of the stop"
  else
    fail "stopped: the session went on after the stop"
    bmi_end_tree "$session_pid"
    kill -9 "$session_pid" 2>/dev/null
  fi
  wait "$session_pid" 2>/dev/null
  session_pid=""
  nothing_left_after stopped
}

# --- frozen-leftovers ------------------------------------------------------
frozen_leftovers() {
  start_notepad_session frozen-leftovers || return
  local server
  server=$(session_server)
  kill -SEGV "$server"
  wait_for 10 bash -c "! [ -d /proc/$server ] || grep -q '^State:.*Z' /proc/$server/status"
  # Killed outright, as a stop that gives no time for a clean-up.
  kill -9 -- -"$session_pid" 2>/dev/null
  wait "$session_pid" 2>/dev/null
  session_pid=""
  local frozen
  frozen=$(bmi_prefix_processes --wine "$prefix")
  if [ -n "$frozen" ] && ! bmi_prefix_server "$prefix" >/dev/null; then
    ok "frozen-leftovers: $(wc -w <<<"$frozen") Wine processes are left without a server"
  else
    fail "frozen-leftovers: the crash and the kill left no frozen processes to find"
  fi
  start_session after /usr/lib/wine/wine64 cmd /c echo the next session runs
  if ! wait_for 300 bash -c "! kill -0 $session_pid 2>/dev/null"; then
    fail "frozen-leftovers: the next session did not end"
    return
  fi
  wait "$session_pid"
  local status=$?
  session_pid=""
  if [ $status -eq 0 ] && grep -q 'the next session runs' "$work/after.log"; then
    ok "frozen-leftovers: the next session ran its command"
  else
    fail "frozen-leftovers: the next session ended with $status"
    show_log after
  fi
  if grep -q "^wine-session: the prefix $prefix is made again: " "$work/after.log"; then
    ok "frozen-leftovers: $(grep -m1 '^wine-session: the prefix' "$work/after.log" | sed 's/^wine-session: //')"
  else
    fail "frozen-leftovers: the next session did not make the prefix again"
  fi
  nothing_left_after frozen-leftovers
}

for case in "${cases[@]}"; do
  case $case in
    crashed-server) crashed_server ;;
    stopped) stopped ;;
    frozen-leftovers) frozen_leftovers ;;
    *)
      echo "unknown case $case"
      exit 2
      ;;
  esac
done
[ $checks -gt 0 ] || { echo "FAIL nothing was checked"; exit 1; }
echo "stops: $checks checks, $failures failed"
[ $failures -eq 0 ]
