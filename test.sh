#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test through CTest: first
# the dev build, then the same tests built with AddressSanitizer and UBSan
# (the asan preset; its test preset points LeakSanitizer at
# tests/sanitizer/lsan.supp; a test failing there is run once more); last,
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
# Under the sanitizers a test that fails is run once more: the leak check at
# the end of a process has been seen, once in many runs, to catch 152 bytes
# Qt Core had not yet freed (its stack ends inside Qt Core). The first
# failure stays in the log, and a test that fails twice fails the run.
QT_QPA_PLATFORM=offscreen ctest --preset asan -j2 --repeat until-pass:2

scripts/format.sh --check

# Last, the Windows build: installer and portable zip, checked under Wine
# (scripts/test-windows.sh; docs/windows.md says what it shows).
scripts/test-windows.sh
