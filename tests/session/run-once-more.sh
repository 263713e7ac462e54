#!/usr/bin/env bash
# Runs a test program under Wine, once. With --on-sign-of-environment (for
# GoogleTest programs that drive windows), the tests that failed are run once
# more when, and only when, each of them failed with a sign that Wine on this
# machine failed rather than the program: a line matching an entry of
# tests/session/wine-environment-signs.txt, where each sign stands with the evidence
# that it was seen. Any other failure, and a failure of a program that drives
# no windows, fails the test at once.
#
#   tests/session/run-once-more.sh [--on-sign-of-environment] COMMAND [ARG...]
#
# COMMAND is Wine's loader (wine, wine64, tests/session/wine32/wine) or, for this
# script's own test, a program of this system; the program's GoogleTest report
# goes to a file named through GTEST_OUTPUT (a Windows path, Z:\..., under
# Wine), which programs that are not GoogleTest programs ignore.
#
# Which tests failed, and whether each met a sign, is read from the first run:
# - With its report (the program ended): the tests the report marks failed.
#   Each is judged by its own part of the output, from its "[ RUN      ]" line
#   to its "[  FAILED  ]" line, which holds its failure messages and Wine's
#   err: lines written meanwhile. Only those tests run again (--gtest_filter).
#   A run whose tests all passed but which failed as it ended is run again
#   whole when the output after its last test shows a sign.
# - Without a report but with GoogleTest's start (the program died): the tests
#   that ended are judged as above; the one that was running when it died
#   counts as failed, judged by the output from its start to the end. Again
#   run: the failed ones, that one, and those it never reached (listed with
#   --gtest_list_tests).
# - Without GoogleTest's start: nothing tells which part failed, or that the
#   program has tests at all; it does not run again.
# A repeat is printed in the test's output with the sign, and added to
# $BMI_ONCE_MORE_LOG when that is set (test.sh counts the lines that start
# with a date there); the first run's whole output is kept in a file beside
# that log (first-runs/), or in the working directory's first-runs/, and named.
#
# A run whose report shows no test run fails. A run in which every test was
# skipped ends with 77, which the registrations give CTest as the code of a
# skipped test; a passing run that skipped some of its tests names them, and
# adds them to $BMI_SKIPPED_LOG when that is set. Wine's error messages (err:)
# are in the output of every run.
#
# Inside a Wine session, the runner watches the session's wineserver while
# the program runs: a Wine process whose server has gone waits for ever, so a
# lost server would hold the test until its time-out. Within a second or two
# of the loss the program and every Wine process of the prefix are ended, and
# the output names the program and the test that was running, and gives the
# server's log and the program's last lines. A server that crashed (its log
# says so: tests/session/wine-environment-signs.txt) is Wine's failure, not
# the program's: the session's prefix is made again, fresh (prefix.sh), and
# the whole command runs once more in it, whatever the program, as a repeat
# after a sign; a server that ended otherwise fails the test.
set -uo pipefail
session_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
signs=$session_dir/wine-environment-signs.txt
source "$session_dir/prefix.sh"
may_repeat=""
if [ "${1:-}" = --on-sign-of-environment ]; then
  may_repeat=1
  shift
fi
debug=${WINEDEBUG:--all}
[ "$debug" = -all ] && debug=-all,err+all
export WINEDEBUG=$debug
readonly skipped_code=77

# The output goes through a file, which nothing left running by the program
# can hold open the way it can hold CTest's pipe.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$work/output
xml=$work/report.xml

listing=""
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && listing=1
done

# The path a program started by COMMAND opens the report at.
report_path() {
  case $(basename "$1") in
    wine*) printf 'Z:%s' "${2//\//\\}" ;;
    *) printf '%s' "$2" ;;
  esac
}

# The prefix whose server the command's programs use, and its kind: the
# emulated 32-bit Wine's, or WINEPREFIX's for any other command. Nothing is
# watched where no session recorded a server for it.
watched=""
watched_kind=64
if [ "$(realpath -m "$1")" = "$(realpath -m "$bmi_wine32")" ]; then
  watched=${BMI_WINE32_PREFIX:-}
  watched_kind=32
