#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Time from a serial device reappearing to the tool's first poll request, and
the tool's CPU while it waits for the device.

    bench/recovery.py --sim build/dev/sim/ksw560m-sim --tool build/dev/bench/ksw560m-bench [--runs 5]

ksw560m-sim serves a pty behind a stable link (--link); ksw560m-bench runs the
tool on that link as COM1 (test screen, polling) under the private Xvfb and
D-Bus of bench.py. Each run: SIGUSR1 drops the line (the pty goes), the CPU
of the tool is measured over --lost-seconds while it waits, SIGUSR2 serves a
new pty behind the same link. The simulator prints "RESTORED <pty> <ms>" and
"<ms> RX <hex>" for every request, on one clock: the figure is the first
request's ms minus the restore's ms. The RX line comes when the 8 request
bytes are in, 9.2 ms after the tool wrote them at 9600 baud: that is left in.
"""

import argparse
import os
import re
import signal
import statistics
import sys
import tempfile
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench as b  # noqa: E402


def one_run(bench, a, link):
    sim = b.Simulator(a.sim, ["--frozen", "--link", link])
    tool = b.Tool(a.tool, [link], ["--start", "zh"], bench.env())
    try:
        tool.wait_mark("main-mapped", 30)
        time.sleep(a.warmup)
        os.kill(sim.pid, signal.SIGUSR1)
        if not sim.wait_line(lambda l: l == "DROPPED", 5):
            raise RuntimeError("the simulator did not drop its line")
        time.sleep(2)  # the tool notices at its next tick
        cpu, wakes, _ = b.measure_usage(tool.pid, a.lost_seconds)
        os.kill(sim.pid, signal.SIGUSR2)
        line = sim.wait_line(lambda l: l.startswith("RESTORED "), 5)
        if not line:
            raise RuntimeError("the simulator did not restore its line")
        restored = int(line.split()[2])
        rx = sim.wait_line(lambda l: re.match(r"(\d+) RX ", l) and int(l.split()[0]) > restored, 10)
        if not rx:
            raise RuntimeError("no request after the line came back")
        return int(rx.split()[0]) - restored, cpu, wakes
    finally:
        tool.stop()
        sim.stop()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sim", required=True)
    p.add_argument("--tool", required=True, help="ksw560m-bench")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--warmup", type=float, default=4.0)
    p.add_argument("--lost-seconds", type=float, default=20.0)
    a = p.parse_args()
    bench = b.Bench(types.SimpleNamespace(quick=True, no_wait=True, max_load=99, max_wait=0))
    folder = tempfile.mkdtemp(prefix="ksw560m-recovery-")
    link = os.path.join(folder, "ttyKSW560M")
    results = []
    try:
        for i in range(a.runs):
            ms, cpu, wakes = one_run(bench, a, link)
            b.log(f"  run {i + 1}: first request {ms} ms after the device came back; "
                  f"while lost {cpu:.3f} % of a core, {wakes:.1f} wake-ups/s")
            results.append((ms, cpu, wakes))
    finally:
        bench.close()
    ms = [r[0] for r in results]
    cpu = [r[1] for r in results]
    wakes = [r[2] for r in results]
    print(f"device back to first poll request, ms: median {statistics.median(ms):.0f} "
          f"(range {min(ms)}–{max(ms)}) over {len(ms)} runs")
    print(f"CPU while the line is lost, % of one core: median {statistics.median(cpu):.3f} "
          f"(range {min(cpu):.3f}–{max(cpu):.3f}); wake-ups/s median {statistics.median(wakes):.1f}")


if __name__ == "__main__":
    main()
