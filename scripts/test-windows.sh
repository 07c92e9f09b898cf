#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows build checked under Wine (./test.sh runs it after the Linux
# suites; docs/windows.md says what it shows and what it cannot):
#   1. scripts/build-windows.sh (Qt from the cache, or built when absent);
#   2. a fresh Wine prefix on a private Xvfb, its COM1-COM17 mappings
#      cleared; the installer run silently on a Chinese desktop: files,
#      Start-menu entries, uninstaller, version resources;
#   3. the installed tool started on a Chinese desktop: start form, the
#      no-port box with Qt's Chinese button text, and main window with their
#      object names and Chinese texts (tests/windows/windowprobe.cpp, a Qt
#      plugin loaded into the tool, writes down what it shows);
#   4. console output in UTF-8; the Windows demo's screenshots under the Windows platform plugin;
#   5. the Windows demo polling the Linux ksw560m-sim over raw TCP and over
#      RFC 2217 (ser2net): the requests on the simulator's trace, in order and
#      byte for byte, as the Linux demo sends them (Wine stretches timings,
#      so no milliseconds are compared);
#   6. the unit and widget suites under Wine, less those docs/windows.md's
#      table excludes, each with a time cap and its output in a file.
# Everything it starts it stops by process id. Output: build/windows/wine/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build-windows.sh
out="$root/build/windows"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
work="$out/wine"
rm -rf "$work" && mkdir -p "$work"

# The Linux simulator and demo (the reference run of item 5).
if [ ! -x build/dev/sim/ksw560m-sim ] || [ ! -x build/dev/demo/ksw560m-demo ] ||
  [ ! -f build/dev/probe/generic/ksw560mwindowprobe.so ]; then
  cmake --preset dev >/dev/null
  cmake --build build/dev -j"$(nproc)" --target ksw560m-sim ksw560m-demo ksw560mwindowprobe >/dev/null
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
}
trap cleanup EXIT
fail() {
  echo "Windows check FAILED: $*" >&2
  exit 1
}
step() { echo "== $* ($(($(date +%s) - t0)) s)"; }
t0=$(date +%s)

# A private X server.
display=
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || fail "no free X display"
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

# A fresh prefix. Wine passes no QT_* variable of ours to a program but
# takes WINEQT_* for it; Qt's command-line help would be a message box
# where there is no console.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES=1
step "Wine prefix"
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# Wine maps the machine's /dev/ttyS* to COM ports by itself; opening those
# blocks for a long time. COM1-COM17 are left to the tests.
for n in $(seq 1 17); do
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "" /f >/dev/null 2>&1
done
# There is no window manager on the private Xvfb: a window Wine leaves to
# one waits 2 s each time it is hidden for the withdrawal that only a
# window manager confirms (Wine's wait_for_withdrawn_state), so every
# closed message box cost 2 s. Wine manages the windows itself instead.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# Every Windows has Courier New, the fixed-pitch font Qt gives a typewriter
# font on Windows; Wine has none of its own here, so the machine's
# monospaced font stands in under that name.
mono=$(fc-match -f '%{family[0]}' 'monospace:spacing=100' 2>/dev/null || true)
[ -n "$mono" ] || fail "no monospaced font on the machine (fc-match monospace)"
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /t REG_SZ /d "$mono" /f >/dev/null 2>&1
wineserver -k || true
wineserver -w
rm -f "$WINEPREFIX"/dosdevices/com*
winpath() { winepath -w "$1" 2>/dev/null; }

step "silent install"
LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 wine "$out/ksw560m-$version-setup.exe" /S
wineserver -w
ls "$WINEPREFIX"/dosdevices/ | grep -q -i -x -E 'com([1-9]|1[0-7])' && fail "a COM1-COM17 mapping came back"
inst="$WINEPREFIX/drive_c/Program Files/KSW560M"
for f in ksw560m.exe ksw560m-access-code.exe ksw560m-cli.exe ksw560m-sim.exe ksw560m-demo.exe uninstall.exe \
  Qt6Core.dll platforms/qwindows.dll translations/qtbase_zh_CN.qm; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KSW560M"
