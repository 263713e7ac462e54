#!/usr/bin/env bash
# Runs a test program that drives windows under Wine, and once more when it
# fails: a Wine process that an X error ends at its start has been seen
# (rarely, with other Wine sessions running on the machine). A real fault
# fails both times. The first run's output stays in the test's output.
#
#   tests/run-once-more.sh COMMAND [ARG...]
"$@" && exit 0
status=$?
echo "run-once-more: failed with exit code $status; running it once more" >&2
# A list of what needed the second run, for whoever watches for flaky tests.
[ -n "${BMI_ONCE_MORE_LOG:-}" ] && echo "$(date -u +%FT%TZ) exit $status: $*" >>"$BMI_ONCE_MORE_LOG"
exec "$@"
