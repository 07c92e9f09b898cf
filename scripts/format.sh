#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats the tree's C++ sources after .clang-format, or with --check changes
# nothing and fails, naming each place, when a file is not formatted so
# (./test.sh runs the check). One list for both: every .cpp and .h file git
# tracks (or, outside a git checkout, every one outside build trees).
# The configuration is measured with clang-format 14; use that version.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  if command -v clang-format-14 >/dev/null; then clang_format=clang-format-14; else clang_format=clang-format; fi
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

case ${1:-} in
  --check)
    "$clang_format" --dry-run --Werror "${files[@]}"
    echo "formatting: ${#files[@]} files as .clang-format says"
    ;;
  "")
    "$clang_format" -i "${files[@]}"
    ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
