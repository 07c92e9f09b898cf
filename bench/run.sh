#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the KSW560M service tool against the serial line's physical limit
# and writes the table into docs/performance.md.
#
#   bench/run.sh [--quick] [--no-before | --before REV] [--no-wait] [--network]
#                [--records [MINUTES]] [--only SECTIONS] [--memory-seconds N]
#
# --network    only CPU and reaction latency over raw TCP on loopback
#              (ksw560m-sim --tcp), beside the same figures over a pty, for this
#              working tree; written into their own table of the document
# --records    only the rows of the records: CPU with the line monitor open and
#              the session log on, from the start and with the records full
#              (ksw560m-bench --full-records: the monitor's 20,000 frames and the
#              trend's day filled after the first tick), against both off;
#              memory over a run of MINUTES (default 30) with the records full,
#              bytes of log per hour; written into their own table of the document
# --quick      one run of 10 s per figure, no waiting for a quiet machine (for
#              developing the bench; its figures are not the ones to quote)
# --no-before  measure this working tree only. By default the table also has a
#              "before" column: the tool as it was before its costs were
#              mended, the sources of commit aa06c3a with the serial port and
#              the controller link (src/serial/systemserialport.*,
#              src/protocol/controllerlink.*) of commit 95cc468.
# --before REV the "before" column is the tree of commit REV as it is, for
#              comparing one change (with --only, say)
# --no-wait    do not wait for the 1-minute load average to drop below 0.5
# --only SECTIONS  measure only these, comma-separated, of cpu, writes, timing,
#              startup, memory (the last two with the Qt floor program); the
#              table is printed, not written into docs/performance.md
# --memory-seconds N  poll N seconds in the memory run instead of 300
#
# Installs what it needs and the machine lacks (scripts/ensure-deps.sh), builds
# Release trees under build/ (bench-release, and bench-before-release from
# build/bench-before-src), the floor programs bench/floor.c and
# bench/qtfloor.cpp, then runs bench/bench.py, which starts its own Xvfb and
# D-Bus session bus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

before_tree=aa06c3a
before_link=95cc468
before=1
quick=()
wait=()
extra=()
usage="usage: bench/run.sh [--quick] [--no-before | --before REV] [--no-wait] [--network] [--records [MINUTES]] [--only SECTIONS] [--memory-seconds N]"
command="bench/run.sh"
network=()
records=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --no-before) before= ;;
    --before) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      before_tree="$(git -C "$root" rev-parse --short "$2")"; before_link=; command+=" --before $before_tree"; shift ;;
    --no-wait) wait=(--no-wait) ;;
    --network) network=(--network); before= ;;
    --records)
      records=(--records); before=
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9.]+$ ]]; then records+=(--records-minutes "$2"); shift; fi ;;
    --only|--memory-seconds) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      extra+=("$1" "$2"); command+=" $1 $2"; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
command+="${quick:+ --quick}${wait:+ --no-wait}${network:+ --network}${records:+ ${records[*]}}"
command="${command/--records-minutes /}"
if [ -z "$before" ] && [ ${#network[@]} -eq 0 ] && [ ${#records[@]} -eq 0 ]; then command+=" --no-before"; fi

scripts/ensure-deps.sh python3 xvfb dbus-daemon

# This tree's tool is driven through ksw560m-bench (bench/benchtool.cpp);
# the older trees of the "before" columns carried the same options in their
# ksw560m-demo.
build() { # source-dir build-dir tool-target
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$2" -j2 --target "$3" ksw560m-sim >/dev/null
}

echo "building the Release tree (build/bench-release)" >&2
build "$root" "$root/build/bench-release" ksw560m-bench
cc -O2 -Wall -Wextra -o "$root/build/bench-release/bench-floor" "$root/bench/floor.c"
# shellcheck disable=SC2046 # pkg-config's flags are meant to split
c++ -std=c++17 -O2 -fPIC -Wall -Wextra -o "$root/build/bench-release/bench-qtfloor" "$root/bench/qtfloor.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)
tools=(--tool "after=$root/build/bench-release/bench/ksw560m-bench")

if [ -n "$before" ]; then
  echo "building the before tree ($before_tree${before_link:+, link and serial port from $before_link})" >&2
  src="$root/build/bench-before-src"
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$before_tree" | tar -C "$src" -xf -
  if [ -n "$before_link" ]; then
    for f in src/serial/systemserialport.h src/serial/systemserialport.cpp \
             src/protocol/controllerlink.h src/protocol/controllerlink.cpp; do
      git -C "$root" show "$before_link:$f" >"$src/$f"
    done
  fi
  build "$src" "$root/build/bench-before-release" ksw560m-demo
  tools=(--tool "before=$root/build/bench-before-release/demo/ksw560m-demo" "${tools[@]}")

  # The busy-line writes compare the link before its rebuild with today's;
  # that tree gets the demo's busy-line option from bench/race-demo.patch.
  race_tree=ee6621e
  echo "building the tree before the link's rebuild ($race_tree)" >&2
  src="$root/build/bench-race-before-src"
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$race_tree" | tar -C "$src" -xf -
  (cd "$src" && git apply "$root/bench/race-demo.patch")
  build "$src" "$root/build/bench-race-before-release" ksw560m-demo
  races=(--race-tool "before=$root/build/bench-race-before-release/demo/ksw560m-demo")
fi
races+=(--race-tool "after=$root/build/bench-release/bench/ksw560m-bench")

python3 "$root/bench/bench.py" "${quick[@]}" "${wait[@]}" "${extra[@]}" "${network[@]}" "${records[@]}" \
  --sim "$root/build/bench-release/sim/ksw560m-sim" --floor "$root/build/bench-release/bench-floor" \
  --qtfloor "$root/build/bench-release/bench-qtfloor" \
  "${tools[@]}" "${races[@]}" --command "$command" --doc "$root/docs/performance.md"
