#!/usr/bin/env python3
"""Writes the SVG sources of the main window's read-out pictures.

The pictures are copied block by block into the window over the skin's dark
read-out wells (#0d1014), so each one is opaque with that background. Run it
after changing the look; the build draws the SVGs into PNGs.

    python3 make-readouts.py OUTDIR
"""
import os
import sys

WELL = "#0d1014"
LIT = "#6fd3ff"      # the speed's lit segments
GHOST = "#17212a"    # unlit segments, faintly visible as on a real display
SMALL = "#c9d3de"    # the time read-out's digits

# Segments lit for each digit: a top, b upper right, c lower right, d bottom,
# e lower left, f upper left, g middle.
DIGITS = {
    0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc",
    5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg", 9: "abcdfg",
}


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n<rect width="{w}" height="{h}" fill="{WELL}"/>\n'
            f'{body}</svg>\n')


def big_segments():
    """Hexagonal segments of a 20 x 26 seven-segment digit."""
    t, x0, x1, y0, ym, y1 = 3.0, 3.0, 17.0, 2.0, 13.0, 24.0
    h2 = t / 2

    def horiz(y):  # centre line y
        return [(x0 + 1.5, y), (x0 + 1.5 + h2, y - h2), (x1 - 1.5 - h2, y - h2),
                (x1 - 1.5, y), (x1 - 1.5 - h2, y + h2), (x0 + 1.5 + h2, y + h2)]

    def vert(x, ya, yb):  # centre line x from ya to yb
        return [(x, ya), (x + h2, ya + h2), (x + h2, yb - h2), (x, yb),
                (x - h2, yb - h2), (x - h2, ya + h2)]

    left, right = x0 + h2, x1 - h2
    return {
        "a": horiz(y0 + h2), "g": horiz(ym), "d": horiz(y1 - h2),
        "f": vert(left, y0 + h2 + 1, ym - 1), "b": vert(right, y0 + h2 + 1, ym - 1),
        "e": vert(left, ym + 1, y1 - h2 - 1), "c": vert(right, ym + 1, y1 - h2 - 1),
    }


def big(lit):
    body = ""
    for name, pts in big_segments().items():
        p = " ".join(f"{x:.1f},{y:.1f}" for x, y in pts)
        body += f'<polygon points="{p}" fill="{LIT if name in lit else GHOST}"/>\n'
    return svg(20, 26, body)


# Pixel rectangles (x, y, w, h) of a 7 x 9 digit, one pixel thick.
SMALL_SEGMENTS = {
    "a": (2, 0, 3, 1), "b": (5, 1, 1, 3), "c": (5, 5, 1, 3), "d": (2, 8, 3, 1),
    "e": (1, 5, 1, 3), "f": (1, 1, 1, 3), "g": (2, 4, 3, 1),
}


def small(lit):
    body = '<g shape-rendering="crispEdges" fill="%s">\n' % SMALL
    for name in lit:
        x, y, w, h = SMALL_SEGMENTS[name]
        body += f'<rect x="{x}" y="{y}" width="{w}" height="{h}"/>\n'
    # Corners where two lit segments meet, so the digits read as solid strokes.
    corners = {(1, 0): "af", (5, 0): "ab", (1, 4): "efg", (5, 4): "bcg", (1, 8): "de",
               (5, 8): "cd"}
    for (x, y), segs in corners.items():
        if sum(s in lit for s in segs) >= 2:
            body += f'<rect x="{x}" y="{y}" width="1" height="1"/>\n'
    body += "</g>\n"
    return svg(7, 9, body)


def unit(text):
    return svg(52, 15, f'<text x="26" y="11.5" text-anchor="middle" '
                       f'font-family="Liberation Sans, Arial, sans-serif" font-size="11" '
                       f'font-weight="bold" fill="{LIT}">{text}</text>\n')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {}
    for d, lit in DIGITS.items():
        files[f"speed_{d}.svg"] = big(lit)
        files[f"time_{d}.svg"] = small(lit)
    files["speed_dash.svg"] = big("g")
    files["unit_kmh.svg"] = unit("Km/h")
    files["unit_mph.svg"] = unit("Mile/h")
    files["time_colon.svg"] = svg(4, 9, f'<g shape-rendering="crispEdges" fill="{SMALL}">'
                                        '<rect x="1" y="2" width="2" height="2"/>'
                                        '<rect x="1" y="6" width="2" height="2"/></g>\n')
    files["time_slash.svg"] = svg(5, 11, f'<line x1="4.5" y1="0.5" x2="0.5" y2="10.5" '
                                         f'stroke="{SMALL}" stroke-width="1.2"/>\n')
    for name, text in files.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
