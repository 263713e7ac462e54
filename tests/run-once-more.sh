#!/usr/bin/env bash
# Runs a test program under Wine, once. With --on-sign-of-environment (for
# GoogleTest programs that drive windows), the tests that failed are run once
# more when, and only when, each of them failed with a sign that Wine on this
# machine failed rather than the program: a line matching an entry of
# tests/wine-environment-signs.txt, where each sign stands with the evidence
# that it was seen. Any other failure, and a failure of a program that drives
# no windows, fails the test at once.
#
#   tests/run-once-more.sh [--on-sign-of-environment] COMMAND [ARG...]
#
# COMMAND is Wine's loader (wine, wine64, tests/wine32/wine) or, for this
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
set -uo pipefail
signs="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-environment-signs.txt"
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

run() {
  rm -f "$xml"
  if [ -n "$listing" ]; then
    "$@" >"$output" 2>&1 </dev/null
  else
    GTEST_OUTPUT="xml:$(report_path "$1" "$xml")" "$@" >"$output" 2>&1 </dev/null
  fi
  local status=$?
  cat "$output"
  return $status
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

start=$(date +%s%N)
run "$@"
status=$?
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
if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
  kept=$(dirname "$BMI_ONCE_MORE_LOG")/first-runs
else
  kept=$PWD/first-runs
fi
mkdir -p "$kept"
kept=$(mktemp "$kept/$(program_name "$@" | tr -c 'A-Za-z0-9_.=\n-' _)-XXXXXX.log")
cp "$output" "$kept"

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
ended $? "${command[@]}"
