#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures the `fuzz` preset (clang, libFuzzer, ASan, UBSan), builds the fuzz
# targets and runs each for SECONDS, then prints executions and findings per
# target. The seeds in fuzz/corpus/<target> are only read; what a run learns
# goes to build/fuzz/corpus/<target>, findings to build/fuzz/findings/<target>,
# the output of each run to build/fuzz/logs/<target>.log.
#
#   fuzz/run.sh SECONDS [TARGET...]     targets: textvalue configfile configload reply
#
# Exits non-zero when a target found something (or did not run). A finding is
# replayed with `build/fuzz/fuzz/fuzz_<target> FILE`; keep it as a regression
# input in tests/fuzz_regressions/inputs/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(textvalue configfile configload reply)
fi

scripts/ensure-deps.sh clang libclang-rt-14-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "${targets[@]/#/fuzz_}"

out=build/fuzz
supp=$PWD/tests/sanitizer/lsan.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=()
failed=0
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t
  findings=$out/findings/$t
  log=$out/logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  echo "== fuzz_$t for ${seconds}s (log: $log)"
  set +e
  "$out/fuzz/fuzz_$t" "$corpus" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$findings" -type f -newer "$stamp" | wc -l)
  if [ "$rc" -ne 0 ] && [ "$found" -eq 0 ]; then
    found="? (exit $rc, see log)"
    failed=1
  elif [ "$found" != 0 ]; then
    failed=1
    grep -m3 -E 'PROPERTY FAILED|ERROR: (Address|Leak|libFuzzer)|runtime error' "$log" | sed 's/^/    /' || true
  fi
  units=$(find "$corpus" -type f | wc -l)
  summary+=("$(printf '%-12s %6ss %12s executions %5s corpus units  findings: %s' \
    "$t" "$seconds" "${execs:-?}" "$units" "$found")")
done

echo
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
for t in "${targets[@]}"; do
  find "$out/findings/$t" -type f -newer "$stamp" | sed 's/^/  new finding: /'
done
exit $failed
