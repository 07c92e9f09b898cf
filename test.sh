#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh

cmake --preset dev
cmake --build --preset dev -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset dev -j2
