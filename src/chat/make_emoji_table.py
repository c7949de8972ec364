#!/usr/bin/env python3
"""Builds the emoji picker's table from the packaged Unicode and CLDR data.

Input: emoji-test.txt (groups in their order, the status of every sequence) and the Russian
annotation files of CLDR (keywords and spoken names; the derived file adds skin tones, flags
and keycaps). Output: a UTF-8 text file, one line per group or emoji:

    =<group name>
    <emoji>\t<five skin-tone variants separated by blanks, or nothing>\t<Russian name>\t<Russian
    keywords separated by |>\t<English name>

Only fully-qualified emoji are kept. A variant whose one skin tone is applied throughout (every
modifier in it the same) is attached to its base emoji instead of being listed; variants that mix
two tones are left out, the picker offers one tone at a time. Groups left empty (the components)
are dropped.
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

TONES = [0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF]
VS16 = 0xFE0F


def read_test_file(path):
    groups = []  # [(name, [(codepoints, english name)])]
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if line.startswith("# group:"):
                groups.append((line.split(":", 1)[1].strip(), []))
                continue
            if not line or line.startswith("#"):
                continue
            fields, _, comment = line.partition("#")
            codes, _, status = fields.partition(";")
            if status.strip() != "fully-qualified":
                continue
            points = [int(code, 16) for code in codes.split()]
            # The comment reads "<emoji> E<version> <name>".
            name = comment.strip().split(" ", 2)[2] if comment.strip().count(" ") >= 2 else ""
            if not groups:
                raise SystemExit("emoji-test.txt: an emoji before the first group")
            groups[-1][1].append((points, name))
    return groups


def read_annotations(paths):
    keywords, names = {}, {}
    for path in paths:
        root = ElementTree.parse(path).getroot()
        for node in root.iter("annotation"):
            key = node.get("cp", "").replace(chr(VS16), "")
            text = (node.text or "").strip()
            if not key or not text or text == "↑↑↑":
                continue
            if node.get("type") == "tts":
                names.setdefault(key, text)
            else:
                keywords.setdefault(key, [word.strip() for word in text.split("|") if word.strip()])
    return keywords, names


def text_of(points):
    return "".join(chr(p) for p in points)


def clean(text):
    return text.replace("\t", " ").replace("\n", " ")


def main(argv):
    if len(argv) < 4:
        raise SystemExit("usage: make_emoji_table.py OUT emoji-test.txt ANNOTATIONS...")
    out_path, test_path, annotation_paths = argv[1], argv[2], argv[3:]
    groups = read_test_file(test_path)
    keywords, names = read_annotations(annotation_paths)

    lines = []
    for group, entries in groups:
        # Base emoji of this group by their code points without presentation selectors.
        bases = {}
        order = []
        for points, name in entries:
            if any(p in TONES for p in points):
                continue
            key = tuple(p for p in points if p != VS16)
            bases[key] = {"points": points, "name": name, "tones": [None] * 5}
            order.append(key)
        for points, _ in entries:
            tones = {p for p in points if p in TONES}
            if len(tones) != 1:
                continue
            key = tuple(p for p in points if p != VS16 and p not in TONES)
            base = bases.get(key)
            if base is not None:
                base["tones"][TONES.index(tones.pop())] = points
        if not order:
            continue
        lines.append("=" + group)
        for key in order:
            base = bases[key]
            tones = base["tones"]
            variants = " ".join(text_of(t) for t in tones) if all(tones) else ""
            lookup = text_of(key)
            lines.append("\t".join([
                text_of(base["points"]),
                variants,
                clean(names.get(lookup, "")),
                clean("|".join(keywords.get(lookup, []))),
                clean(base["name"]),
            ]))

    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
