#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How long Tools → Service report… takes to write its PDF, for sessions of
# 1, 8 and 24 hours made up in memory (bench/reportbench.cpp). Builds the
# Release tree build/bench-release and prints the bench's table.
#
#   bench/report.sh [--runs N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/ensure-deps.sh" >&2
cmake -S "$root" -B "$root/build/bench-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >&2
cmake --build "$root/build/bench-release" --target ksw560m-report-bench -j2 >&2
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$root/build/bench-release/bench/ksw560m-report-bench" "$@"
