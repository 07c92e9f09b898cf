#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Packs the icon's PNG sizes into resources/icons/ksw560m.ico for the Windows
# programs (an ICO file whose images are PNGs, as Windows reads since Vista).
# Usage: make-ico.py out.ico in-16.png in-32.png ...
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = [open(p, "rb").read() for p in pngs]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for data in images:
        w, h = png_size(data)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


main()
