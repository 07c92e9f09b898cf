#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Refreshes the pictures of the user guide and the README: drives the tool
# headless against its simulated controller and saves the screens into
# docs/images/ (the service report as a picture of its first page). Builds
# the release tree first if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target ksw560m-demo
QT_QPA_PLATFORM=offscreen build/release/demo/ksw560m-demo --screenshots docs/images
# The service report's first page, at 80 dpi (A4: 662 x 936 pixels).
for lang in en zh; do
  pdftoppm -r 80 -f 1 -l 1 -png -singlefile "docs/images/service-report-$lang.pdf" "docs/images/service-report-$lang"
  rm "docs/images/service-report-$lang.pdf"
done