else
  watched=${WINEPREFIX:-}
fi
[ -n "$watched" ] && [ -f "$watched.server.pid" ] || watched=""

# Runs the command once, its output in $output and then printed. Sets
# lost_server to the id of the session's server when that was lost before
# or while it ran (the program is then ended).
lost_server=""
run() {
  rm -f "$xml"
  : >"$output"
  lost_server=""
  local server="" pid status
  if [ -n "$watched" ] && ! server=$(bmi_session_server "$watched"); then
    lost_server=$(cat "$watched.server.pid" 2>/dev/null)
    return 1
  fi
  if [ -n "$listing" ]; then
    "$@" >"$output" 2>&1 </dev/null &
  else
    GTEST_OUTPUT="xml:$(report_path "$1" "$xml")" "$@" >"$output" 2>&1 </dev/null &
  fi
  pid=$!
  if [ -n "$server" ]; then
    while kill -0 "$pid" 2>/dev/null; do
      if ! bmi_alive "$server"; then
        lost_server=$server
        # A moment for what still ends by itself, then the rest.
        sleep 1
        bmi_end_prefix_processes --wine "$watched"
        kill -9 "$pid" 2>/dev/null
        break
      fi
      sleep 0.5
    done
  fi
  wait "$pid"
  status=$?
  cat "$output"
  return $status
}

