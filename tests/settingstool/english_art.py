"""The settings tool's English pictures cover every Japanese text its
pictures carry: each button label of art/pictures.txt and each text of an
SVG drawn whole has a line in art/texts_en.txt, and no line there names a
text the pictures do not have. A label added in Japanese without its English
fails here."""

import os
import re
import sys

ART = os.path.join(os.environ["VX_SOURCE_DIR"], "settingstool", "art")
JAPANESE = re.compile("[\u3040-\u30ff\u4e00-\u9fff]")


def main():
    texts = {}
    for line in open(os.path.join(ART, "texts_en.txt"), encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        ja, en = line.split("\t")
        if JAPANESE.search(en):
            print("FAIL: texts_en.txt gives Japanese for %r: %r" % (ja, en))
            return 1
        texts[ja] = en
    wanted = set()
    for line in open(os.path.join(ART, "pictures.txt"), encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        f = line.rstrip("\n").split("\t")
        if len(f) > 4 and JAPANESE.search(f[4]):
            wanted.add(f[4])
        if f[1] == "whole":
            svg = open(os.path.join(ART, f[0] + ".svg"), encoding="utf-8").read()
            for t in re.findall(r">([^<]*)</text>", svg):
                if JAPANESE.search(t):
                    wanted.add(t if t in texts else "%s:%s" % (f[0], t))
    scoped = {k.split(":", 1)[1] for k in texts if ":" in k}
    missing = sorted(w for w in wanted if w not in texts and w.split(":", 1)[-1] not in scoped)
    stale = sorted(k for k in texts
                   if k.split(":", 1)[-1] not in {w.split(":", 1)[-1] for w in wanted})
    if missing:
        print("FAIL: no English in settingstool/art/texts_en.txt for: %s" % missing)
    if stale:
        print("FAIL: texts_en.txt names texts no picture has: %s" % stale)
    if missing or stale:
        return 1
    print("ok: %d Japanese texts of the pictures have their English" % len(wanted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