for f in "KSW560M测试软件.lnk" "KSW560M口令工具.lnk" "KSW560M演示.lnk" "卸载 KSW560M.lnk"; do
  [ -f "$menu/$f" ] || fail "no Start-menu entry $f (have: $(ls "$menu" 2>/dev/null | tr '\n' ' '))"
done
# Version resources: product name and version in each of our programs (UTF-16).
python3 - "$version" "$inst"/ksw560m*.exe <<'EOF' || fail "version resources"
import sys
version = sys.argv[1]
for exe in sys.argv[2:]:
    data = open(exe, "rb").read()
    for text in ("ProductName", "KSW560M service tool", "FileVersion", version):
        if text.encode("utf-16-le") not in data:
            sys.exit(f"{exe}: no {text!r} in its version resource")
EOF
du -sk "$inst" >"$work/installed-size.txt"

# The probe plugin of tests/windows, loaded into a Windows program.
export WINEQT_PLUGIN_PATH
WINEQT_PLUGIN_PATH=$(winpath "$out/probe")
probe_run() { # probe_run <output> <linger ms> <program> [args]
  local output=$1 linger=$2
  shift 2
  WINEQT_QPA_GENERIC_PLUGINS=ksw560mwindowprobe KSW560M_PROBE_OUT=$(winpath "$output") \
    KSW560M_PROBE_LINGER_MS=$linger timeout 180 wine "$@" >/dev/null 2>&1
}

step "installed tool"
# On a Chinese desktop (Wine takes it from the environment of the first
# program of a new wineserver): Qt's own texts, the message box's standard
# button, come from the shipped translations/qtbase_zh_CN.qm.
wineserver -w
LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 probe_run "$work/tool.txt" 0 "$inst/ksw560m.exe" ||
  fail "the installed tool did not run (see $work/tool.txt)"
for line in "window FrmLanguage V1.2" "control Label1 简体中文" "control Command1 继续" "control Command2 退出" \
  "control Label3 口令输入:" "window MsgNoPort" "button MsgNoPort 确定" "window Main_Form KSW560M测试软件 Version 1.2" \
  "control Hint_Label_0 通信参数:9600,8,N,2" "control Shut_Button_0 1#合闸" "control Read_Command 从控制器读入" \
  "control Com_Combo" "control Menu_Tools" "done"; do
  grep -q -F "$line" "$work/tool.txt" || fail "the installed tool showed no \"$line\" (see $work/tool.txt)"
done

step "UTF-8 console output"
# The manifest makes the code page UTF-8: Chinese on the console is not "?".
timeout 60 wine "$inst/ksw560m-demo.exe" --port 'tcp://串口' >/dev/null 2>"$work/utf8.txt" || true
grep -q -F 'not a network port: tcp://串口' "$work/utf8.txt" || fail "the demo's error is not UTF-8 (see $work/utf8.txt)"

step "demo screenshots (in the background)"
mkdir -p "$work/shots"
timeout 900 wine "$inst/ksw560m-demo.exe" --screenshots "$(winpath "$work/shots")" >"$work/shots.log" 2>&1 &
shots=$!
pids+=("$shots")

poll_frames() { # the requests of a trace, one a line
  sed -n 's/^[0-9]* RX //p' "$1" | head -n "$2"
}
check_poll() { # check_poll <name> <windows trace> <linux trace>
  local n=10
  poll_frames "$2" $n >"$work/$1-windows.txt"
  poll_frames "$3" $n >"$work/$1-linux.txt"
  [ "$(wc -l <"$work/$1-windows.txt")" -eq $n ] || fail "$1: fewer than $n requests from the Windows demo (see $2)"
  [ "$(wc -l <"$work/$1-linux.txt")" -eq $n ] || fail "$1: fewer than $n requests from the Linux demo (see $3)"
  diff -u "$work/$1-linux.txt" "$work/$1-windows.txt" || fail "$1: the Windows demo's requests differ from Linux's"
  # Every request got its answer out.
  local rx tx
  rx=$(grep -c ' RX ' "$2")
  tx=$(grep -c ' TX ' "$2")
  [ "$tx" -ge $((rx - 1)) ] || fail "$1: $rx requests but $tx answers (see $2)"
}
start_sim() { # start_sim <trace> <args>: sets $device
  local trace=$1
  shift
  build/dev/sim/ksw560m-sim "$@" --frozen --trace >"$trace" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^PORT ' "$trace" && break
    sleep 0.05
  done
  device=$(sed -n 's/^PORT //p' "$trace")
  [ -n "$device" ] || fail "ksw560m-sim did not start (see $trace)"
}
linux_demo() { # the Linux demo on the same probe, for the reference trace
  QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$root/build/dev/probe" QT_QPA_GENERIC_PLUGINS=ksw560mwindowprobe \
    KSW560M_PROBE_OUT="$work/linux-probe.txt" KSW560M_PROBE_LINGER_MS=$1 XDG_CONFIG_HOME="$work/linux-config" \
    XDG_DATA_HOME="$work/linux-data" timeout 120 build/dev/demo/ksw560m-demo --port "$2" >/dev/null 2>&1
}

