#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program icon's PNG sizes from resources/icons/ksw560m.svg
# (ImageMagick). The PNGs are committed; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for s in 16 32 48 64 128 256; do
  convert -background none -density 384 ksw560m.svg -resize "${s}x${s}" "ksw560m-$s.png"
done
