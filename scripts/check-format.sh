#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of it.
# Usage: scripts/check-format.sh [--fix]   (--fix rewrites the files instead)
set -euo pipefail
cd "$(dirname "$0")/.."
# Files not added yet count too, so that a new file is formatted before its first commit.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$log"; then
  grep -E '^[^ ].*: (error|warning):' "$log" | cut -d: -f1 | sort -u \
    | sed 's/^/format: differs from .clang-format: /'
  echo "format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "format: every C++ file follows .clang-format"
