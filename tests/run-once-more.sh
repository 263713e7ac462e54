#!/usr/bin/env bash
# Runs a test program under Wine, and once more when it fails: a Wine process
# that an X error ends at its start has been seen (rarely, with other Wine
# sessions running on the machine), and so has one that ended at once or hung
# before the program's first line. A real fault fails both times. The first
# run's output, with Wine's error messages, stays in the test's output.
#
#   tests/run-once-more.sh [--first-run-limit SECONDS] COMMAND [ARG...]
#
# With a limit, a first run that takes longer is stopped and counts as failed;
# it is for programs whose tests take a second or two and start no other
# program (a stopped run could leave one behind).
limit=""
if [ "${1:-}" = "--first-run-limit" ]; then
  limit=$2
  shift 2
fi
# The first run's output goes through a file, which nothing left running by
# the program can hold open the way it can hold CTest's pipe.
output=$(mktemp)
debug=${WINEDEBUG:--all}
[ "$debug" = -all ] && debug=-all,err+all
start=$(date +%s%N)
if [ -n "$limit" ]; then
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
if [ -n "$limit" ] && [ $((elapsed / 1000)) -ge "$limit" ]; then
  what="stopped after $seconds s (limit $limit s, exit code $status)"
else
  what="failed with exit code $status after $seconds s"
fi
echo "run-once-more: $what; running it once more" >&2
# A list of what needed the second run, with the end of the first run's
# output, for whoever watches for flaky tests.
if [ -n "${BMI_ONCE_MORE_LOG:-}" ]; then
  {
    echo "$(date -u +%FT%TZ) $what: $*"
    tail -n 15 "$output" | sed 's/^/    | /'
  } >>"$BMI_ONCE_MORE_LOG"
fi
rm -f "$output"
exec "$@"