# What the output says of a session's server lost while the program ran:
# which program and test, the server's log, the program's last lines.
report_lost_server() {
  local log=$watched.server.log test
  [ ! -f "$log.$lost_server" ] || log=$log.$lost_server
  test=$(tr -d '\r' <"$output" | awk '
    /^\[ RUN      \] / { name = $4; next }
    /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { n = $4; sub(/,$/, "", n); if (n == name) name = "" }
    END { print name }')
  local arg program
  program=$(program_name "$@")
  for arg in "$@"; do
    [ "${arg%.exe}" = "$arg" ] || program=$(basename "$arg")
  done
  echo "run-once-more: the Wine session's server (process $lost_server) was lost while $program ran${test:+, in its test $test}; the program and every Wine process of $watched were ended"
  echo "run-once-more: the server's log ($log):"
  if [ -s "$log" ]; then sed 's/^/    /' "$log"; else echo "    (empty)"; fi
  echo "run-once-more: the program's last lines:"
  if [ -s "$output" ]; then tail -n 15 "$output" | sed 's/^/    /'; else echo "    (none: it had not started)"; fi
}

# After a lost server: whether it crashed (a sign of the environment).
lost_server_crashed() {
  local log=$watched.server.log
  [ ! -f "$log.$lost_server" ] || log=$log.$lost_server
  bmi_server_crashed "$log"
}

# The tests of the report, one a line: "failed|skipped|passed NAME".
report_results() {
  awk '
    function attribute(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    }
    function finish() {
      if (name != "" && ran) print (failed ? "failed" : skipped ? "skipped" : "passed"), name
      name = ""
    }
    /<testcase / {
      finish()
      name = attribute($0, "classname") "." attribute($0, "name")
      ran = attribute($0, "status") == "run"
      skipped = attribute($0, "result") == "skipped"
      failed = 0
    }
    /<failure / { failed = 1 }
    /<\/testsuites>/ { finish() }
    END { finish() }
  ' "$xml"
}

# Each test's part of the output, one a line: "FIRST LAST STATUS NAME", where
# STATUS is passed, failed, skipped or unfinished; the line "after LAST" gives
# the last line of the last test that ended.
output_parts() {
  awk '
    { sub(/\r$/, "") }  # a Windows program ends its lines with CR LF
    /^\[ RUN      \] / { if (name != "") print start, NR - 1, "unfinished", name
                         name = $4; start = NR; next }
    name != "" && /^\[       OK \] / && $4 == name { print start, NR, "passed", name; name = ""; last = NR; next }
    name != "" && /^\[  FAILED  \] / {
      n = $4; sub(/,$/, "", n)
      if (n == name) { print start, NR, "failed", name; name = ""; last = NR; next }
    }
    name != "" && /^\[  SKIPPED \] / && $4 == name { print start, NR, "skipped", name; name = ""; last = NR; next }
    END { if (name != "") print start, NR, "unfinished", name
          print "after", last + 0 }
  ' "$output"
}

# The first line of the output from line $1 to line $2 ($: the end) that
# matches a sign.
sign_between() {
  grep -E -v '^(#|$)' "$signs" | grep -E -m1 -f - <(sed -n "$1,$2p" "$output")
}

# The test program's name: the command's last word that is not an option.
program_name() {
  local arg name=""
  for arg in "$@"; do
    [ "${arg#-}" = "$arg" ] && name=$arg
  done
  basename "$name"
}

# The tests the original command line selects, as --gtest_list_tests lists them.
selected_tests() {
  "$@" --gtest_list_tests </dev/null 2>/dev/null | tr -d '\r' | awk '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ { print suite $1 }
  '
}

# A run that ended with the program's status $1: the status of the test.
judge_passing_run() {
  [ -s "$xml" ] || return 0
  local results ran skipped names
  results=$(report_results)
  ran=$(grep -c . <<<"$results")
  skipped=$(grep -c '^skipped ' <<<"$results")
  if [ "$ran" -eq 0 ]; then
    echo "run-once-more: the run's report shows no test run"
    return 1
  fi
  [ "$skipped" -gt 0 ] || return 0
  names=$(sed -n 's/^skipped //p' <<<"$results" | paste -sd' ')
  if [ "$skipped" -eq "$ran" ]; then
    echo "run-once-more: every test skipped ($names)"
    return $skipped_code
  fi
  echo "run-once-more: $skipped of $ran tests skipped: $names"
  if [ -n "${BMI_SKIPPED_LOG:-}" ]; then
    sed -n "s|^skipped |$(date -u +%FT%TZ) $(program_name "$@") |p" <<<"$results" >>"$BMI_SKIPPED_LOG"
  fi
  return 0
}

ended() {
  local status=$1
  shift
  if [ "$status" -eq 0 ]; then
    judge_passing_run "$@"
    return
  fi
  # A program's own 77 is a failure, not a skip.
  [ "$status" -ne $skipped_code ] || return 1
  return "$status"
}

# Keeps the first run's whole output for whoever reads the repeat; prints
# the file's name.
keep_first_run() {
  local kept
  if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
    kept=$(dirname "$BMI_ONCE_MORE_LOG")/first-runs
  else
    kept=$PWD/first-runs
  fi
  mkdir -p "$kept"
  kept=$(mktemp "$kept/$(program_name "$@" | tr -c 'A-Za-z0-9_.=\n-' _)-XXXXXX.log")
  cp "$output" "$kept"
  echo "$kept"
}

start=$(date +%s%N)
run "$@"
status=$?
if [ -n "$lost_server" ]; then
  report_lost_server "$@"
  if ! lost_server_crashed; then
    echo "run-once-more: the server did not crash (its log does not say so); the test fails"
    exit 1
  fi
  elapsed=$((($(date +%s%N) - start) / 1000000))
  kept=$(keep_first_run "$@")
  what=$(printf "run 1 lost the Wine session's server after %d.%03d s, a sign of the environment" \
    $((elapsed / 1000)) $((elapsed % 1000)))
  echo "run-once-more: $what: \"$(head -n 1 "$watched.server.log.$lost_server" 2>/dev/null)\""
  echo "run-once-more: making the session's prefix again and running the whole command once more; the first run's output is in $kept"
  if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
    {
      echo "$(date -u +%FT%TZ) $what: $*"
      echo "    the server's log: $watched.server.log.$lost_server"
      echo "    run again: the whole command, in the prefix made again"
      echo "    first run's output: $kept"
    } >>"$BMI_ONCE_MORE_LOG"
  fi
  bmi_restart_session "$watched_kind" "$watched" "$lost_server" ||
    { echo "run-once-more: the session's prefix could not be made again"; exit 1; }
  run "$@"
  status=$?
  if [ -n "$lost_server" ]; then
    report_lost_server "$@"
    exit 1
  fi
  ended $status "$@"
  exit
fi
if [ $status -eq 0 ] || [ -z "$may_repeat" ] || [ -n "$listing" ]; then
  ended $status "$@"
  exit
fi
elapsed=$((($(date +%s%N) - start) / 1000000))

# The tests to run again, with a sign for each; none when one failed without.
parts=$(output_parts)
again=()
evidence=()
unsigned=()
whole=""
judge() {  # NAME FIRST LAST
  local sign
  sign=$(sign_between "$2" "$3")
  if [ -n "$sign" ]; then
    again+=("$1")
    evidence+=("$1: \"$sign\"")
  else
    unsigned+=("$1")
  fi
}
part_of() { awk -v name="$1" '$4 == name { print $1, $2 }' <<<"$parts" | tail -n 1; }
if [ -s "$xml" ]; then
  mapfile -t failed < <(report_results | sed -n 's/^failed //p')
  for name in "${failed[@]}"; do
    read -r first last <<<"$(part_of "$name")"
    if [ -z "${first:-}" ]; then
      unsigned+=("$name")
    else
      judge "$name" "$first" "$last"
    fi
  done
  if [ ${#failed[@]} -eq 0 ]; then
    # Every test passed; the run failed after them.
    after=$(sed -n 's/^after //p' <<<"$parts")
    judge "(the run's end)" $((after + 1)) '$'
    whole=1
  fi
elif grep -q '^\[==========\] Running ' "$output"; then
  passed=()
  while read -r first last state name; do
    case $state in
      failed | unfinished) judge "$name" "$first" "$last" ;;
      passed | skipped) passed+=("$name") ;;
    esac
  done < <(grep -v '^after ' <<<"$parts")
  if [ ${#unsigned[@]} -eq 0 ] && [ ${#again[@]} -gt 0 ]; then
    # Those never reached run again too.
    mapfile -t reached < <(printf '%s\n' "${passed[@]}" "${again[@]}")
    while read -r name; do
      printf '%s\n' "${reached[@]}" | grep -qxF "$name" || again+=("$name")
    done < <(selected_tests "$@")
  fi
else
  echo "run-once-more: the run failed before any test started; nothing tells which part failed, so it does not run again"
  exit $status
fi
if [ ${#unsigned[@]} -gt 0 ] || [ ${#again[@]} -eq 0 ]; then
  [ ${#unsigned[@]} -eq 0 ] || echo "run-once-more: failed without a sign of the environment: ${unsigned[*]}"
  exit $status
fi
[ "$status" -ne $skipped_code ] || status=1

# The first run's whole output stays for whoever reads the repeat.
kept=$(keep_first_run "$@")

command=("$@")
if [ -z "$whole" ]; then
  filter=$(printf '%s:' "${again[@]}")
  command+=("--gtest_filter=${filter%:}")
fi
what=$(printf 'run 1 failed with exit code %d after %d.%03d s, each failure with a sign of the environment' \
  $status $((elapsed / 1000)) $((elapsed % 1000)))
echo "run-once-more: $what:"
printf '    %s\n' "${evidence[@]}"
if [ -n "$whole" ]; then
  echo "run-once-more: running the whole program once more; the first run's output is in $kept"
else
  echo "run-once-more: running ${#again[@]} test(s) once more; the first run's output is in $kept"
fi
if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
  {
    echo "$(date -u +%FT%TZ) $what: $*"
    printf '    %s\n' "${evidence[@]}"
    echo "    run again: ${command[*]: -1}"
    echo "    first run's output: $kept"
  } >>"$BMI_ONCE_MORE_LOG"
fi
run "${command[@]}"
status=$?
if [ -n "$lost_server" ]; then
  report_lost_server "${command[@]}"
  exit 1
fi
ended $status "${command[@]}"
