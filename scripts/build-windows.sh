#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tool for 64-bit Windows on this Debian machine, from Debian's own
# packages only, and writes build/windows/ksw560m-<version>-setup.exe (NSIS)
# and build/windows/ksw560m-<version>-windows.zip (portable).
#
#   scripts/build-windows.sh            everything (Qt only when not cached)
#   scripts/build-windows.sh --qt-only  only make sure the Windows Qt is built
#
# Qt for Windows (qtbase + qtserialport of the host's Qt version) is
# cross-built once with mingw-w64 (posix threads) from Debian's source
# packages into ~/.cache/ksw560m/<key>, the key naming the Qt and mingw
# versions and a hash of the configure options and the toolchain file; a
# fresh machine builds it (several minutes), later runs find it. The source
# packages are fetched through a private apt sources file holding a deb-src
# twin of each of the machine's own deb sources, with private lists: the
# system's apt configuration is never changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

qt_only=0
for a in "$@"; do
  case "$a" in
  --qt-only) qt_only=1 ;;
  *)
    echo "usage: $0 [--qt-only]" >&2
    exit 2
    ;;
  esac
done

jobs=${KSW560M_JOBS:-$(nproc)}

scripts/ensure-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine64 nsis zip ninja-build dpkg-dev perl python3 qt6-base-dev-tools

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# --- Qt for Windows, cached -------------------------------------------------
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
serialport_version=$(dpkg-query -W -f='${Version}' qt6-serialport-dev)
mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
qt_options=(
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_openssl=OFF
  -DFEATURE_schannel=ON
  # Debian's source tarball leaves out src/3rdparty/wintab.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
)
key_hash=$( (printf '%s\n' "${qt_options[@]}" && cat cmake/mingw-w64-x86_64.cmake) | sha256sum | cut -c1-12)
cache=${KSW560M_CACHE:-$HOME/.cache/ksw560m}
qt_key="qt-${qt_version}-serialport-${serialport_version}-mingw-${mingw_version}-${key_hash}"
qt_prefix="$cache/$qt_key"
# The host's Qt (moc, rcc, uic, lrelease) serves the cross build.
host_cmake_dir=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake$')")")

build_qt() {
  local work="$cache/work-$key_hash"
  # The sources are kept apart from the build, for a build with other options.
  local src="$cache/src-qt-${qt_version}-serialport-${serialport_version}"
  rm -rf "$qt_prefix" "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$qt_prefix"

  # A deb-src twin of every deb source the machine has, in a private file.
  local sources="$work/apt/sources.list.d"
  mkdir -p "$sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -e 's/^Types:.*$/Types: deb-src/' "$f" >"$sources/$(basename "$f")"
  done
  : >"$work/apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/apt/sources.list"
  done
  local apt_opts=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$sources"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache::Archives=$work/apt/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
  )
  if [ ! -f "$src/.complete" ]; then
    echo "Fetching Qt's source packages (qt6-base $qt_version, qt6-serialport $serialport_version)"
    rm -rf "$src" && mkdir -p "$src"
    apt-get "${apt_opts[@]}" update -qq
    (cd "$src" && apt-get "${apt_opts[@]}" source -qq "qt6-base=$qt_version" "qt6-serialport=$serialport_version")
    touch "$src/.complete"
  fi

  # The toolchain file is kept beside the Qt it built: Qt's own
  # qt.toolchain.cmake loads it from there.
  cp cmake/mingw-w64-x86_64.cmake "$qt_prefix/mingw-w64-x86_64.cmake"
  local qtbase qtserialport
  qtbase=$(find "$src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  qtserialport=$(find "$src" -maxdepth 1 -type d -name 'qt6-serialport-*' | head -1)

  echo "Building Qt for Windows into $qt_prefix ($jobs jobs)"
  cmake -G Ninja -S "$qtbase" -B "$work/build-qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    "${qt_options[@]}" >"$work/qtbase-configure.log"
  cmake --build "$work/build-qtbase" -j"$jobs" >"$work/qtbase-build.log"
  cmake --install "$work/build-qtbase" >/dev/null

  "$qt_prefix/bin/qt-cmake" -G Ninja -S "$qtserialport" -B "$work/build-qtserialport" \
    -DCMAKE_BUILD_TYPE=Release >"$work/qtserialport-configure.log"
  cmake --build "$work/build-qtserialport" -j"$jobs" >"$work/qtserialport-build.log"
  cmake --install "$work/build-qtserialport" >/dev/null

  printf '%s\n' "$qt_key" >"$qt_prefix/.complete"
  rm -rf "$work"
}

