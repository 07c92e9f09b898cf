#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copies the source tree (without build trees), configures it, runs the
# update target update_translations (lupdate -no-obsolete over the sources of
# every program) and compares the copy's translations/ksw560m_en.ts with the
# original: no text may be dropped or lose its English, and every text the
# sources hold must have an English translation.
set -euo pipefail
src=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/src"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/src" -xf -
cmake -S "$scratch/src" -B "$scratch/build" -DBUILD_TESTING=OFF >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; exit 1; }
cmake --build "$scratch/build" --target update_translations 2>&1 | grep -E 'Found|rror|arning' || true

python3 "$src/tests/translations/compare_ts.py" \
  "$src/translations/ksw560m_en.ts" "$scratch/src/translations/ksw560m_en.ts"
