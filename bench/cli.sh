#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The costs of ksw560m-cli (docs/performance.md, "The command line"): read once
# against its 1.5 s, and read --watch beside bench/floor.c and Debian's mbpoll.
#
#   bench/cli.sh [--quick]
#
# --quick   one run of 30 s each (for working on the bench, not for quoting)
#
# Installs what it lacks (mbpoll, libmodbus-dev, socat, python3), builds a
# Release tree of the programs it runs under build/bench-cli-release, the
# floor program and the standard Modbus slave (bench/modbusslave.c), and runs
# bench/cli.py, which prints the table. The measured programs run pinned to
# core $KSW_BENCH_CPU (9 unless set), the simulator, the slave and socat to
# $KSW_BENCH_HELPER_CPU (10).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=120
runs=3
if [ "${1:-}" = --quick ]; then
  seconds=30
  runs=1
fi

missing=()
for p in mbpoll:mbpoll socat:socat python3:python3; do
  command -v "${p%%:*}" >/dev/null || missing+=("${p##*:}")
done
[ -e /usr/include/modbus/modbus.h ] || missing+=(libmodbus-dev)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y "${missing[@]}"
fi

build="$root/build/bench-cli-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j6 --target ksw560m-cli ksw560m-sim >/dev/null
cc -O2 -Wall -Wextra -o "$build/bench-floor" "$root/bench/floor.c"
cc -O2 -Wall -Wextra -I/usr/include/modbus -o "$build/bench-modbusslave" "$root/bench/modbusslave.c" -lmodbus

python3 "$root/bench/cli.py" --cli "$build/cli/ksw560m-cli" --sim "$build/sim/ksw560m-sim" \
  --floor "$build/bench-floor" --slave "$build/bench-modbusslave" --seconds "$seconds" --runs "$runs" \
  --cpu "${KSW_BENCH_CPU:-9}" --helper-cpu "${KSW_BENCH_HELPER_CPU:-10}"
