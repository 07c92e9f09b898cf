#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares a Qt Linguist file before and after an lupdate run.

Fails when a message of the first file is missing from the second, has a
different translation there, or is marked vanished or obsolete; and when the
second holds a message without a translation (a text in the sources that has
no English). Messages are keyed by context, source text and disambiguation.
"""
import sys
import xml.etree.ElementTree as ET


def messages(path):
    result = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", "")
        for m in context.iter("message"):
            key = (name, m.findtext("source", ""), m.findtext("comment", ""))
            t = m.find("translation")
            kind = t.get("type", "") if t is not None else "missing"
            text = "".join(t.itertext()) if t is not None else ""
            result[key] = (text, kind)
    return result


def show(key):
    context, source, comment = key
    return f"{context}: {source!r}" + (f" ({comment})" if comment else "")


def main(before_path, after_path):
    before = messages(before_path)
    after = messages(after_path)
    faults = []
    for key, (text, _) in before.items():
        if key not in after:
            faults.append(f"dropped: {show(key)}")
        elif after[key][1] in ("vanished", "obsolete"):
            faults.append(f"no longer found in the sources: {show(key)}")
        elif after[key][0] != text:
            faults.append(f"translation changed: {show(key)}: {text!r} -> {after[key][0]!r}")
    for key, (text, kind) in after.items():
        if key not in before or kind == "unfinished" or not text:
            if kind not in ("vanished", "obsolete"):
                faults.append(f"no English translation: {show(key)}")
    for f in faults:
        print(f)
    print(f"{len(before)} texts before the update, {len(after)} after, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
