#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measurements of the KSW560M service tool against its simulated controller.

Started by bench/run.sh, which builds the programs first. Every figure of
docs/performance.md comes from here. The tool is ksw560m-bench (bench/benchtool.cpp;
with --before REV also that of an older tree, for a "before" column) on the pty of
`ksw560m-sim --pty --trace`, under a private Xvfb (platform xcb), driven
through the start form by its options (--start, --write, ...).
"""

import argparse
import datetime
import glob
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BYTE_MS = 11 * 1000 / 9600  # start bit, 8 data bits, 2 stop bits at 9600 baud
TURNAROUND_MS = 1.0  # the simulator's pause between a request and its answer
REGISTER_MS = 16 * BYTE_MS + TURNAROUND_MS  # request and echo of one register write
PARAMETER_HOLD_MS = 500.0
ECHO_WINDOW_MS = 500.0
PARAMETER_LIMIT_MS = 7 * REGISTER_MS + PARAMETER_HOLD_MS
# The series of six ends with the rest of the last echo window, which opens
# when the last request goes out.
CORRECTION_LIMIT_MS = 5 * REGISTER_MS + ECHO_WINDOW_MS
ABSENT_DEVICE = "/dev/ksw560m-bench-absent"
BLOCK_WINDOWS = {"00": 400, "02": 400, "03": 400, "01": 200}
TICK_PAUSE_MS = 200
TICK_PERIOD_MS = 2000  # a tick of 1200 ms lets one expiry of the 1000 ms timer pass


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# --- processes ---------------------------------------------------------------


class Proc:
    """A child process whose standard output lines are collected with their arrival time."""

    def __init__(self, argv, env=None):
        self.t0 = time.monotonic_ns()
        self.p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True,
                                  bufsize=1)
        self.pid = self.p.pid
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.p.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_line(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for line in self.lines:
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self.p.poll() is not None and not self.reader.is_alive():
                    return None
                self.cond.wait(min(left, 0.5))

    def stop(self):
        """Ends the process this bench started, by its id."""
        if self.p.poll() is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
                self.p.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.pid, signal.SIGKILL)
                self.p.wait(10)
        self.reader.join(5)


class Simulator(Proc):
    def __init__(self, binary, extra=(), tcp=False):
        # tcp: a raw TCP server on a free loopback port; its PORT line is the
        # tool's tcp://127.0.0.1:N
        super().__init__([binary, *(["--tcp", "0"] if tcp else ["--pty"]), "--trace", *extra])
        line = self.wait_line(lambda l: l.startswith("PORT "), 10)
        if not line:
            raise RuntimeError("ksw560m-sim gave no PORT line")
        self.port = line[5:]

    def trace(self):
        """(ms, 'RX'|'TX', hex) of every frame so far."""
        out = []
        with self.cond:
            for line in self.lines:
                m = re.match(r"(\d+) (RX|TX) (.*)", line)
                if m:
                    out.append((int(m.group(1)), m.group(2), m.group(3)))
        return out


class Tool(Proc):
    def __init__(self, binary, ports, args, env):
        argv = [binary]
        for p in ports:
            argv += ["--port", p]
        super().__init__(argv + list(args), env)

    def marks(self):
        """(ns, text) of every MARK line so far."""
        out = []
        with self.cond:
            for line in self.lines:
                if line.startswith("MARK "):
                    _, ns, text = line.split(" ", 2)
                    out.append((int(ns), text))
        return out

    def wait_mark(self, text, timeout):
        line = self.wait_line(lambda l: l.startswith("MARK ") and l.split(" ", 2)[2].startswith(text), timeout)
        if line is None:
            raise RuntimeError(f"the tool never marked '{text}'")
        return int(line.split(" ")[1])

    def first_mark(self, text):
        for ns, t in self.marks():
            if t.startswith(text):
                return ns
        return None


# --- what /proc says ---------------------------------------------------------


def thread_counters(pid):
    """{tid: (name, ns of CPU, context switches)} of the threads of pid."""
    out = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/schedstat") as f:
                run_ns = int(f.read().split()[0])
            switches = 0
            with open(f"{task}/status") as f:
                for line in f:
                    if line.startswith("Name:"):
                        name = line.split(None, 1)[1].strip()
                    elif line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            out[int(os.path.basename(task))] = (name, run_ns, switches)
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass
    return out


def measure_usage(pid, seconds):
    """(% of one core, wake-ups per second, names of threads that came or went) over `seconds`.

    Sums over the threads, looking once a second: a thread that ends takes its
    counts with it, so it loses at most the last second; one that starts counts
    from zero."""
    last = thread_counters(pid)
    t0 = time.monotonic_ns()
    ns = switches = 0
    churn = set()
    end = t0 + int(seconds * 1e9)
    while True:
        left = (end - time.monotonic_ns()) / 1e9
        if left > 0:
            time.sleep(min(1.0, left))
        now = thread_counters(pid)
        for tid, (name, run_ns, sw) in now.items():
            base = last.get(tid)
            if base is None:
                churn.add(name)
                base = (name, 0, 0)
            ns += run_ns - base[1]
            switches += sw - base[2]
        churn.update(last[tid][0] for tid in last.keys() - now.keys())
        last = now
        if left <= 1.0:
            break
    elapsed = time.monotonic_ns() - t0
    return 100 * ns / elapsed, switches / (elapsed / 1e9), churn


def memory_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return None


def rollup_kb(pid):
    """(RSS, PSS, USS) in kB from /proc/<pid>/smaps_rollup; USS is what only this process maps."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, value = line.partition(":")
            if value.strip().endswith("kB"):
                fields[key] = int(value.split()[0])
    return fields["Rss"], fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"]


