#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The trend window painted by the tool against the same two panes made of
Qt Charts: process start to the first paint done, and memory, over ten
minutes and over a day of samples. Run by bench/trend.sh, which builds both."""
import argparse
import os
import tempfile
import time
import subprocess

import bench as B

CASES = (("ten minutes (273 samples)", 273, 600), ("a day (39,273 samples)", 39273, 86400))


def run(bench, program, samples, span):
    bench.quiet()
    home = tempfile.mkdtemp(prefix="ksw560m-trend-")
    env = bench.env()
    env.update({"XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config")})
    p = B.Proc([program, "--samples", str(samples), "--span", str(span)], env)
    try:
        line = p.wait_line(lambda l: l.startswith("MARK ") and l.endswith(" mapped"), 120)
        if line is None:
            raise RuntimeError(f"{program} never marked 'mapped'")
        ms = (int(line.split()[1]) - p.t0) / 1e6
        time.sleep(2)
        hwm, rss = B.memory_kb(p.pid, "VmHWM"), B.memory_kb(p.pid, "VmRSS")
    finally:
        p.stop()
        subprocess.run(["rm", "-rf", home], check=False)
    return ms, hwm, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ours", required=True)
    ap.add_argument("--charts", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--no-wait", action="store_true")
    a = ap.parse_args()
    a.quick, a.max_load, a.max_wait = False, 0.5, 900
    bench = B.Bench(a)
    rows = []
    try:
        for label, samples, span in CASES:
            got = {"ours": [], "charts": []}
            for i in range(a.runs):
                for name in (("ours", "charts") if i % 2 == 0 else ("charts", "ours")):
                    got[name].append(run(bench, getattr(a, name), samples, span))
                    B.log(f"{label} {name}: {got[name][-1]}")
            cell = lambda name, k: B.med([r[k] for r in got[name]])
            rows.append(f"| {label} | {cell('ours', 0):.1f} | {cell('charts', 0):.1f} "
                        f"| {cell('ours', 1) / 1024:.1f} / {cell('ours', 2) / 1024:.1f} "
                        f"| {cell('charts', 1) / 1024:.1f} / {cell('charts', 2) / 1024:.1f} |")
    finally:
        bench.close()
    print(f"| samples | start to first paint, ms, QPainter (median of {a.runs}) | the same, Qt Charts "
          "| peak / resident memory 2 s later, MB, QPainter | the same, Qt Charts |")
    print("|---|---|---|---|---|")
    print("\n".join(rows))
    print(f"\nMachine: {B.machine()}; {a.runs} runs of each, taking turns; private Xvfb and D-Bus session bus.")


if __name__ == "__main__":
    main()
