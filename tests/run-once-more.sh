#!/usr/bin/env bash
# Runs a test program under Wine, and once more when it fails: a Wine process
# that an X error ends at its start has been seen (rarely, with other Wine
# sessions running on the machine), and so has one that ended at once or hung
# before the program's first line. A real fault fails both times. The first
# run's output stays in the test's output.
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
start=$(date +%s%N)
if [ -n "$limit" ]; then
  timeout --kill-after=10 "$limit" "$@"
else
  "$@"
fi
status=$?
[ $status -eq 0 ] && exit 0
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
seconds=$(printf '%d.%03d' $((elapsed / 1000)) $((elapsed % 1000)))
if [ -n "$limit" ] && [ $((elapsed / 1000)) -ge "$limit" ]; then
  echo "run-once-more: stopped after $seconds s (limit $limit s, exit code $status); running it once more" >&2
else
  echo "run-once-more: failed with exit code $status after $seconds s; running it once more" >&2
fi
# A list of what needed the second run, for whoever watches for flaky tests.
[ -n "${BMI_ONCE_MORE_LOG:-}" ] && echo "$(date -u +%FT%TZ) exit $status after $seconds s: $*" >>"$BMI_ONCE_MORE_LOG"
exec "$@"
