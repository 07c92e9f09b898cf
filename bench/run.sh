#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the KSW560M service tool of this working tree against the serial
# line's physical limit and its budgets, and writes the table into
# docs/performance.md.
#
#   bench/run.sh [--quick] [--before REV] [--no-wait] [--network]
#                [--records [MINUTES]] [--only SECTIONS] [--memory-seconds N]
#
# --network    only CPU and reaction latency over raw TCP on loopback
#              (ksw560m-sim --tcp), beside the same figures over a pty;
#              written into their own table of the document
# --records    only the rows of the records: CPU with every Tools window open and
#              the session log on, from the start and with the records full
#              (ksw560m-bench --full-records: the monitor's 20,000 frames and the
#              trend's day filled after the first tick), against both off;
#              memory over a run of MINUTES (default 30) with the records full,
#              bytes of log per hour; written into their own table of the document
# --quick      one run of 10 s per figure, no waiting for a quiet machine (for
#              developing the bench; its figures are not the ones to quote)
# --before REV also measure the tree of commit REV (its ksw560m-bench), in a
#              "before" column beside this working tree's, for comparing one
#              change (with --only, say)
# --no-wait    do not wait for the 1-minute load average to drop below 0.5
# --only SECTIONS  measure only these, comma-separated, of cpu, writes, timing,
#              startup, memory (the last two with the Qt floor program), race;
#              the table is printed, not written into docs/performance.md
# --memory-seconds N  poll N seconds in the memory run instead of 300
#
# Installs what it needs and the machine lacks (scripts/ensure-deps.sh), builds
# Release trees under build/ (bench-release, and with --before bench-before-release
# from build/bench-before-src), the floor programs bench/floor.c and
# bench/qtfloor.cpp, then runs bench/bench.py, which starts its own Xvfb and
# D-Bus session bus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

before_tree=
quick=()
wait=()
extra=()
usage="usage: bench/run.sh [--quick] [--before REV] [--no-wait] [--network] [--records [MINUTES]] [--only SECTIONS] [--memory-seconds N]"
command="bench/run.sh"
network=()
records=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --before) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      before_tree="$(git -C "$root" rev-parse --short "$2")"; command+=" --before $before_tree"; shift ;;
    --no-wait) wait=(--no-wait) ;;
    --network) network=(--network) ;;
    --records)
      records=(--records)
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9.]+$ ]]; then records+=(--records-minutes "$2"); shift; fi ;;
    --only|--memory-seconds) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      extra+=("$1" "$2"); command+=" $1 $2"; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$before_tree" ] && { [ ${#network[@]} -gt 0 ] || [ ${#records[@]} -gt 0 ]; }; then
  echo "--before compares the main table only" >&2; exit 2
fi
command+="${quick:+ --quick}${wait:+ --no-wait}${network:+ --network}${records:+ ${records[*]}}"
command="${command/--records-minutes /}"

scripts/ensure-deps.sh python3 xvfb dbus-daemon

build() { # source-dir build-dir
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$2" -j2 --target ksw560m-bench ksw560m-sim >/dev/null
}

echo "building the Release tree (build/bench-release)" >&2
build "$root" "$root/build/bench-release"
cc -O2 -Wall -Wextra -o "$root/build/bench-release/bench-floor" "$root/bench/floor.c"
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
c++ -std=c++17 -O2 -fPIC -Wall -Wextra -o "$root/build/bench-release/bench-qtfloor" "$root/bench/qtfloor.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)
tool="$root/build/bench-release/bench/ksw560m-bench"
tools=(--tool "working tree=$tool")
races=(--race-tool "working tree=$tool")

if [ -n "$before_tree" ]; then
  echo "building the tree of commit $before_tree (build/bench-before-release)" >&2
  src="$root/build/bench-before-src"
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$before_tree" | tar -C "$src" -xf -
  [ -f "$src/bench/benchtool.cpp" ] || { echo "commit $before_tree has no ksw560m-bench (bench/benchtool.cpp)" >&2; exit 2; }
  build "$src" "$root/build/bench-before-release"
  before_tool="$root/build/bench-before-release/bench/ksw560m-bench"
  tools=(--tool "before=$before_tool" "${tools[@]}")
  races=(--race-tool "before=$before_tool" "${races[@]}")
fi

python3 "$root/bench/bench.py" "${quick[@]}" "${wait[@]}" "${extra[@]}" "${network[@]}" "${records[@]}" \
  --sim "$root/build/bench-release/sim/ksw560m-sim" --floor "$root/build/bench-release/bench-floor" \
  --qtfloor "$root/build/bench-release/bench-qtfloor" \
  "${tools[@]}" "${races[@]}" --command "$command" --doc "$root/docs/performance.md"
