#!/usr/bin/env bash
# Measures the KSW560M service tool against the serial line's physical limit
# and writes the table into docs/performance.md.
#
#   bench/run.sh [--quick] [--before REF | --no-before] [--no-wait]
#
# --quick      one run of 10 s per figure, no waiting for a quiet machine (for
#              developing the bench; its figures are not the ones to quote)
# --before REF also measure a "before" build: this working tree with the serial
#              port and the controller link (src/serial/systemserialport.*,
#              src/protocol/controllerlink.*) as they were at REF. Default:
#              the commit before the polling costs were mended.
# --no-before  measure this working tree only
# --no-wait    do not wait for the 1-minute load average to drop below 0.5
#
# Builds Release trees under build/ (bench-release, and bench-before-release
# from a copy of the sources in build/bench-before-src), the floor program
# bench/floor.c, then runs bench/bench.py, which starts its own Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

before_ref=95cc468
quick=()
wait=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --before) before_ref="$2"; shift ;;
    --no-before) before_ref= ;;
    --no-wait) wait=(--no-wait) ;;
    *) echo "usage: bench/run.sh [--quick] [--before REF | --no-before] [--no-wait]" >&2; exit 2 ;;
  esac
  shift
done
command="bench/run.sh${quick:+ --quick}${wait:+ --no-wait}"
if [ -z "$before_ref" ]; then command+=" --no-before"; elif [ "$before_ref" != 95cc468 ]; then command+=" --before $before_ref"; fi

for tool in cmake cc python3 Xvfb; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing" >&2; exit 1; }
done

build() { # source-dir build-dir
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$2" -j2 --target ksw560m-demo ksw560m-sim >/dev/null
}

echo "building the Release tree (build/bench-release)" >&2
build "$root" "$root/build/bench-release"
cc -O2 -Wall -Wextra -o "$root/build/bench-release/bench-floor" "$root/bench/floor.c"
demos=(--demo "after=$root/build/bench-release/demo/ksw560m-demo")

if [ -n "$before_ref" ]; then
  echo "building the before tree (link and serial port from $before_ref)" >&2
  src="$root/build/bench-before-src"
  rm -rf "$src"
  mkdir -p "$src"
  # The working tree without builds and git data, then the four files from REF.
  tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$src" -xf -
  for f in src/serial/systemserialport.h src/serial/systemserialport.cpp \
           src/protocol/controllerlink.h src/protocol/controllerlink.cpp; do
    git -C "$root" show "$before_ref:$f" >"$src/$f"
  done
  build "$src" "$root/build/bench-before-release"
  demos=(--demo "before=$root/build/bench-before-release/demo/ksw560m-demo" "${demos[@]}")
fi

python3 "$root/bench/bench.py" "${quick[@]}" "${wait[@]}" \
  --sim "$root/build/bench-release/sim/ksw560m-sim" --floor "$root/build/bench-release/bench-floor" \
  "${demos[@]}" --command "$command" --doc "$root/docs/performance.md"
