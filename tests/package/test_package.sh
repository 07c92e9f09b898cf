#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and starts the installed demo headless: the package must hold the
# three programs, the desktop entry and the icons, and run from them.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build_dir"
cpack -G DEB -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb --field "$deb" Depends)
dpkg -x "$deb" "$scratch/root"
prefix=$(find "$scratch/root" -path '*/bin/ksw560m-demo' -printf '%h\n' | head -n1)
[ -n "$prefix" ] || { echo "ksw560m-demo missing from the package"; exit 1; }
root=$(dirname "$prefix")
for f in bin/ksw560m bin/ksw560m-sim bin/ksw560m-demo share/applications/ksw560m.desktop \
         share/icons/hicolor/32x32/apps/ksw560m.png share/icons/hicolor/scalable/apps/ksw560m.svg \
         share/doc/ksw560m/LICENSE-OFL.txt; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
[ -n "$(find "$root" -path '*/ksw560m/ksw560m-network.so')" ] || { echo "missing from the package: the network module"; exit 1; }
# The dependency list is true: every library a packaged program (or the
# network module) loads comes from a package it names, and every library
# package it names is loaded.
declared=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | grep -v '^$' | sort -u)
needed=$(for f in "$root"/bin/* $(find "$root" -name '*.so'); do objdump -p "$f" | awk '$1 == "NEEDED" {print $2}'; done | sort -u |
  while read -r lib; do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l {print $NF; exit}')
    [ -n "$path" ] || { echo "MISSING:$lib"; continue; }
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null; } | head -n1 | cut -d: -f1
  done | sort -u)
# A build with the sanitizers (the asan preset) links their runtimes, which
# no released package carries: its programs' list is not the package's.
if grep -qE '^lib(asan|ubsan|tsan|lsan)[0-9]*$' <<<"$needed"; then
  echo "sanitizer build: the dependency list is not compared with what it loads"
else
  for p in $needed; do
    grep -qx "$p" <<<"$declared" || { echo "loaded but not in Depends: $p"; exit 1; }
  done
  for p in $declared; do
    case $p in
      lib*) grep -qx "$p" <<<"$needed" || { echo "in Depends but loaded by no program: $p"; exit 1; } ;;
    esac
  done
fi
grep -qx qt6-translations-l10n <<<"$declared" || { echo "Qt's translations missing from Depends"; exit 1; }
echo "Depends: $depends"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/ksw560m.desktop"
fi

QT_QPA_PLATFORM=offscreen timeout 240 "$root/bin/ksw560m-demo" --screenshots "$scratch/shots" >/dev/null
n=$(ls "$scratch"/shots/*.png | wc -l)
[ "$n" -ge 6 ] || { echo "only $n screenshots"; exit 1; }
echo "installed demo ran and saved $n screenshots"

# The installed tool finds its network module: the demo polls the installed
# simulator over raw TCP on loopback.
"$root/bin/ksw560m-sim" --tcp 0 --trace >"$scratch/sim.out" &
sim=$!
# The trap must not fail: once the simulator is stopped and reaped, a second
# kill finds no process, and under set -e that would end the test as failed.
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$scratch/sim.out" && break; sleep 0.1; done
url=$(sed -n 's/^PORT //p' "$scratch/sim.out")
# The demo's screenshots run on that port polls it in each of its passes.
QT_QPA_PLATFORM=offscreen timeout 240 "$root/bin/ksw560m-demo" --port "$url" --screenshots "$scratch/tcp-shots" \
  >/dev/null || { echo "the installed demo's run over raw TCP failed"; exit 1; }
grep -q ' RX 01 03 00 00 00 00 CA 45' "$scratch/sim.out" || { echo "the installed tool did not poll over TCP"; exit 1; }
kill "$sim"
wait "$sim" 2>/dev/null || true
echo "installed demo polled over raw TCP ($url)"
