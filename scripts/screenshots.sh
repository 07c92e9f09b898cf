#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Refreshes the pictures of the user guide and the README: drives the tool
# headless against its simulated controller and saves the screens into
# docs/images/. Builds the release tree first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target ksw560m-demo
QT_QPA_PLATFORM=offscreen build/release/demo/ksw560m-demo --screenshots docs/images
