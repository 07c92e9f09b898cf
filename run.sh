#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts the tool against its simulated
# controller. Without a display it drives the tool headless and saves
# screenshots instead. Extra arguments go to ksw560m-demo (e.g. --port /dev/ttyUSB0).
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

demo=build/release/demo/ksw560m-demo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$demo" "$@"
fi

out=screenshots
echo "No display: driving the tool headless and saving screenshots to $out/"
QT_QPA_PLATFORM=offscreen "$demo" --screenshots "$out" "$@"
ls -1 "$out"/*.png
