#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures ksw560m-cli (bench/cli.sh runs this with the programs built).

  read once      wall time of `ksw560m-cli --port PTY read`, process start to
                 exit, against ksw560m-sim on a pty at the line rate
  read --watch   CPU (all threads' run time from /proc/<pid>/task/*/schedstat)
                 and peak resident memory (VmHWM), beside bench/floor.c on the
                 same simulated controller and mbpoll polling a standard
                 Modbus slave (bench/modbusslave.c, libmodbus) through a socat
                 pty pair at the CLI's rate (one poll every 2 s)
  wake-ups       voluntary context switches a second (all threads, from
                 /proc/<pid>/task/*/status): how often the process sleeps and
                 is woken
  memory         where ksw560m-cli's resident memory lies (/proc/<pid>/smaps)

Each measured program runs pinned to one core (--cpu), the simulator, the
Modbus slave and socat to another (--helper-cpu).

Prints a Markdown table; the numbers go into docs/performance.md by hand.
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time


def pinned(cpu, cmd):
    return ["taskset", "-c", str(cpu)] + cmd


def start_sim(sim, cpu):
    p = subprocess.Popen(pinned(cpu, [sim, "--pty"]), stdout=subprocess.PIPE, text=True)
    line = p.stdout.readline().strip()
    if not line.startswith("PORT "):
        sys.exit("ksw560m-sim did not start: " + line)
    return p, line[5:]


def start_pty_pair(cpu):
    p = subprocess.Popen(pinned(cpu, ["socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"]), stderr=subprocess.PIPE,
                         text=True)
    paths = []
    while len(paths) < 2:
        m = re.search(r"PTY is (\S+)", p.stderr.readline())
        if m:
            paths.append(m.group(1))
    return p, paths


def stop(p):
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def run_time_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def hwm_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def smaps_by_file(pid):
    """Resident kB per mapped file (anonymous memory as [anon], the heap as [heap])."""
    groups = {}
    private = 0
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = fields[5] if len(fields) > 5 else "[anon]"
            elif fields[0] == "Rss:":
                base = os.path.basename(name) if name.startswith("/") else name
                groups[base] = groups.get(base, 0) + int(fields[1])
            elif fields[0] in ("Private_Clean:", "Private_Dirty:"):
                private += int(fields[1])
    groups["(of all: private to the process)"] = -private
    return groups


def measure(cmd, seconds, warmup):
    """CPU % of one core and wake-ups a second from `warmup` s to `seconds` s, and the peak RSS in MB."""
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(warmup)
    t0, c0, w0 = time.monotonic(), run_time_ns(p.pid), wakeups(p.pid)
    time.sleep(seconds - warmup)
    t1, c1, w1 = time.monotonic(), run_time_ns(p.pid), wakeups(p.pid)
    hwm = hwm_kb(p.pid)
    smaps = smaps_by_file(p.pid)
    stop(p)
    return 100.0 * (c1 - c0) / ((t1 - t0) * 1e9), hwm / 1024.0, smaps, (w1 - w0) / (t1 - t0)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--cli", required=True)
    a.add_argument("--sim", required=True)
    a.add_argument("--floor", required=True)
    a.add_argument("--slave", required=True)
    a.add_argument("--seconds", type=int, default=120)
    a.add_argument("--runs", type=int, default=3)
    a.add_argument("--reads", type=int, default=10)
    a.add_argument("--cpu", type=int, default=9, help="the core the measured programs run on")
    a.add_argument("--helper-cpu", type=int, default=10, help="the core of the simulator, the slave and socat")
    o = a.parse_args()
    warmup = min(10, o.seconds // 4)

    # read once
    sim, port = start_sim(o.sim, o.helper_cpu)
    walls = []
    for _ in range(o.reads):
        t = time.monotonic()
        r = subprocess.run(pinned(o.cpu, [o.cli, "--port", port, "read", "--json"]), stdout=subprocess.DEVNULL)
        walls.append((time.monotonic() - t) * 1000)
        if r.returncode != 0:
            sys.exit(f"read failed with {r.returncode}")
        time.sleep(0.2)

    results = {"cli": [], "floor": [], "mbpoll": []}
    wakes = {"cli": [], "floor": [], "mbpoll": []}
    smaps = None
    for _ in range(o.runs):
        cpu, mb, sm, w = measure(pinned(o.cpu, [o.cli, "--port", port, "read", "--watch", str(o.seconds + 60), "--csv"]),
                                 o.seconds, warmup)
        results["cli"].append((cpu, mb))
        wakes["cli"].append(w)
        smaps = sm
        cpu, mb, _, w = measure(pinned(o.cpu, [o.floor, port]), o.seconds, warmup)
        results["floor"].append((cpu, mb))
        wakes["floor"].append(w)
    stop(sim)

    pair, (slave_end, master_end) = start_pty_pair(o.helper_cpu)
    slave = subprocess.Popen(pinned(o.helper_cpu, [o.slave, slave_end]))
    time.sleep(0.3)
    for _ in range(o.runs):
        cpu, mb, _, w = measure(pinned(o.cpu, ["mbpoll", "-m", "rtu", "-b", "9600", "-P", "none", "-s", "2", "-a", "1",
                                               "-t", "4", "-r", "1", "-c", "8", "-l", "2000", master_end]),
                                o.seconds, warmup)
        results["mbpoll"].append((cpu, mb))
        wakes["mbpoll"].append(w)
    stop(slave)
    stop(pair)

    def cpu_text(k):
        v = [c for c, _ in results[k]]
        return f"{statistics.median(v):.3f} ({min(v):.3f}–{max(v):.3f})"

    def mb_text(k):
        return f"{max(m for _, m in results[k]):.1f}"

    floor_cpu = statistics.median(c for c, _ in results["floor"])
    cli_cpu = statistics.median(c for c, _ in results["cli"])
    print(f"| measure | target | ksw560m-cli | floor.c | mbpoll | meets target |")
    print(f"|---|---|---|---|---|---|")
    print(f"| read once, wall ms from start to exit, median / max of {o.reads} | ≤ 1500 | "
          f"{statistics.median(walls):.0f} / {max(walls):.0f} | — | — | {'yes' if max(walls) <= 1500 else 'no'} |")
    print(f"| read --watch, CPU % of one core, median (range) of {o.runs} × {o.seconds - warmup} s | ≤ 2 × floor "
          f"({2 * floor_cpu:.3f}) | {cpu_text('cli')} | {cpu_text('floor')} | {cpu_text('mbpoll')} | "
          f"{'yes' if cli_cpu <= 2 * floor_cpu else 'no'} |")
    print(f"| read --watch, wake-ups a second (voluntary context switches), median of {o.runs} | — | "
          f"{statistics.median(wakes['cli']):.1f} | {statistics.median(wakes['floor']):.1f} | "
          f"{statistics.median(wakes['mbpoll']):.1f} | — |")
    print(f"| read --watch, peak RSS MB (VmHWM), largest of {o.runs} | ≤ 12 | {mb_text('cli')} | {mb_text('floor')} | "
          f"{mb_text('mbpoll')} | {'yes' if max(m for _, m in results['cli']) <= 12 else 'no'} |")
    print()
    print("ksw560m-cli's resident memory at the end of a run, kB by mapping:")
    private = -smaps.pop("(of all: private to the process)")
    total = sum(smaps.values())
    for name, kb in sorted(smaps.items(), key=lambda x: -x[1])[:14]:
        print(f"  {kb:6d}  {name}")
    print(f"  {total:6d}  in all, of it {private} kB private to the process (the rest shared pages of files)")


if __name__ == "__main__":
    main()
