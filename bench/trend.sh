#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The trend window as the tool paints it (QPainter) against the same two
# panes made of Qt Charts: start-up time and memory over ten minutes and a
# day of samples. Installs Qt Charts for this only (it is not the tool's: Qt
# Charts is offered under the GPL v3 or a commercial licence), builds both
# programs of bench/trendbench.cpp in build/bench-trend and prints a table.
#
#   bench/trend.sh [--runs N] [--no-wait]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/ensure-deps.sh python3 xvfb dbus-daemon qt6-charts-dev libqt6opengl6-dev
cmake -S "$root" -B "$root/build/bench-trend" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/bench-trend" -j"$(nproc)" --target ksw560m-trend-bench-ours ksw560m-trend-bench-charts \
  >/dev/null
python3 "$root/bench/trend.py" --ours "$root/build/bench-trend/bench/ksw560m-trend-bench-ours" \
  --charts "$root/build/bench-trend/bench/ksw560m-trend-bench-charts" "$@"