step "polling over raw TCP"
start_sim "$work/tcp-linux.trace" --tcp 0
linux_demo 9000 "$device"
kill "${pids[-1]}"
start_sim "$work/tcp-windows.trace" --tcp 0
probe_run "$work/tcp.txt" 9000 "$inst/ksw560m-demo.exe" --port "$device" || fail "raw TCP: the demo did not run"
kill "${pids[-1]}"
check_poll tcp "$work/tcp-windows.trace" "$work/tcp-linux.trace"

step "polling over RFC 2217"
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
rfc2217() { # rfc2217 <trace>: a sim on a pty behind ser2net; sets $device
  local pty port
  start_sim "$1" --pty
  pty=$device
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$work/ser2net.yaml" <<EOF
%YAML 1.1
---
connection: &ksw560m
    accepter: telnet(rfc2217),tcp,127.0.0.1,$port
    connector: serialdev,$pty,1200e71,local
    options:
      kickolduser: true
EOF
  "$ser2net" -n -d -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2).close()" 2>/dev/null && break
    sleep 0.1
  done
  device="rfc2217://127.0.0.1:$port"
}
rfc2217 "$work/rfc2217-linux.trace"
linux_demo 9000 "$device"
kill "${pids[-1]}" "${pids[-2]}"
rfc2217 "$work/rfc2217-windows.trace"
probe_run "$work/rfc2217.txt" 9000 "$inst/ksw560m-demo.exe" --port "$device" || fail "RFC 2217: the demo did not run"
kill "${pids[-1]}" "${pids[-2]}"
check_poll rfc2217 "$work/rfc2217-windows.trace" "$work/rfc2217-linux.trace"

step "unit and widget suites under Wine"
KSW560M_WINDOWS_QT=$(sed -n "s/^CMAKE_PREFIX_PATH:[A-Z]*=//p" "$out/CMakeCache.txt") \
  scripts/wine-suites.py "$out" "$work/suites" --jobs 3

step "demo screenshots"
wait "$shots" || fail "ksw560m-demo --screenshots under Wine (see $work/shots.log)"
grep -q FAILED "$work/shots.log" && fail "a screenshot was not saved (see $work/shots.log)"
# The same pictures as the Linux demo makes, each a real picture.
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/linux-config" XDG_DATA_HOME="$work/linux-data" \
  build/dev/demo/ksw560m-demo --screenshots "$work/shots-linux" >"$work/shots-linux.log" 2>&1 ||
  fail "the Linux demo's screenshots (see $work/shots-linux.log)"
for png in "$work"/shots-linux/*.png; do
  name=$(basename "$png")
  f="$work/shots/$name"
  [ -f "$f" ] || fail "no $name from the Windows demo"
  [ "$(stat -c %s "$f")" -gt 2000 ] || fail "$name is all but empty"
done
[ "$(ls "$work/shots" | wc -l)" -eq "$(ls "$work/shots-linux" | wc -l)" ] || fail "the Windows demo made other pictures"

step "uninstall"
# The uninstaller copies itself away and returns at once.
wine "$inst/uninstall.exe" /S
for _ in $(seq 60); do [ -e "$inst/ksw560m.exe" ] || break; sleep 0.5; done
wineserver -w
[ ! -e "$inst/ksw560m.exe" ] || fail "the uninstaller left ksw560m.exe"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"

step "Windows checks passed"
