#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program icon's PNG sizes from resources/icons/ksw560m.svg
# (ImageMagick). The PNGs are committed; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for s in 16 32 48 64 128 256; do
  convert -background none -density 384 ksw560m.svg -resize "${s}x${s}" "ksw560m-$s.png"
done
# The Windows programs' icon: the same sizes in one ICO file.
../../scripts/make-ico.py ksw560m.ico ksw560m-16.png ksw560m-32.png ksw560m-48.png ksw560m-64.png ksw560m-128.png ksw560m-256.png
