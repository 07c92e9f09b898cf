#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test through CTest: first
# the dev build, then the same tests built with AddressSanitizer and UBSan
# (the asan preset; its test preset points LeakSanitizer at
# tests/sanitizer/lsan.supp); each test runs once in either half; last,
# the C++ sources are checked against .clang-format (scripts/format.sh
# --check). Any failure stops the script with a non-zero exit.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh

cmake --preset dev
cmake --build --preset dev -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset dev -j2

cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset asan -j2

scripts/format.sh --check

# Last, the Windows build: installer and portable zip, checked under Wine
# (scripts/test-windows.sh; docs/windows.md says what it shows).
scripts/test-windows.sh
