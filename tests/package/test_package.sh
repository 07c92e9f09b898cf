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

dpkg-deb --field "$deb" Depends | grep -q libqt6serialport6
dpkg -x "$deb" "$scratch/root"
prefix=$(find "$scratch/root" -path '*/bin/ksw560m-demo' -printf '%h\n' | head -n1)
[ -n "$prefix" ] || { echo "ksw560m-demo missing from the package"; exit 1; }
root=$(dirname "$prefix")
for f in bin/ksw560m bin/ksw560m-sim bin/ksw560m-demo share/applications/ksw560m.desktop \
         share/icons/hicolor/32x32/apps/ksw560m.png share/icons/hicolor/scalable/apps/ksw560m.svg; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/ksw560m.desktop"
fi

QT_QPA_PLATFORM=offscreen timeout 240 "$root/bin/ksw560m-demo" --screenshots "$scratch/shots" >/dev/null
n=$(ls "$scratch"/shots/*.png | wc -l)
[ "$n" -ge 6 ] || { echo "only $n screenshots"; exit 1; }
echo "installed demo ran and saved $n screenshots"
