#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How long Tools -> Diagnose line and its Find the controller take.

    bench/diagnosis.py --sim build/dev/sim/ksw560m-sim --tool build/dev/bench/ksw560m-bench [--runs 5]

Each ksw560m-sim serves a pty; ksw560m-bench runs the tool on them (COM1, COM2,
... in order) under the private Xvfb and D-Bus of bench.py and runs the
diagnosis or the scan --runs times, marking the begin and end of each
(--diagnose, --diagnose-runs). The figures are end minus begin.

- a diagnosis of COM1 with a controller on it (three rounds of the parameter
  and status reads), with nothing on it (one round: nothing came), and with a
  controller whose replies come at the wrong speed (three rounds);
- a scan of 17 ports: nothing answers on COM1 to COM16 (each waits out both
  reply windows, the longest a port can take) and the controller is on COM17.
"""

import argparse
import os
import statistics
import sys
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench as b  # noqa: E402


def timed_runs(bench, a, sims, kind):
    tool = b.Tool(a.tool, [s.port for s in sims],
                  ["--start", "en", "--diagnose", kind, "--diagnose-runs", str(a.runs)], bench.env())
    try:
        tool.wait_mark("diagnoses-done", 30 + a.runs * (40 if kind == "scan" else 5))
        marks = tool.marks()
    finally:
        tool.stop()
    begins = [ns for ns, t in marks if t.startswith("diagnose-begin")]
    ends = [(ns, t) for ns, t in marks if t.startswith("diagnose-end")]
    ms = [(e - s) / 1e6 for s, (e, _) in zip(begins, ends)]
    return ms, ends[-1][1].split(" ", 2)[2] if ends else ""


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sim", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--runs", type=int, default=5)
    a = p.parse_args()
    bench = b.Bench(types.SimpleNamespace(quick=True, no_wait=True, max_load=99, max_wait=0))
    cases = [
        ("diagnosis, controller found", "line", [[]]),
        ("diagnosis, no answer", "line", [["--fault", "silent"]]),
        ("diagnosis, wrong speed", "line", [["--fault", "wrong-speed"]]),
        ("scan of 17 ports, controller on COM17", "scan", [["--fault", "silent"]] * 16 + [[]]),
    ]
    rows = []
    try:
        for label, kind, faults in cases:
            sims = [b.Simulator(a.sim, ["--frozen", *f]) for f in faults]
            try:
                ms, said = timed_runs(bench, a, sims, kind)
            finally:
                for s in sims:
                    s.stop()
            b.log(f"  {label}: {', '.join(f'{x:.0f}' for x in ms)} ms; last said: {said}")
            rows.append((label, ms))
    finally:
        bench.close()
    print("| run | median ms | range ms | runs |")
    print("|---|---|---|---|")
    for label, ms in rows:
        print(f"| {label} | {statistics.median(ms):.0f} | {min(ms):.0f}–{max(ms):.0f} | {len(ms)} |")


if __name__ == "__main__":
    main()
