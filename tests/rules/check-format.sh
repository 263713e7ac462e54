#!/usr/bin/env bash
# Every C and C++ file of the project is as clang-format (.clang-format at the
# root) writes it; the files that differ are listed with clang-format's notes.
#   tests/rules/check-format.sh            check
#   tests/rules/check-format.sh --fix      rewrite the files that differ
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# A listing that fails, or lists no file, fails the check: it checked nothing.
listing=$(git ls-files '*.c' '*.cpp' '*.h')
[ -n "$listing" ] || { echo "format: no C or C++ file to check" >&2; exit 1; }
mapfile -t files <<<"$listing"
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as clang-format writes them"
