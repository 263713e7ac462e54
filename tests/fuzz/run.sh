#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), replays every input that once showed a fault
# (tests/fuzz/regressions/NAME/, committed), then runs each target for
# SECONDS, from its committed seeds and the corpus that earlier runs grew in
# build/fuzz/work.
#
#   tests/fuzz/run.sh SECONDS [TARGET...]
#
# Prints one line per target, "fuzz NAME: R regressions replayed, N execs, C
# crashes", and ends non-zero on any failed replay or finding; the input that
# shows a finding is kept under build/fuzz/work/NAME/findings (FUZZ_BUILD
# names another build directory), and goes to regressions/NAME/ once fixed.
# FUZZ_FLAGS adds libFuzzer options (for
# example -runs=10000000 to stop after that many executions).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(str_to_float float_to_str evaluate_bmi layout_reader)

source "$root/packages.sh"
bmi_install_packages clang libclang-rt-14-dev cmake ninja-build

build="${FUZZ_BUILD:-$root/build/fuzz}"
cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null

failed=0
for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work/corpus" "$work/findings"
  # crash-, leak-, timeout- and oom- files; a slow-unit- file (slow on a
  # busy machine) is no finding.
  count() { find "$work/findings" -type f ! -name 'slow-unit-*' | wc -l; }
  # The earlier findings, each run once.
  regressions=()
  if [ -d "$root/tests/fuzz/regressions/$target" ]; then
    mapfile -t regressions < <(find "$root/tests/fuzz/regressions/$target" -type f | sort)
  fi
  if [ ${#regressions[@]} -gt 0 ] &&
    ! "$build/fuzz_$target" -runs=1 "${regressions[@]}" >"$work/regressions.log" 2>&1; then
    echo "fuzz $target: an earlier finding fails again"
    grep -E -m3 'Running:|FINDING|ERROR|runtime error' "$work/regressions.log" >&2 || true
    echo "  log: $work/regressions.log" >&2
    failed=1
    continue
  fi
  before=$(count)
  status=0
  # -timeout: an input that takes this long is a hang, and a finding.
  # shellcheck disable=SC2086
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" ${FUZZ_FLAGS:-} \
    "$work/corpus" "$root/tests/fuzz/corpus/$target" > "$work/log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  crashes=$(( $(count) - before ))
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "fuzz $target: ${#regressions[@]} regressions replayed, ${execs:-0} execs, $crashes crashes"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    grep -E -m3 'FINDING|ERROR|runtime error' "$work/log" >&2 || true
    echo "  log: $work/log; input: $(ls -t "$work/findings" | head -1)" >&2
  fi
done
exit "$failed"