if [ ! -f "$qt_prefix/.complete" ]; then
  start=$(date +%s)
  build_qt
  echo "Qt for Windows built in $(($(date +%s) - start)) s"
fi
echo "Qt for Windows: $qt_prefix"
[ "$qt_only" = 1 ] && exit 0

# --- The tool ---------------------------------------------------------------
export KSW560M_WINDOWS_QT="$qt_prefix"
start=$(date +%s)
out=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log"
  exit 1
}
echo "Tool built for Windows in $(($(date +%s) - start)) s"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
stage="$root/$out/stage"
rm -rf "$stage" && mkdir -p "$stage/main" "$stage/extra"
DESTDIR= cmake --install "$out" --prefix "$stage/all" >/dev/null

# The installer's two parts: the tool and the access-code program with all
# they load (main), the simulator and the demo (extra).
for f in ksw560m-sim.exe ksw560m-demo.exe; do
  mv "$stage/all/$f" "$stage/extra/"
done
cp -r "$stage/all/." "$stage/main/"
rm -rf "$stage/all"
main="$stage/main"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6SerialPort; do
  cp "$qt_prefix/bin/$dll.dll" "$main/"
done
mkdir -p "$main/platforms" "$main/styles" "$main/translations"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$main/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$main/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$main/"
done
# Qt's own texts (standard buttons, file dialog) in Chinese; the CJK font is
# built into the programs.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$main/translations/"
cp resources/icons/ksw560m.ico "$main/"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Every DLL a program or plugin loads is either shipped or Windows' own.
shipped=$(cd "$stage" && find . -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
missing=$(find "$stage" -iname '*.exe' -o -iname '*.dll' | xargs -n1 x86_64-w64-mingw32-objdump -p |
  sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u |
  grep -v -x -F "$shipped" | grep -v -E '^(api-ms-win-|kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|ws2_32|winmm|imm32|uxtheme|dwmapi|version|netapi32|userenv|shlwapi|setupapi|mpr|crypt32|secur32|iphlpapi|dnsapi|bcrypt|msvcrt|ntdll|d2d1|d3d11|d3d9|dxgi|dwrite|wtsapi32|cfgmgr32|authz|shcore|comctl32|winspool\.drv|uiautomationcore|ncrypt|mswsock|rpcrt4|winhttp)' || true)
if [ -n "$missing" ]; then
  echo "DLLs loaded but not shipped: $missing" >&2
  exit 1
fi

# Uninstaller lines: every file the installer wrote, then the folders.
uninstall_lines() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort | tr '/' '\\' | sed 's|.*|  Delete "$INSTDIR\\&"|'
    cd "$1" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | tr '/' '\\' | sed 's|.*|  RMDir "$INSTDIR\\&"|')
}
uninstall_lines "$stage/main" >"$stage/files.nsh"
uninstall_lines "$stage/extra" >"$stage/extra.nsh"

setup="$out/ksw560m-$version-setup.exe"
zip="$out/ksw560m-$version-windows.zip"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$root/$setup" packaging/windows/ksw560m.nsi

# The portable zip: both parts in one folder.
portable="$out/portable/ksw560m-$version-windows"
rm -rf "$out/portable" "$zip" && mkdir -p "$portable"
cp -r "$stage/main/." "$stage/extra/." "$portable/"
(cd "$out/portable" && zip -qr9 "$root/$zip" "ksw560m-$version-windows")

echo "Installer: $setup ($(du -k "$setup" | cut -f1) KiB)"
echo "Portable:  $zip ($(du -k "$zip" | cut -f1) KiB; installed $(du -sk "$stage/main" | cut -f1) KiB + $(du -sk "$stage/extra" | cut -f1) KiB)"
