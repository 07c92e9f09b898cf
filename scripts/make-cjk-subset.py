#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Regenerates the tool's own CJK font, resources/fonts/KSW560MCJKSC-*.otf.

The tool draws a few hundred different characters. Mapping the whole Noto Sans
CJK collection (19 MB a weight) for them costs about 9 MB of resident memory;
a subset of Noto Sans CJK SC holding exactly the characters the tool can show
costs a few hundred kB and is built into the program as a Qt resource.

The characters: every source text and translation in translations/*.ts, every
character of a string or character literal in src/ (comments excluded), ASCII,
the full-width forms of ASCII a user may type (U+FF01..U+FF5E), and the common
CJK punctuation and marks.

Inputs: the Noto Sans CJK collections of Debian's fonts-noto-cjk and fontTools
from Debian's python3-fonttools (the library behind `pyftsubset`), which the
script installs through scripts/ensure-deps.sh when it is missing. The subset
is the same as

    pyftsubset NotoSansCJK-Regular.ttc --font-number=2 --text-file=chars.txt \\
        --layout-features=<every feature but locl> --name-languages=0x409 --name-IDs='*' --no-prune-unicode-ranges

followed by giving the result its own family name (below). The result is
committed, so a build needs neither the tools nor the font package; the test
tst_cjkfont fails when a text of the tool has a character the subset lacks,
and then this script is to be run again:

    scripts/make-cjk-subset.py            # writes the fonts and their licence
    scripts/make-cjk-subset.py --check    # says whether they are up to date
"""

import argparse
import io
import os
import re
import sys

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:  # install it (and the fonts) the way the project installs what it needs, then start again
    import subprocess

    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([os.path.join(here, "ensure-deps.sh"), "python3-fonttools"], check=True)
    os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "fonts")
FAMILY = "KSW560M CJK SC"
PS_FAMILY = "KSW560MCJKSC"
# The Simplified Chinese face of each collection (its index in the .ttc).
SOURCES = {
    "Regular": ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2),
    "Bold": ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2),
}
DEBIAN_COPYRIGHT = "/usr/share/doc/fonts-noto-cjk/copyright"

# Always in: ASCII, what a user may type in full width, and the CJK marks.
EXTRA = (
    [chr(c) for c in range(0x20, 0x7F)]
    + [chr(c) for c in range(0xFF01, 0xFF5F)]
    + list("\u3000、。〃〈〉《》「」『』【】〔〕〖〗〜・·—–‘’“”…‰′″※°℃±×÷")
)


# --- the characters ----------------------------------------------------------------


def ts_texts(path):
    """Every <source>, <translation> and <numerusform> text of a Linguist file."""
    import xml.etree.ElementTree as ET

    out = []
    for el in ET.parse(path).iter():
        if el.tag in ("source", "translation", "numerusform") and el.text:
            out.append(el.text)
    return out


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def _unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n in "uU":
            width = 4 if n == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif n == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif n in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


def _in_number(text, i):
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_'"):
        j -= 1
    return j < i and text[j].isdigit()


def cpp_literals(text):
    """The contents of the string and character literals of C++ source text, comments skipped."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                          or text[i - 1] in "uUL8"):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i + len(m.group(0)))
            out.append(text[i + len(m.group(0)):end])
            i = end + len(m.group(1)) + 2
        elif c in "\"'":
            if c == "'" and _in_number(text, i):  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(_unescape(text[i + 1:j]))
            i = j + 1
        else:
            i += 1
    return out


def tool_texts(root=ROOT):
    texts = []
    for ts in sorted(os.listdir(os.path.join(root, "translations"))):
        if ts.endswith(".ts"):
            texts += ts_texts(os.path.join(root, "translations", ts))
    for base, _, files in sorted(os.walk(os.path.join(root, "src"))):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(base, name), encoding="utf-8") as f:
                    texts += cpp_literals(f.read())
    return texts


def characters(root=ROOT):
    chars = set(EXTRA)
    for t in tool_texts(root):
        chars.update(c for c in t if c >= " " and c != "\x7f")
    return "".join(sorted(chars))


# --- the fonts ---------------------------------------------------------------------


def make(weight, chars):
    path, number = SOURCES[weight]
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = [0x409]
    options.prune_unicode_ranges = False
    options.font_number = number
    font = subset.load_font(path, options, dontLoadGlyphNames=True)
    # Every layout feature but 'locl': for Latin text it swaps digits and
    # punctuation for glyphs of the same width that no character maps to, and
    # a PDF written with them (the service report) then loses those characters
    # when its text is copied or searched.
    options.layout_features = sorted(
        {r.FeatureTag for t in ("GSUB", "GPOS") if t in font for r in font[t].table.FeatureList.FeatureRecord}
        - {"locl"})
    font.recalcTimestamp = False  # the source's date: the same input gives the same bytes
    sub = subset.Subsetter(options)
    sub.populate(text=chars)
    sub.subset(font)
    missing = [c for c in chars if ord(c) not in font.getBestCmap()]
    # Its own family name, so it never stands in for the system's Noto Sans CJK SC.
    name = font["name"]
    source_version = name.getDebugName(5)
    for record in list(name.names):
        if record.nameID in (1, 3, 4, 6, 16, 17):
            name.removeNames(nameID=record.nameID)
    ps = f"{PS_FAMILY}-{weight}"
    for nid, value in ((1, FAMILY), (3, f"{ps};subset of NotoSansCJKsc-{weight} {source_version}"),
                       (4, f"{FAMILY} {weight}" if weight != "Regular" else FAMILY), (6, ps)):
        name.setName(value, nid, 3, 1, 0x409)
    name.setName(weight, 2, 3, 1, 0x409)
    cff = font["CFF "].cff
    cff.fontNames = [ps]
    top = cff.topDictIndex[0]
    top.FullName = f"{FAMILY} {weight}"
    top.FamilyName = FAMILY
    out = io.BytesIO()
    font.save(out)
    return out.getvalue(), missing, source_version


def licence_text():
    """The OFL as Debian's fonts-noto-cjk states it, with the font's copyright line."""
    lines = open(DEBIAN_COPYRIGHT, encoding="utf-8").read().split("\n")
    # The stand-alone licence paragraph, not the "License:" line of a Files paragraph.
    start = next(i for i, line in enumerate(lines[:-1], 1)
                 if line == "License: SIL-1.1" and lines[i].startswith(" "))
    body = []
    for line in lines[start:]:
        if not line.startswith(" "):
            break
        body.append("" if line == " ." else line[1:])
    path, number = SOURCES["Regular"]
    copyright_line = TTFont(path, fontNumber=number, lazy=True)["name"].getDebugName(0)
    head = (f"{FAMILY} (KSW560MCJKSC-Regular.otf, KSW560MCJKSC-Bold.otf) is a subset of Noto Sans CJK SC\n"
            f"made by scripts/make-cjk-subset.py and renamed, so that it never stands in for an installed\n"
            f"Noto Sans CJK SC. Like the original it is under the SIL Open Font License 1.1, below.\n\n"
            f"Noto Sans CJK: {copyright_line}\n"
            f"Noto is a trademark of Google Inc.\n\n")
    # The licence as Debian states it, one word put plainly; its terms are unchanged.
    text = re.sub(r"\bnames \w+ as such after", "names declared as such after", "\n".join(body).strip("\n"))
    return head + text + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="only say whether the committed files are current")
    ap.add_argument("--chars", action="store_true", help="print the characters and stop")
    a = ap.parse_args()
    chars = characters()
    if a.chars:
        print(chars)
        return 0
    outputs = {}
    for weight in SOURCES:
        data, missing, version = make(weight, chars)
        if missing:
            print(f"{weight}: Noto Sans CJK SC lacks {''.join(missing)!r}; the system font will draw them",
                  file=sys.stderr)
        outputs[f"{PS_FAMILY}-{weight}.otf"] = data
        print(f"{PS_FAMILY}-{weight}.otf: {len(chars)} characters, {len(data)} bytes, from Noto Sans CJK SC {version}",
              file=sys.stderr)
    outputs["LICENSE-OFL.txt"] = licence_text().encode("utf-8")
    stale = []
    for name, data in outputs.items():
        path = os.path.join(OUT, name)
        current = open(path, "rb").read() if os.path.exists(path) else None
        if current != data:
            stale.append(name)
            if not a.check:
                os.makedirs(OUT, exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
    if a.check:
        print("up to date" if not stale else "out of date: " + ", ".join(stale))
        return 1 if stale else 0
    print("written: " + (", ".join(stale) if stale else "nothing (already up to date)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
