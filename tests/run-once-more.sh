#!/usr/bin/env bash
# Runs a test program under Wine, and once more when it fails: a Wine process
# that an X error ends at its start has been seen (rarely, with other Wine
# sessions running on the machine), and so has one that ended at once or hung
# before the program's first line. A real fault fails both times. The first
# run's output, with Wine's error messages, stays in the test's output.
#
#   tests/run-once-more.sh [--first-run-limit SECONDS] [--runs N] COMMAND [ARG...]
#
# With a limit, a first run that takes longer is stopped and counts as failed;
# it is for programs whose tests take a second or two and start no other
# program (a stopped run could leave one behind). --runs allows N runs in all
# instead of two: for the programs under emulated 32-bit Wine, whose
# explorer.exe often crashes as it starts, so that a program can make no window.
limit=""
runs=2
while [ $# -gt 0 ]; do
  case $1 in
    --first-run-limit) limit=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
# The first runs' output goes through a file, which nothing left running by
# the program can hold open the way it can hold CTest's pipe.
output=$(mktemp)
debug=${WINEDEBUG:--all}
[ "$debug" = -all ] && debug=-all,err+all
for ((run = 1; run < runs; run++)); do
  start=$(date +%s%N)
  if [ -n "$limit" ] && [ $run -eq 1 ]; then
    WINEDEBUG=$debug timeout --kill-after=10 "$limit" "$@" >"$output" 2>&1
  else
    WINEDEBUG=$debug "$@" >"$output" 2>&1
  fi
  status=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  cat "$output"
  if [ $status -eq 0 ]; then
    rm -f "$output"
    exit 0
  fi
  seconds=$(printf '%d.%03d' $((elapsed / 1000)) $((elapsed % 1000)))
  if [ -n "$limit" ] && [ $run -eq 1 ] && [ $((elapsed / 1000)) -ge "$limit" ]; then
    what="stopped after $seconds s (limit $limit s, exit code $status)"
  else
    what="failed with exit code $status after $seconds s"
  fi
  echo "run-once-more: run $run $what; running it once more" >&2
  # A list of what needed another run, with the end of the failed run's
  # output, for whoever watches for flaky tests.
  if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
    {
      echo "$(date -u +%FT%TZ) run $run $what: $*"
      tail -n 15 "$output" | sed 's/^/    | /'
    } >>"$BMI_ONCE_MORE_LOG"
  fi
done
rm -f "$output"
exec "$@"
