#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and starts the installed demo headless: the package must hold the
# four programs, the desktop entry and the icons, and run from them; its
# dependency list must name what the programs load, and nothing more.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The installed programs write their settings and session records under the
# scratch folder, never into the user's own.
mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CACHE_HOME="$scratch/home/.cache"

cd "$build_dir"
cpack -G DEB -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb --field "$deb" Depends)
dpkg -x "$deb" "$scratch/root"
prefix=$(find "$scratch/root" -path '*/bin/ksw560m-demo' -printf '%h\n' | head -n1)
[ -n "$prefix" ] || { echo "ksw560m-demo missing from the package"; exit 1; }
root=$(dirname "$prefix")
for f in bin/ksw560m bin/ksw560m-sim bin/ksw560m-demo bin/ksw560m-access-code bin/ksw560m-cli \
         share/man/man1/ksw560m-cli.1 share/bash-completion/completions/ksw560m-cli share/applications/ksw560m.desktop \
         share/icons/hicolor/32x32/apps/ksw560m.png share/icons/hicolor/scalable/apps/ksw560m.svg \
         share/doc/ksw560m/LICENSE-OFL.txt share/doc/ksw560m/copyright share/doc/ksw560m/user-guide.md \
         share/doc/ksw560m/images/test-screen-en.png; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
# The copyright file names both licences, each with its text.
for l in MIT OFL-1.1; do
  grep -qx "License: $l" "$root/share/doc/ksw560m/copyright" || { echo "the copyright file does not name $l"; exit 1; }
done
grep -q '^ Permission is hereby granted, free of charge' "$root/share/doc/ksw560m/copyright" &&
  grep -q '^ SIL OPEN FONT LICENSE Version 1.1' "$root/share/doc/ksw560m/copyright" ||
  { echo "the copyright file lacks a licence's text"; exit 1; }
# The dependency list is true: every library a packaged program loads comes
# from a package it names, and every library package it names is loaded.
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

# Every library each packaged program needs is found on this system (whose
# packages satisfy Depends), and the programs without windows load no GUI.
for f in "$root"/bin/* $(find "$root" -name '*.so'); do
  if ldd "$f" | grep -q 'not found'; then
    echo "$(basename "$f") needs a library that is not found:"; ldd "$f" | grep 'not found'; exit 1
  fi
done
for f in ksw560m-access-code ksw560m-sim ksw560m-cli; do
  if objdump -p "$root/bin/$f" | awk '$1 == "NEEDED" {print $2}' | grep -E 'libQt6(Gui|Widgets)'; then
    echo "$f loads the GUI libraries"; exit 1
  fi
done

# The packages Depends names and, through their own dependencies, brings in.
installed_closure() {
  local -A seen=()
  local queue=("$@") p d
  while ((${#queue[@]})); do
    p=${queue[0]%%:*}
    queue=("${queue[@]:1}")
    [ -n "$p" ] && [ -z "${seen[$p]:-}" ] || continue
    seen[$p]=1
    for d in $(dpkg-query -W -f='${Depends},${Pre-Depends}' "$p" 2>/dev/null | tr ',|' '\n\n' |
               sed 's/(.*)//; s/ //g' | grep -v '^$'); do
      queue+=("$d")
    done
  done
  printf '%s\n' "${!seen[@]}"
}
# What a running program loads: its ELF dependencies, Qt's plugins. Each shared library it has mapped must come from a package
# in that closure (or from the package itself).
loaded_packages_ok() {
  local pid=$1 name=$2 lib pkg fault=0
  local closure
  closure=$(installed_closure $declared)
  for lib in $(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u); do
    case $lib in "$root"/*) continue ;; esac
    # dpkg may know the file under /lib rather than /usr/lib (merged /usr).
    pkg=$({ dpkg -S "$lib" 2>/dev/null || dpkg -S "${lib#/usr}" 2>/dev/null ||
            dpkg -S "$(readlink -f "$lib")" 2>/dev/null; } | head -n1 | cut -d: -f1)
    if [ -z "$pkg" ]; then
      echo "$name loads $lib, which no package holds"; fault=1
    elif ! grep -qx "$pkg" <<<"$closure"; then
      echo "$name loads $lib from $pkg, which Depends does not bring in"; fault=1
    fi
  done
  return $fault
}

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/ksw560m.desktop"
fi

QT_QPA_PLATFORM=offscreen timeout 240 "$root/bin/ksw560m-demo" --screenshots "$scratch/shots" >/dev/null
n=$(ls "$scratch"/shots/*.png | wc -l)
[ "$n" -ge 6 ] || { echo "only $n screenshots"; exit 1; }
echo "installed demo ran and saved $n screenshots"

# The installed tool polls the installed simulator over raw TCP on loopback.
"$root/bin/ksw560m-sim" --tcp 0 --trace >"$scratch/sim.out" &
sim=$!
# The trap must not fail: once the simulator is stopped and reaped, a second
# kill finds no process, and under set -e that would end the test as failed.
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$scratch/sim.out" && break; sleep 0.1; done
url=$(sed -n 's/^PORT //p' "$scratch/sim.out")
# The demo's screenshots run on that port polls it in each of its passes;
# while it polls, the libraries it has loaded (Qt Network's among them) are
# compared with the dependency list.
QT_QPA_PLATFORM=offscreen timeout 240 "$root/bin/ksw560m-demo" --port "$url" --screenshots "$scratch/tcp-shots" \
  >/dev/null 2>&1 &
demo=$!
trap 'kill "$sim" "$demo" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do grep -q ' RX 01 03 00 00 00 00 CA 45' "$scratch/sim.out" && break; sleep 0.1; done
grep -q ' RX 01 03 00 00 00 00 CA 45' "$scratch/sim.out" || { echo "the installed tool did not poll over TCP"; exit 1; }
if grep -qE '^lib(asan|ubsan|tsan|lsan)[0-9]*$' <<<"$needed"; then
  echo "sanitizer build: the loaded libraries are not compared with the package's dependency list"
else
  loaded_packages_ok "$demo" ksw560m-demo || exit 1
  echo "every library the polling demo loads comes with Depends"
fi
wait "$demo" || { echo "the installed demo's run over raw TCP failed"; exit 1; }
# The installed command line reads the same controller over the network.
"$root/bin/ksw560m-cli" --port "$url" read --json | grep -q '"version":1.2' ||
  { echo "the installed ksw560m-cli did not read over raw TCP"; exit 1; }
kill "$sim"
wait "$sim" 2>/dev/null || true
echo "installed demo polled over raw TCP ($url)"
