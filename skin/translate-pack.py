#!/usr/bin/env python3
"""Writes the sources of a translated skin pack.

    translate-pack.py SOURCE_DIR TEXTS.xml OUT_DIR SVG_OUT_DIR

SOURCE_DIR is the default pack's source folder (its XML files and images/),
TEXTS.xml the translated texts by key (see skin/en/texts.xml). Every XML file
of SOURCE_DIR is written to OUT_DIR with the translated texts in place, and
every picture named in TEXTS.xml to SVG_OUT_DIR with its texts replaced. The
files are edited as text, not re-serialised, so everything but the texts
stays byte for byte as in the default pack. A key of TEXTS.xml that the
default pack does not have is reported (the pack tests fail on it, and on a
default text that has no translation).
"""
import glob
import html
import os
import re
import sys
import xml.etree.ElementTree as ET


def esc(text):
    return html.escape(text, quote=False)


def replace_in_block(src, start_pattern, end_tag, inner_tag, new_text):
    """Replaces the content of the first <inner_tag ...>...</inner_tag> inside
    every block that starts with start_pattern and ends at end_tag. Returns the
    new source and the number of blocks changed."""
    count = 0
    out = []
    pos = 0
    for m in re.finditer(start_pattern, src):
        if m.start() < pos:
            continue
        end = src.find(end_tag, m.end())
        if end < 0:
            continue
        block = src[m.start():end]
        new_block, n = re.subn(r"(<%s\b[^>]*>)(.*?)(</%s>)" % (inner_tag, inner_tag),
                               lambda g: g.group(1) + esc(new_text) + g.group(3), block, count=1,
                               flags=re.S)
        out.append(src[pos:m.start()])
        out.append(new_block)
        pos = end
        count += n
    out.append(src[pos:])
    return "".join(out), count


def main():
    source, texts, out_dir, svg_out = sys.argv[1:5]
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(svg_out, exist_ok=True)
    files = {f.get("name"): f for f in ET.parse(texts).getroot().findall("file")}
    stale = []
    for path in sorted(glob.glob(os.path.join(source, "*.xml"))):
        name = os.path.basename(path)
        src = open(path, encoding="utf-8").read()
        entry = files.pop(name, None)
        if entry is not None:
            title = entry.find("title")
            if title is not None:
                src, n = replace_in_block(src, r"<property>", "</property>", "title", title.text or "")
                if not n:
                    stale.append(f"{name}: title")
            for c in entry.findall("control"):
                pattern = r'<control\b[^>]*\bid="%s"' % re.escape(c.get("id"))
                src, n = replace_in_block(src, pattern, "</control>", "text", c.text or "")
                if not n:
                    stale.append(f"{name}: control {c.get('id')}")
            for m in entry.findall("message"):
                pattern = r'<message\b[^>]*\bid="%s"' % re.escape(m.get("id"))
                for part in ("title", "comment"):
                    e = m.find(part)
                    if e is None:
                        continue
                    src, n = replace_in_block(src, pattern, "</message>", part, e.text or "")
                    if not n:
                        stale.append(f"{name}: message {m.get('id')} {part}")
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.write(src)
    for name, entry in sorted(files.items()):
        path = os.path.join(source, name)
        if not name.endswith(".svg") or not os.path.isfile(path):
            stale.append(f"{name}: no such file in the default pack")
            continue
        src = open(path, encoding="utf-8").read()
        for t in entry.findall("text"):
            old = ">%s<" % esc(t.get("ja"))
            if old not in src:
                stale.append(f"{name}: text {t.get('ja')}")
            src = src.replace(old, ">%s<" % esc(t.text or ""))
        with open(os.path.join(svg_out, os.path.basename(name)), "w", encoding="utf-8") as f:
            f.write(src)
    for s in stale:
        print(f"translate-pack: {texts}: {s} is not in the default pack", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