# Groups of mappings for the breakdown, in the order of the table.
MAPPING_GROUPS = ("Qt libraries and plugins", "other shared libraries", "fonts and font caches", "the program",
                  "heap, stack and anonymous", "other files")


def mapping_group(name, program):
    if name in ("", "[heap]", "[stack]", "[anon]") or name.startswith("[anon:"):
        return "heap, stack and anonymous"
    if name.startswith("["):  # [vdso], [vvar]
        return "other files"
    if os.path.realpath(name) == os.path.realpath(program):
        return "the program"
    base = os.path.basename(name)
    if base.startswith("libQt6") or "/qt6/plugins/" in name:
        return "Qt libraries and plugins"
    if "/fonts/" in name or "/fontconfig/" in name or base.endswith((".ttf", ".otf", ".ttc", ".pcf.gz")):
        return "fonts and font caches"
    if ".so" in base:
        return "other shared libraries"
    return "other files"


def smaps_by_group(pid, program):
    """{group: [RSS, PSS, USS] in kB} and {mapping: RSS kB} from /proc/<pid>/smaps."""
    groups = {g: [0, 0, 0] for g in MAPPING_GROUPS}
    files = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = re.match(r"[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
            if m:
                name = m.group(1).strip()
                group = groups[mapping_group(name, program)]
                continue
            key, _, value = line.partition(":")
            if key == "Rss":
                kb = int(value.split()[0])
                group[0] += kb
                files[name or "[anon]"] = files.get(name or "[anon]", 0) + kb
            elif key == "Pss":
                group[1] += int(value.split()[0])
            elif key in ("Private_Clean", "Private_Dirty"):
                group[2] += int(value.split()[0])
    return groups, files


def load1():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


# --- the bench ---------------------------------------------------------------


class Bench:
    def __init__(self, args):
        self.a = args
        self.loads = []
        self.loaded_starts = 0
        self.runs_started = 0
        self.runtime = tempfile.mkdtemp(prefix="ksw560m-bench-")
        os.chmod(self.runtime, 0o700)
        self.xvfb, self.display = self.start_xvfb()
        self.bus, self.bus_address = self.start_session_bus()

    def start_xvfb(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        return xvfb, ":" + number.decode().strip()

    def start_session_bus(self):
        """A private D-Bus session bus, as a desktop session has one.

        Without it every Qt program on Linux looks for one at start (its
        accessibility bridge asks the session bus) and libdbus forks to try
        to launch one, which no desktop user pays."""
        try:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        except FileNotFoundError:
            log("  no dbus-daemon: measuring without a session bus")
            return None, None
        address = bus.stdout.readline().strip()
        if not address:
            bus.wait(10)
            log("  dbus-daemon gave no address: measuring without a session bus")
            return None, None
        return bus, address

    def close(self):
        for p in (self.xvfb, self.bus):
            if p is not None and p.poll() is None:
                os.kill(p.pid, signal.SIGTERM)
                p.wait(10)

    def env(self):
        e = dict(os.environ)
        e.pop("QT_QPA_PLATFORM", None)
        e.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.runtime,
                  "LC_ALL": "C.UTF-8"})
        e.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if self.bus_address:
            e["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return e

    def quiet(self):
        """Waits until the 1-minute load average is below the limit (not in quick mode)."""
        if not (self.a.quick or self.a.no_wait):
            waited = 0
            while load1() >= self.a.max_load and waited < self.a.max_wait:
                if waited == 0:
                    log(f"  waiting for a quiet machine (load {load1():.2f})")
                time.sleep(15)
                waited += 15
        load = load1()
        self.runs_started += 1
        if load >= self.a.max_load:
            self.loaded_starts += 1
            if not self.a.quick:
                log(f"  measuring at load {load:.2f}")
        self.loads.append(load)

    def tool(self, build, ports, args):
        return Tool(self.a.tool[build], ports, args, self.env())

    # 1. CPU and wake-ups ------------------------------------------------------
    def cpu_run(self, build, case):
        self.quiet()
        sim = None
        if case == "live-tcp":
            sim = Simulator(self.a.sim, tcp=True)
        elif case == "silent":
            sim = Simulator(self.a.sim, ["--fault", "silent"])
        elif case != "noport":
            sim = Simulator(self.a.sim)
        ports = [sim.port] if sim else [ABSENT_DEVICE]
        args = ["--start", "zh"] + (["--screen", "parameters"] if case == "parameters" else [])
        tool = self.tool(build, ports, args)
        try:
            tool.wait_mark("main-mapped", 30)
            time.sleep(self.a.warmup)
            cpu, wakes, churn = measure_usage(tool.pid, self.a.seconds)
            self.loads.append(load1())
        finally:
            tool.stop()
            if sim:
                sim.stop()
        if churn:
            log(f"  threads that came or went: {', '.join(sorted(churn))}")
        return cpu, wakes

    def floor_run(self, watch):
        self.quiet()
        sim = Simulator(self.a.sim)
        floor = subprocess.Popen([self.a.floor] + (["--watch"] if watch else []) + [sim.port],
                                 stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(self.a.warmup)
            cpu, wakes, _ = measure_usage(floor.pid, self.a.seconds)
            self.loads.append(load1())
        finally:
            os.kill(floor.pid, signal.SIGTERM)
            _, err = floor.communicate(timeout=10)
            sim.stop()
        m = re.search(r"good (\d+)", err or "")
        if not m or int(m.group(1)) == 0:
            raise RuntimeError(f"the floor program got no good reply: {err}")
        return cpu, wakes

    # 2, 3. Writes ---------------------------------------------------------------
    def writes_until_done(self, program, args, timeout, tcp=False):
        """Runs a tool program's writes on a fresh simulator; returns its marks and the trace."""
        self.quiet()
        sim = Simulator(self.a.sim, tcp=tcp)
        tool = Tool(program, [sim.port], args, self.env())
        try:
            tool.wait_mark("writes-done", timeout)
        finally:
            tool.stop()
            sim.stop()
        return tool.marks(), sim.trace()

    def write_run(self, build, which, tcp=False):
        args = ["--start", "zh", "--write", which, "--writes", str(self.a.writes), "--trace-link"]
        if which == "corrections":
            args += ["--code", self.a.access_code]
        marks, trace = self.writes_until_done(self.a.tool[build], args, 60 + 10 * self.a.writes, tcp=tcp)
        totals = []
        first_request = None
        for ns, text in marks:
            if text.startswith("write-begin"):
                first_request = None
            elif text.startswith("request ") and first_request is None:
                first_request = ns
            elif text.startswith("write-end") and first_request is not None:
                totals.append((ns - first_request) / 1e6)
        if len(totals) != self.a.writes:
            raise RuntimeError(f"{which}: {len(totals)} of {self.a.writes} writes finished")
        # From the trace: the last byte of a good echo to the next request of
        # the same series. On the pty the eight request bytes arrive together
        # and the simulator starts their line time there, so RX is where the
        # first byte of the request begins on the modelled line.
        writes = [(t, d, h) for t, d, h in trace if h.startswith("00 06")]
        first_register = writes[0][2][6:11] if writes else None  # the register that opens each series
        gaps = []
        turns = []
        for (t_rx, d_rx, h_rx), (t_tx, d_tx, h_tx), (t_next, d_next, h_next) in zip(trace, trace[1:], trace[2:]):
            if d_rx == "RX" and d_tx == "TX" and h_rx.startswith("00 06") and h_tx == h_rx:
                turns.append(t_tx - t_rx)
                if d_next == "RX" and h_next.startswith("00 06") and h_next[6:11] != first_register:
                    gaps.append(t_next - t_tx)
        return totals, gaps, turns

    # 7. Correction writes started while the line is busy ------------------------
    def race_run(self, program):
        """Correction writes started 0-60 ms after a poll request and confirmed at
        once; returns (writes, retry prompts, requests of register 1000 sent)."""
        args = ["--start", "zh", "--code", self.a.access_code, "--write", "race",
                "--writes", str(self.a.race_writes)]
        marks, trace = self.writes_until_done(program, args, 60 + 4 * self.a.race_writes)
        writes = sum(1 for _, t in marks if t.startswith("write-end race"))
        prompts = sum(1 for _, t in marks if t == "box MsgWriteFail")
        sent = sum(1 for _, d, h in trace if d == "RX" and h.startswith("00 06 03 E8"))
        return writes, prompts, sent

    # 4. Timing of the poll --------------------------------------------------------
    def fidelity_run(self, build):
        self.quiet()
        sim = Simulator(self.a.sim)
        tool = self.tool(build, [sim.port], ["--start", "zh", "--trace-link"])
        try:
            tool.wait_mark("main-mapped", 30)
            time.sleep(self.a.seconds + self.a.warmup)
        finally:
            tool.stop()
            sim.stop()
        windows, pauses, starts = [], [], []
        pending = None  # (ns, block) of the request whose window is open
        status_end = None
        for ns, text in tool.marks():
            if text.startswith("request 01 03 00"):
                block = text.split()[4]
                if block == "00":
                    starts.append(ns)
                pending = (ns, block)
                status_end = None
            elif text == "rxd-tick":
                if pending:
                    window = (ns - pending[0]) / 1e6
                    windows.append((pending[1], window - BLOCK_WINDOWS[pending[1]]))
                    if pending[1] == "01":
                        status_end = ns
                    pending = None
                elif status_end is not None:
                    pauses.append((ns - status_end) / 1e6 - TICK_PAUSE_MS)
                    status_end = None
        periods = [(b - a) / 1e6 - TICK_PERIOD_MS for a, b in zip(starts, starts[1:])]
        return [w for _, w in windows], pauses, periods

    # 5. Start-up -----------------------------------------------------------------
    def settle(self):
        """Lets the X server finish with the last program before a start is timed.

        Xvfb spends some 50 ms of CPU on a client that goes, and on two cores
        a start right after that pays for it; a desktop user starts the tool
        on a settled session."""
        time.sleep(self.a.settle)

    def startup_run(self, build):
        self.quiet()
        self.settle()
        sim = Simulator(self.a.sim)
        ports = [sim.port] + [f"{ABSENT_DEVICE}-{n}" for n in range(2, 18)]
        tool = self.tool(build, ports, ["--start", "zh"])
        try:
            tool.wait_mark("main-mapped", 30)
            tool.wait_mark("open COM17", 10)
        finally:
            tool.stop()
            sim.stop()
        before_main = (tool.first_mark("process-start") - tool.t0) / 1e6
        form = (tool.first_mark("form-mapped") - tool.t0) / 1e6
        main = (tool.first_mark("main-mapped") - tool.first_mark("continue")) / 1e6
        steps = [int(t.split()[2]) / 1000 for _, t in tool.marks() if t.startswith("open COM")]
        return form, main, max(steps), len(steps), before_main

    def qtfloor_run(self):
        """(ms to the window mapped, ms of it until main() runs, peak RSS kB after the settle time,
        (RSS, PSS, USS) kB then)."""
        self.quiet()
        self.settle()
        floor = Proc([self.a.qtfloor], self.env())
        try:
            line = floor.wait_line(lambda l: l.endswith(" form-mapped"), 30)
            if line is None:
                raise RuntimeError("the Qt floor program never mapped its window")
            time.sleep(self.a.warmup)
            hwm = memory_kb(floor.pid, "VmHWM")
            rollup = rollup_kb(floor.pid)
        finally:
            floor.stop()
        marks = {l.split(" ", 2)[2]: int(l.split(" ")[1]) for l in floor.lines if l.startswith("MARK ")}
        return (marks["form-mapped"] - floor.t0) / 1e6, (marks["process-start"] - floor.t0) / 1e6, hwm, rollup

    # 6. Memory ---------------------------------------------------------------------
    def memory_run(self, build):
        self.quiet()
        sim = Simulator(self.a.sim)
        tool = self.tool(build, [sim.port], ["--start", "zh"])
        try:
            start = tool.wait_mark("main-mapped", 30) / 1e9
            early = self.a.memory_seconds / 5
            rss = {}
            while True:
                now = time.monotonic() - start
                if now >= self.a.memory_seconds:
                    break
                rss[now] = memory_kb(tool.pid, "VmRSS")
                time.sleep(min(5.0, self.a.memory_seconds / 20))
            rss_end = memory_kb(tool.pid, "VmRSS")
            hwm = memory_kb(tool.pid, "VmHWM")
            parts = {f: memory_kb(tool.pid, f) for f in ("RssAnon", "RssFile", "RssShmem")}
            parts["rollup"] = rollup_kb(tool.pid)
            parts["groups"], files = smaps_by_group(tool.pid, self.a.tool[build])
            self.loads.append(load1())
        finally:
            tool.stop()
            sim.stop()
        log(f"6 {build:6}: largest mappings, RSS kB: "
            + ", ".join(f"{os.path.basename(n) or n} {kb}" for n, kb in sorted(files.items(), key=lambda x: -x[1])[:25]))
        rss_early = rss[min(rss, key=lambda t: abs(t - early))]
        return hwm, rss_early, rss_end, parts


# --- report ----------------------------------------------------------------------


def med(values):
    return statistics.median(values) if values else float("nan")


def worst(values):
    return max(values, key=abs) if values else float("nan")


def fmt(x, digits=2):
    return "n/a" if x is None or x != x else f"{x:.{digits}f}"


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} cores, {model}, Linux {platform.release()}"


SECTIONS = ("cpu", "writes", "timing", "startup", "memory", "race")


def main():
    # Stopped from outside: the finally clauses still end the processes this bench started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--qtfloor", required=True)
    ap.add_argument("--tool", action="append", required=True,
                    help="name=path of the tool program (ksw560m-bench of a tree), in the order of the "
                         "table columns")
    ap.add_argument("--race-tool", action="append", default=[],
                    help="name=path of the tool programs for the busy-line writes, in the order of the "
                         "table columns")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--no-wait", action="store_true")
    ap.add_argument("--max-load", type=float, default=0.5)
    ap.add_argument("--max-wait", type=int, default=900, help="seconds to wait for a quiet machine per run")
    ap.add_argument("--access-code", default="KOBAL")
    ap.add_argument("--command", default="bench/run.sh")
    ap.add_argument("--doc")
    ap.add_argument("--only", default=",".join(SECTIONS),
                    help=f"comma-separated sections to measure, of {','.join(SECTIONS)}; the table then has only "
                         "their rows and is not written into --doc")
    ap.add_argument("--memory-seconds", type=int, help="length of the memory run (300 s, quick 10 s)")
    ap.add_argument("--network", action="store_true",
                    help="only the rows over raw TCP on loopback and the same rows over a pty beside them")
    ap.add_argument("--records", action="store_true",
                    help="only the rows of the records: CPU with every Tools window open and the session log on, "
                         "from the start and with the records full, against both off; memory over a run with the "
                         "records full; bytes of log per hour")
    ap.add_argument("--records-minutes", type=float, default=None,
                    help="length of the memory run of --records (default 30, quick 2)")
    a = ap.parse_args()
    a.only = set(a.only.split(","))
    if not a.only <= set(SECTIONS):
        ap.error(f"--only takes {','.join(SECTIONS)}")
    a.tool = dict(d.split("=", 1) for d in a.tool)
    a.race_tool = dict(d.split("=", 1) for d in a.race_tool)
    a.race_writes = 30 if a.quick else 1000
    builds = list(a.tool)
    a.runs = 1 if a.quick else 5
    a.seconds = 10 if a.quick else 60
    a.warmup = 3 if a.quick else 5
    a.writes = 2 if a.quick else 5
    a.memory_seconds = a.memory_seconds or (10 if a.quick else 300)
    a.settle = 1 if a.quick else 5

    bench = Bench(a)
    if a.network:
        return network_main(a, bench, builds[-1])
    if a.records:
        return records_main(a, bench, builds[-1])
    results = {b: {} for b in builds}
    started = datetime.datetime.now(datetime.timezone.utc)
    try:
        cases = ["live", "silent", "noport", "parameters"]
        cpu = {b: {c: [] for c in cases} for b in builds}
        floor = {False: [], True: []}
        for run in range(a.runs if "cpu" in a.only else 0):
            for case in cases:
                for b in builds:  # the builds take turns, so drift of the machine hits both alike
                    c, w = bench.cpu_run(b, case)
                    cpu[b][case].append((c, w))
                    log(f"1 {b:6} {case:10} run {run + 1}: {c:.3f} % {w:.1f} wake-ups/s")
            for watch in (False, True):
                c, w = bench.floor_run(watch)
                floor[watch].append((c, w))
                log(f"1 floor {'watching' if watch else 'sleeping'}    run {run + 1}: {c:.3f} % {w:.1f} wake-ups/s")
        floor_figures = None
        if "cpu" in a.only:
            for b in builds:
                for case in cases:
                    cs = [c for c, _ in cpu[b][case]]
                    ws = [w for _, w in cpu[b][case]]
                    results[b][f"cpu-{case}"] = (med(cs), min(cs), max(cs))
                    results[b][f"wake-{case}"] = (med(ws), min(ws), max(ws))
            floor_figures = {watch: (med([c for c, _ in floor[watch]]), med([w for _, w in floor[watch]]))
                             for watch in (False, True)}

        for b in builds:
            if "writes" in a.only:
                for which in ("parameters", "corrections"):
                    totals, gaps, turns = bench.write_run(b, which)
                    r = results[b]
                    r[f"gap-{which}"] = (med(gaps), max(gaps) if gaps else float("nan"), len(gaps))
                    r[f"total-{which}"] = (med(totals), max(totals), len(totals))
                    r[f"turn-{which}"] = med(turns)
                    log(f"2,3 {b:6} {which}: totals {[round(t, 1) for t in totals]} gaps {gaps}")
            if "timing" in a.only:
                windows, pauses, periods = bench.fidelity_run(b)
                results[b]["windows"] = (med([abs(w) for w in windows]), worst(windows), len(windows))
                results[b]["pauses"] = (med([abs(p) for p in pauses]), worst(pauses), len(pauses))
                results[b]["periods"] = (med([abs(p) for p in periods]), worst(periods), len(periods))
                log(f"4 {b:6}: windows {results[b]['windows']} pauses {results[b]['pauses']} "
                    f"periods {results[b]['periods']}")
            if "startup" in a.only:
                bench.startup_run(b)  # first start warms the caches; not counted
                starts = [bench.startup_run(b) for _ in range(a.runs)]
                results[b]["form"] = (med([s[0] for s in starts]), med([s[4] for s in starts]))
                results[b]["main"] = med([s[1] for s in starts])
                results[b]["probe"] = (max(s[2] for s in starts), starts[0][3])
                log(f"5 {b:6}: {starts}")
            if "memory" in a.only:
                hwm, early, end, parts = bench.memory_run(b)
                results[b]["memory"] = (hwm, early, end, parts)
                log(f"6 {b:6}: VmHWM {hwm} kB, VmRSS {early} -> {end} kB, {parts}")
        race = {}
        if "race" in a.only:
            for name, path in a.race_tool.items():
                race[name] = bench.race_run(path)
                log(f"7 {name:6}: writes, retry prompts, register requests {race[name]}")
        qtfloor = None
        if a.only & {"startup", "memory"}:
            bench.qtfloor_run()  # warms the caches; not counted
            qtfloors = [bench.qtfloor_run() for _ in range(a.runs)]
            log(f"5,6 Qt floor: {qtfloors}")
            qtfloor = (med([q[0] for q in qtfloors]), med([q[1] for q in qtfloors]), med([q[2] for q in qtfloors]),
                       tuple(med([q[3][i] for q in qtfloors]) for i in range(3)))
    finally:
        bench.close()
    finished = datetime.datetime.now(datetime.timezone.utc)

    # --- the table ---
    n = a.runs
    rows = []

    last = builds[-1]  # the build the targets are for

    def verdict(ok):
        return "—" if ok is None else ("yes" if ok else "**no**")

    def row(label, target, key, show, meets=None):
        if all(key not in results[b] for b in builds):
            return  # a section not measured (--only)
        v = results[last].get(key)
        ok = None if meets is None or v is None else meets(v)
        rows.append([label, target] + [show(results[b].get(key)) for b in builds] + [verdict(ok)])

    def fixed(label, cell):
        if cell is None:
            return  # a section not measured (--only)
        rows.append([label, "—"] + [cell] * len(builds) + ["—"])

    for case, label in (("live", "live controller"), ("silent", "silent controller (`--fault silent`)"),
                        ("noport", "no port (COM list of a missing device)"),
                        ("parameters", "parameter screen (no polling)")):
        # The budget of the tool with no Tools window open.
        target, limit = "≤ 0.3 %", 0.3
        row(f"1 CPU, {label}, % of one core, median (range) of {n}", target, f"cpu-{case}",
            lambda v: f"{fmt(v[0], 3)} ({fmt(v[1], 3)}–{fmt(v[2], 3)})" if v else "n/a",
            lambda v, limit=limit: round(v[0], 3) <= limit)
        row(f"1 wake-ups/s, {label}, median (range) of {n}", "—", f"wake-{case}",
            lambda v: f"{fmt(v[0], 1)} ({fmt(v[1], 1)}–{fmt(v[2], 1)})" if v else "n/a")
    for watch, how in ((False, "sleeping through the reply window"), (True, "watching the line, VMIN 24")):
        fixed(f"1 floor: bench/floor.c, block 0 once a second, {how}: CPU % / wake-ups/s, median of {n}",
              f"{fmt(floor_figures[watch][0], 3)} / {fmt(floor_figures[watch][1], 1)}" if floor_figures else None)
    for which, label in (("parameters", "parameter write (7 registers)"), ("corrections", "write of all six corrections")):
        if "writes" not in a.only:
            break
        cells = []
        for b in builds:
            gap, turn = results[b].get(f"gap-{which}"), results[b].get(f"turn-{which}")
            cells.append(f"{fmt(gap[0], 1)} / {fmt(gap[1], 1)} ({gap[2]}); {fmt(turn, 0)} ms" if gap else "n/a")
        gap = results[last].get(f"gap-{which}")
        rows.append([f"2 reaction latency, {label}: median / max ms (gaps); echo's last byte after its request, "
                     f"median", "≤ 2 / ≤ 10"] + cells + [verdict(gap[0] <= 2 and gap[1] <= 10 if gap else None)])
    for which, label, limit in (("parameters", "parameter write", PARAMETER_LIMIT_MS),
                                ("corrections", "write of all six corrections", CORRECTION_LIMIT_MS)):
        row(f"3 {label}: median ms over {a.writes}, limit {limit:.1f} ms", "≤ limit + 5 %", f"total-{which}",
            lambda v, limit=limit: f"{fmt(v[0], 1)} (+{fmt(100 * (v[0] - limit) / limit, 1)} %)" if v else "n/a",
            lambda v, limit=limit: v[0] <= limit * 1.05)
    for key, label in (("windows", "reply windows vs 400/400/(400)/200 ms"), ("pauses", "closing pause vs 200 ms"),
                       ("periods", "period between ticks vs 2000 ms")):
        row(f"4 {label}: median abs. deviation / worst deviation, ms (count)", "≤ 5" if key != "periods" else "—", key,
            lambda v: f"{fmt(v[0], 2)} / {fmt(v[1], 2)} ({v[2]})" if v else "n/a",
            None if key == "periods" else lambda v: abs(v[1]) <= 5)
    row(f"5 process start → start form mapped, ms (of it until main() runs), median of {n}", "≤ 80", "form",
        lambda v: f"{fmt(v[0], 1)} ({fmt(v[1], 1)})" if v else "n/a", lambda v: v[0] <= 80)
    row(f"5 Continue → main window mapped (probe of COM1..COM17 included), ms, median of {n}", "—", "main",
        lambda v: fmt(v, 1))
    fixed(f"5 floor: bench/qtfloor.cpp, a Qt 6 Widgets window with one Chinese label, process start → "
          f"mapped, ms (of it until main() runs), median of {n}",
          f"{fmt(qtfloor[0], 1)} ({fmt(qtfloor[1], 1)})" if qtfloor and "startup" in a.only else None)
    # A probe step that waited for a time-out would take the open's whole
    # time-out; a failed or good open takes a few milliseconds.
    row("5 slowest probe step, ms (steps)", "no time-out", "probe",
        lambda v: f"{fmt(v[0], 2)} ({v[1]})" if v else "n/a", lambda v: v[0] < 50)
    row(f"6 peak RSS (VmHWM; at the end: file-backed pages, anonymous, shared memory) over {a.memory_seconds // 60 if a.memory_seconds >= 60 else a.memory_seconds}"
        f"{' min' if a.memory_seconds >= 60 else ' s'} of polling, MB", "≤ 40", "memory",
        lambda v: (f"{fmt(v[0] / 1024, 1)} (files {fmt(v[3]['RssFile'] / 1024, 1)}, own "
                   f"{fmt(v[3]['RssAnon'] / 1024, 1)}, shared image {fmt(v[3]['RssShmem'] / 1024, 1)})") if v else "n/a",
        lambda v: v[0] <= 40 * 1024)
    row(f"6 at the end of polling, RSS / PSS / USS (`/proc/<pid>/smaps_rollup`; PSS shares each page among "
        f"the processes mapping it, USS is what only the tool maps), MB", "—", "memory",
        lambda v: " / ".join(fmt(x / 1024, 1) for x in v[3]["rollup"]) if v else "n/a")
    for group in MAPPING_GROUPS:
        row(f"6 at the end of polling, by mapping (`/proc/<pid>/smaps`): {group}, RSS (USS), MB", "—", "memory",
            lambda v, group=group: (f"{fmt(v[3]['groups'][group][0] / 1024, 1)} "
                                    f"({fmt(v[3]['groups'][group][2] / 1024, 1)})") if v else "n/a")
    fixed(f"6 floor: bench/qtfloor.cpp, peak RSS {a.warmup} s after mapping; then RSS / PSS / USS, MB, "
          f"median of {n}",
          f"{fmt(qtfloor[2] / 1024, 1)}; {' / '.join(fmt(x / 1024, 1) for x in qtfloor[3])}"
          if qtfloor and "memory" in a.only else None)
    row(f"6 RSS growth from {a.memory_seconds // 5} s to {a.memory_seconds} s, kB", "0", "memory",
        lambda v: f"{v[2] - v[1]:+d}" if v else "n/a", lambda v: v[2] - v[1] <= 0)
    if race:
        cells = [(f"{race[b][1]} prompts in {race[b][0]} writes ({race[b][2]} requests)" if b in race else "n/a")
                 for b in builds]
        ok = race[last][1] == 0 if last in race else None
        rows.append([f"7 false write failures: correction writes confirmed at once, started 0–60 ms after a "
                     f"poll request, retry prompts", "0"] + cells + [verdict(ok)])

    header = ["measure", "target"] + builds + [f"{last} meets target"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    table = "\n".join(lines)
    loads = f"{min(bench.loads):.2f} to {max(bench.loads):.2f}" if bench.loads else "n/a"
    about = (f"Command: `{a.command}`  \n"
             f"Machine: {machine()}  \n"
             f"Date: {started:%Y-%m-%d %H:%M} to {finished:%H:%M} UTC; 1-minute load average during the runs "
             f"{loads}; {bench.loaded_starts} of {bench.runs_started} runs "
             f"started at {a.max_load} or more{' (quick mode: no waiting for a quiet machine)' if a.quick else ''}  \n"
             f"Display: private Xvfb, Qt platform xcb, "
             f"{'a private D-Bus session bus' if bench.bus_address else 'no D-Bus session bus'}. Runs: "
             + "; ".join(part for section, part in (
                 ("cpu", f"{n} of {a.seconds} s per CPU figure after {a.warmup} s of warm-up"),
                 ("writes", f"{a.writes} writes of each kind"),
                 ("startup", f"start-ups {a.settle} s after the previous program ended"),
                 ("memory", f"{a.memory_seconds} s of polling for memory")) if section in a.only)
             + ".")
    if a.only != set(SECTIONS):
        about += f"  \nSections measured: {', '.join(x for x in SECTIONS if x in a.only)}; not written into the document."
    print(table)
    print()
    print(about)
    if a.doc and a.only == set(SECTIONS):
        write_doc(a.doc, table + "\n\n" + about + "\n")


def network_main(a, bench, build):
    """CPU while polling and the reaction latency of the writes, over a pty and
    over raw TCP on loopback (ksw560m-sim --tcp), the same build, taking turns."""
    started = datetime.datetime.now(datetime.timezone.utc)
    r = {}
    try:
        cpu = {"live": [], "live-tcp": []}
        for run in range(a.runs):
            for case in cpu:
                c, w = bench.cpu_run(build, case)
                cpu[case].append((c, w))
                log(f"1 {case:9} run {run + 1}: {c:.3f} % {w:.1f} wake-ups/s")
        for case, runs in cpu.items():
            cs, ws = [c for c, _ in runs], [w for _, w in runs]
            r[f"cpu-{case}"] = (med(cs), min(cs), max(cs))
            r[f"wake-{case}"] = (med(ws), min(ws), max(ws))
        for tcp in (False, True):
            for which in ("parameters", "corrections"):
                totals, gaps, turns = bench.write_run(build, which, tcp=tcp)
                key = f"{which}-{'tcp' if tcp else 'pty'}"
                r[f"gap-{key}"] = (med(gaps), max(gaps) if gaps else float("nan"), len(gaps))
                r[f"turn-{key}"] = med(turns)
                r[f"total-{key}"] = med(totals)
                log(f"2 {key}: totals {[round(t, 1) for t in totals]} gaps {gaps}")
    finally:
        bench.close()
    finished = datetime.datetime.now(datetime.timezone.utc)
    n = a.runs
    rows = []
    for what, key, show in (
            (f"1 CPU, live controller, % of one core, median (range) of {n}", "cpu",
             lambda v: f"{fmt(v[0], 3)} ({fmt(v[1], 3)}–{fmt(v[2], 3)})"),
            (f"1 wake-ups/s, live controller, median (range) of {n}", "wake",
             lambda v: f"{fmt(v[0], 1)} ({fmt(v[1], 1)}–{fmt(v[2], 1)})")):
        rows.append([what, show(r[f"{key}-live"]), show(r[f"{key}-live-tcp"])])
    for which, label in (("parameters", "parameter write (7 registers)"), ("corrections", "write of all six corrections")):
        cells = []
        for t in ("pty", "tcp"):
            gap, turn = r[f"gap-{which}-{t}"], r[f"turn-{which}-{t}"]
            cells.append(f"{fmt(gap[0], 1)} / {fmt(gap[1], 1)} ({gap[2]}); {fmt(turn, 0)} ms")
        rows.append([f"2 reaction latency, {label}: median / max ms (gaps); echo's last byte after its request, median"]
                    + cells)
        rows.append([f"3 {label}: median ms over {a.writes}"]
                     + [fmt(r[f"total-{which}-{t}"], 1) for t in ("pty", "tcp")])
    lines = ["| measure | pty (`ksw560m-sim --pty`) | raw TCP on loopback (`ksw560m-sim --tcp`) |", "|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    loads = f"{min(bench.loads):.2f} to {max(bench.loads):.2f}" if bench.loads else "n/a"
    about = (f"Command: `{a.command}`  \n"
             f"Machine: {machine()}  \n"
             f"Date: {started:%Y-%m-%d %H:%M} to {finished:%H:%M} UTC; 1-minute load average during the runs "
             f"{loads}{' (quick mode: no waiting for a quiet machine)' if a.quick else ''}  \n"
             f"Runs: {n} of {a.seconds} s per CPU figure after {a.warmup} s of warm-up; {a.writes} writes of each kind.")
    block = "\n".join(lines) + "\n\n" + about + "\n"
    print(block)
    if a.doc:
        write_doc(a.doc, block, NETWORK_BEGIN, NETWORK_END)


RECORDS_CASES = ("off", "on", "full")


def records_run(a, bench, build, case, seconds, sample_memory=False):
    """One run of the tool on a live simulated controller: case "off" (line
    monitor closed, no session log), "on" (every Tools window open, the line
    monitor on top, session log written)
    or "full" (as "on", with the monitor's ring and the trend's day filled
    after the first good tick, as a long visit leaves them). Its settings and
    data live in a fresh folder of their own. Returns (% of one core,
    wake-ups/s, [(s, VmRSS kB)], bytes of session files, seconds the files
    were written over)."""
    bench.quiet()
    home = tempfile.mkdtemp(prefix="ksw560m-records-")
    env = bench.env()
    env.update({"XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config")})
    sim = Simulator(a.sim)
    args = ["--start", "zh", "--records", "off" if case == "off" else "on"]
    # The memory run serves the budget of the full ring: the line monitor
    # alone (the user guide's pictures alone take some 30 MB while open).
    args += [] if case == "off" else ["--monitor"] if sample_memory else ["--all-tools"]
    args += ["--full-records"] if case == "full" else []
    tool = Tool(a.tool[build], [sim.port], args, env)
    memory = []
    try:
        tool.wait_mark("main-mapped", 30)
        t0 = time.monotonic()
        if case == "full":
            tool.wait_mark("records-full", 30)
            time.sleep(3)  # the monitor's batch of 20,000 rows
        time.sleep(a.warmup)
        if sample_memory:
            cpu = wakes = float("nan")
            end = time.monotonic() + seconds
            while True:
                memory.append((time.monotonic() - t0, memory_kb(tool.pid, "VmRSS")))
                if time.monotonic() >= end:
                    break
                time.sleep(min(10, max(0.0, end - time.monotonic())))
        else:
            cpu, wakes, _ = measure_usage(tool.pid, seconds)
            memory.append((time.monotonic() - t0, memory_kb(tool.pid, "VmRSS")))
        written_over = time.monotonic() - t0
        bench.loads.append(load1())
    finally:
        tool.stop()
        sim.stop()
    size = 0
    for path in glob.glob(os.path.join(home, "data", "**", "*.csv"), recursive=True):
        size += os.path.getsize(path)
    subprocess.run(["rm", "-rf", home], check=False)
    return cpu, wakes, memory, size, written_over


def records_main(a, bench, build):
    """CPU with every Tools window open and the session log on, from the start
    and with the records full, against the same run with both off, the three
    taking turns; the memory of one long run with the records full; the bytes
    the session files grow by per hour."""
    started = datetime.datetime.now(datetime.timezone.utc)
    minutes = a.records_minutes if a.records_minutes is not None else (2 if a.quick else 30)
    runs = {case: [] for case in RECORDS_CASES}
    # Each round takes the cases there and back (off, on, full, full, on,
    # off): a machine whose cost drifts over the bench then weighs on the
    # three alike, where one order each round would charge the drift to the
    # cases measured later (the medians of the mirrored rounds sit at the
    # same mean place in the run for every case).
    rounds = 1 if a.quick else 3
    order = list(RECORDS_CASES) + list(reversed(RECORDS_CASES))
    try:
        for run in range(rounds):
            for case in order:
                c, w, m, _, _ = records_run(a, bench, build, case, a.seconds)
                runs[case].append((c, w, m[-1][1]))
                log(f"records {case:4} round {run + 1}: {c:.3f} % {w:.1f} wake-ups/s, VmRSS {m[-1][1]} kB")
        _, _, memory, size, over = records_run(a, bench, build, "full", minutes * 60, sample_memory=True)
        log(f"records memory: {memory}")
    finally:
        bench.close()
    finished = datetime.datetime.now(datetime.timezone.utc)
    n = 2 * rounds
    show = lambda v, d=3: f"{fmt(med(v), d)} ({fmt(min(v), d)}–{fmt(max(v), d)})"
    cpu = {case: [c for c, _, _ in runs[case]] for case in RECORDS_CASES}
    wakes = {case: [w for _, w, _ in runs[case]] for case in RECORDS_CASES}
    rss = {case: [kb for _, _, kb in runs[case]] for case in RECORDS_CASES}
    above = lambda v, case: fmt(med(v[case]) - med(v["off"]), 3)
    first_kb, last_kb = memory[0][1], memory[-1][1]
    peak_kb = max(kb for _, kb in memory)
    rows = [
        [f"CPU while polling, % of one core, median (range) of {n} runs of {a.seconds} s",
         show(cpu["off"]), show(cpu["on"]), show(cpu["full"]), f"{above(cpu, 'on')} / {above(cpu, 'full')}"],
        [f"wake-ups/s, median (range) of {n}", show(wakes["off"], 1), show(wakes["on"], 1), show(wakes["full"], 1),
         f"{fmt(med(wakes['on']) - med(wakes['off']), 1)} / {fmt(med(wakes['full']) - med(wakes['off']), 1)}"],
        [f"VmRSS at the end of those runs, kB, median of {n}", f"{med(rss['off']):.0f}", f"{med(rss['on']):.0f}",
         f"{med(rss['full']):.0f}",
         f"{med(rss['on']) - med(rss['off']):+.0f} / {med(rss['full']) - med(rss['off']):+.0f}"],
        [f"VmRSS over {minutes:g} min with the records full, the line monitor the only Tools window open: "
         f"after warm-up / peak / end, kB", "", "",
         f"{first_kb} / {peak_kb} / {last_kb}", f"{last_kb - first_kb:+d} (end less start)"],
        [f"session.csv + events.csv, bytes per hour (from {size} bytes in {over:.0f} s)", "", "",
         f"{size / over * 3600:.0f}", ""],
    ]
    lines = ["| measure | no Tools window open, session log off | every Tools window open, session log on "
             "| the same, records full (20,000 frames, a day of trend) | difference to the first column "
             "(open / full) |",
             "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    loads = f"{min(bench.loads):.2f} to {max(bench.loads):.2f}" if bench.loads else "n/a"
    about = (f"Command: `{a.command}`  \n"
             f"Machine: {machine()}  \n"
             f"Date: {started:%Y-%m-%d %H:%M} to {finished:%H:%M} UTC; 1-minute load average during the runs "
             f"{loads}{' (quick mode: no waiting for a quiet machine)' if a.quick else ''}  \n"
             f"Runs: {n} of {a.seconds} s per CPU figure after {a.warmup} s of warm-up (with the records full: "
             f"after they were filled), the three cases taking turns there and back ({rounds} × off, on, full, "
             f"full, on, off); one memory run of {minutes:g} min with the "
             f"records full, sampled every 10 s.")
    block = "\n".join(lines) + "\n\n" + about + "\n"
    print(block)
    if a.doc:
        write_doc(a.doc, block, RECORDS_BEGIN, RECORDS_END)


BEGIN = "<!-- bench/run.sh writes from here -->"
END = "<!-- bench/run.sh writes up to here -->"
NETWORK_BEGIN = "<!-- bench/run.sh --network writes from here -->"
NETWORK_END = "<!-- bench/run.sh --network writes up to here -->"
RECORDS_BEGIN = "<!-- bench/run.sh --records writes from here -->"
RECORDS_END = "<!-- bench/run.sh --records writes up to here -->"


def write_doc(path, block, BEGIN=BEGIN, END=END):
    text = open(path).read() if os.path.exists(path) else f"# Performance\n\n{BEGIN}\n{END}\n"
    if BEGIN not in text or END not in text:
        text += f"\n{BEGIN}\n{END}\n"
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n" + block + END + tail)


if __name__ == "__main__":
    main()
