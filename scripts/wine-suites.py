#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Runs the Windows build's unit and widget suites under Wine (from
# scripts/test-windows.sh, with WINEPREFIX and DISPLAY set): every test CTest
# lists with the label unit or widget, less those excluded in the table of
# docs/windows.md, each with the environment CTest gives it, under the
# Windows platform plugin, with a time cap and Qt Test's output in a file
# (through a pipe Qt Test under Wine prints nothing).
#   wine-suites.py <windows build dir> <output dir> [--jobs N]
import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

CAP_SECONDS = int(os.environ.get("KSW560M_WINE_CAP", "240"))


def excluded(doc):
    """The rows of docs/windows.md's table under "Suites left out under Wine":
    | `tst_name` | reason | (other tables there name suites too)."""
    out = {}
    inside = False
    for line in open(doc, encoding="utf-8"):
        if line.startswith("#"):
            inside = line.strip() == "### Suites left out under Wine"
            continue
        m = re.match(r"^\|\s*`([A-Za-z0-9_]+)`\s*\|\s*(.+?)\s*\|\s*$", line)
        if inside and m:
            out[m.group(1)] = m.group(2)
    if not out:
        sys.exit(f"{doc}: no table under \"Suites left out under Wine\"")
    return out


def winpath(path):
    # winepath starts a Wine process of its own; with suites starting beside
    # it, it now and then fails to reach the wineserver: asked again.
    for attempt in range(5):
        done = subprocess.run(["winepath", "-w", path], capture_output=True, text=True)
        if done.returncode == 0 and done.stdout.strip():
            return done.stdout.strip()
        time.sleep(1 + attempt)
    done.check_returncode()
    sys.exit(f"winepath gave nothing for {path}")


def main():
    build, outdir = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.makedirs(outdir, exist_ok=True)
    skip = excluded(os.path.join(root, "docs", "windows.md"))
    listing = json.loads(
        subprocess.run(
            ["ctest", "--test-dir", build, "--show-only=json-v1", "-L", "^(unit|widget)$"],
            capture_output=True, text=True, check=True).stdout)

    qt = os.environ["KSW560M_WINDOWS_QT"]
    gcc = subprocess.run(["x86_64-w64-mingw32-g++-posix", "-print-file-name=libstdc++-6.dll"],
                         capture_output=True, text=True, check=True).stdout.strip()
    pthread = subprocess.run(["x86_64-w64-mingw32-g++-posix", "-print-file-name=libwinpthread-1.dll"],
                             capture_output=True, text=True, check=True).stdout.strip()
    dll_path = ";".join(winpath(p) for p in (os.path.join(qt, "bin"), os.path.dirname(gcc), os.path.dirname(pthread)))

    runs = []
    for test in listing["tests"]:
        name = test["name"]
        if name in skip:
            continue
        command = test.get("command") or []
        if not command or not command[0].endswith(".exe"):
            sys.exit(f"{name}: not a Windows program; give it a row in docs/windows.md's table")
        env = dict(os.environ)
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                for item in prop["value"]:
                    key, _, value = item.partition("=")
                    env[key] = value
        # Wine hands a program no QT_* variable of ours, only WINEQT_* ones.
        for key in [k for k in env if k.startswith("QT_")]:
            env["WINE" + key] = env.pop(key)
        env["WINEQT_QPA_PLATFORM"] = "windows"
        env["WINEPATH"] = dll_path
        runs.append((name, command, env))

    def run(item):
        name, command, env = item
        txt = os.path.join(outdir, name + ".txt")
        start = time.monotonic()
        try:
            rc = subprocess.run(["wine", command[0], *command[1:], "-o", winpath(txt) + ",txt"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=CAP_SECONDS,
                                cwd=os.path.dirname(command[0])).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
        return name, rc, time.monotonic() - start, txt

    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, rc, seconds, txt in pool.map(run, runs):
            totals = ""
            if os.path.exists(txt):
                m = re.search(r"^Totals: .*$", open(txt, encoding="utf-8", errors="replace").read(), re.M)
                totals = m.group(0) if m else "no totals"
            ok = rc == 0 and totals.startswith("Totals:")
            print(f"{'ok  ' if ok else 'FAIL'} {name:34} {seconds:6.1f} s  {totals or rc}", flush=True)
            if not ok:
                failed.append(name)
    print(f"{len(runs) - len(failed)} of {len(runs)} suites passed under Wine; {len(skip)} excluded (docs/windows.md)")
    if failed:
        sys.exit("failed under Wine: " + " ".join(failed) + f" (output in {outdir})")


main()
