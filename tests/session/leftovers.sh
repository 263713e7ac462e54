#!/usr/bin/env bash
# Lists every process still running in a Wine prefix that ./test.sh uses in
# this checkout (the session's 64-bit and emulated 32-bit prefixes, the
# 32-bit template, the installer's, the stop checks'), with the displays and
# tools that their sessions started, one a line as "ID COMMAND LINE"; exits
# 1 when there is any. After any run of the tests there must be none.
#
#   tests/session/leftovers.sh [--end]     --end also ends them
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
mapfile -t prefixes < <(bmi_test_prefixes "$bmi_root")
left=$(bmi_processes_of_prefixes "${prefixes[@]}")
[ -n "$left" ] || exit 0
printf '%s\n' "$left"
if [ "${1:-}" = --end ]; then
  kill -9 $(cut -d' ' -f1 <<<"$left") 2>/dev/null || true
fi
exit 1
