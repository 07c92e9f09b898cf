#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs whatever the build, the tests and the demo need and this Debian
# machine lacks. Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  # Qt's own texts (standard buttons, file dialog) in the desktop's language.
  qt6-translations-l10n
  libgl-dev
  fonts-noto-cjk
  dpkg-dev desktop-file-utils
  # The formatting check (scripts/format.sh --check in ./test.sh).
  clang-format
  ser2net
  # The desktop tests: an X server with a real window manager (xprop tells
  # when it is up), and the Chinese and US English regional settings the
  # clock and the texts are tested in.
  xvfb openbox x11-utils locales
  # The service report tests read the PDF's text back and look at its pages.
  poppler-utils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales the tests run the tool in.
wanted_locales=(zh_CN.UTF-8 en_US.UTF-8)
available=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
generate=()
for l in "${wanted_locales[@]}"; do
  key=$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
  grep -qx "$key" <<<"$available" || generate+=("$l")
done
if ((${#generate[@]})); then
  echo "Generating locales: ${generate[*]}"
  for l in "${generate[@]}"; do
    line="$l UTF-8"
    if ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
      if grep -qx "# $line" /etc/locale.gen 2>/dev/null; then
        "${sudo_cmd[@]}" sed -i "s/^# $line\$/$line/" /etc/locale.gen
      else
        echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
      fi
    fi
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
