#!/usr/bin/env bash
# Every C and C++ file of the project is as clang-format (.clang-format at the
# root) writes it; the files that differ are listed with clang-format's notes.
#   tests/check-format.sh            check
#   tests/check-format.sh --fix      rewrite the files that differ
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as clang-format writes them"
