#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Long rough-handling run of the whole tool: the seeded monkey of
# tests/reliability/tst_monkey.cpp drives the main window on the simulated
# controller (which misbehaves at random) for N random actions.
#
#   bench/monkey.sh N SEED [BUILD_DIR]
#
# Builds the test program in BUILD_DIR (default build/monkey), runs it with
# KSW_MONKEY_ACTIONS=N and KSW_MONKEY_SEED=SEED, and prints the figures
# (actions, duration, frames checked, longest event-loop gap, findings).
# The exit status is the test's: 0 when nothing came up.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 N SEED [BUILD_DIR]" >&2
  exit 2
fi
actions=$1
seed=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${3:-$root/build/monkey}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target tst_monkey -j2 >/dev/null

export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"
export KSW_MONKEY_ACTIONS=$actions
export KSW_MONKEY_SEED=$seed
# Qt Test stops a test function after 5 minutes unless told otherwise; allow
# 100 ms per action and ten minutes more.
export QTEST_FUNCTION_TIMEOUT=$((actions * 100 + 600000))

echo "monkey run: $actions actions, seed $seed, started $(date -Is)"
start=$(date +%s)
status=0
"$build/tests/reliability/tst_monkey" || status=$?
echo "monkey run: ended $(date -Is) after $(( $(date +%s) - start )) s with status $status"
exit "$status"
