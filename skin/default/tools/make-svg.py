#!/usr/bin/env python3
"""Writes the SVG sources of the default skin's pictures into ../images.

The pictures share one palette and one set of icon shapes, so they are
generated here instead of being drawn one by one; the SVG files it writes are
the sources the build renders (run this again after changing it and commit
the SVGs). Coordinates are whole pixels so that the pictures stay crisp at 1x.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")

# A calm dark palette: blue-grey surfaces, one quiet blue accent.
BG = "#14181d"
PANEL = "#1a1f26"
PANEL_EDGE = "#2a313b"
INSET = "#0d1014"
TITLE_TOP = "#222831"
TITLE_BOTTOM = "#191d23"
TEXT = "#d5dbe3"
DIM = "#7f8a98"
ACCENT = "#3d9be9"
ACCENT_SOFT = "#1e3a56"
FONT = "Liberation Sans, Noto Sans CJK JP, sans-serif"

# Button plates and icon colours per state.
STATES = {
    "n": dict(fill="#232932", edge="#313945", icon="#c6cfda"),
    "h": dict(fill="#2c3440", edge="#44505e", icon="#ffffff"),
    "p": dict(fill="#161a20", edge=ACCENT, icon="#7cc0f7"),
    "d": dict(fill="#1b1f25", edge="#252b33", icon="#4a535f"),
    "c": dict(fill=ACCENT_SOFT, edge=ACCENT, icon="#ffffff"),
    "ch": dict(fill="#25486b", edge="#5fb0f2", icon="#ffffff"),
    "cp": dict(fill="#142b42", edge="#5fb0f2", icon="#a9d6fb"),
}


def write(name, w, h, body):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg)


def plate(w, h, s, r=5):
    st = STATES[s]
    return (f'<rect x="0.5" y="0.5" width="{w-1}" height="{h-1}" rx="{r}" '
            f'fill="{st["fill"]}" stroke="{st["edge"]}"/>')


# Icon shapes on a 24 x 24 grid; "{c}" is the icon colour.
ICONS = {
    "open": '<path d="M3 7.5h6l2 2h10v8.5a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z" fill="{c}"/>',
    "save": '<path d="M12 4v10M7.5 10l4.5 4.5 4.5-4.5M5 19h14" fill="none" stroke="{c}" '
            'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>',
    "capture": '<path d="M4 8h3l2-2.5h6L17 8h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9'
               'a1 1 0 0 1 1-1z" fill="{c}"/><circle cx="12" cy="13" r="3.5" fill="#000000" fill-opacity="0.4"/>'
               '<circle cx="12" cy="13" r="2" fill="{c}"/>',
    "password": '<rect x="5" y="10.5" width="14" height="9.5" rx="1.5" fill="{c}"/>'
                '<path d="M8 10.5V8a4 4 0 0 1 8 0v2.5" fill="none" stroke="{c}" stroke-width="2"/>',
    "gsensor": '<path d="M2.5 13l3.5-4 4 8 4-11 3.5 9 2-3h2" fill="none" stroke="{c}" '
               'stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>',
    "setting": '<path d="M4 7h16M4 12h16M4 17h16" stroke="{c}" stroke-width="1.6" '
               'stroke-linecap="round"/><circle cx="9" cy="7" r="2.2" fill="{c}"/>'
               '<circle cx="15" cy="12" r="2.2" fill="{c}"/><circle cx="7" cy="17" r="2.2" fill="{c}"/>',
    "verdo": '<rect x="4" y="12" width="4" height="7" fill="{c}"/><rect x="10" y="7" width="4" '
             'height="12" fill="{c}"/><rect x="16" y="4" width="4" height="15" fill="{c}"/>',
    "about": '<circle cx="12" cy="12" r="8.5" fill="none" stroke="{c}" stroke-width="1.8"/>'
             '<rect x="11" y="10.5" width="2" height="6.5" fill="{c}"/><rect x="11" y="7" '
             'width="2" height="2" fill="{c}"/>',
    "prev": '<rect x="5" y="6" width="2.5" height="12" fill="{c}"/><path d="M19 6v12l-10-6z" fill="{c}"/>',
    "rew": '<path d="M11.5 6v12L3 12zM21 6v12l-8.5-6z" fill="{c}"/>',
    "play": '<path d="M8 5v14l11-7z" fill="{c}"/>',
    "pause": '<rect x="7" y="5.5" width="3.5" height="13" fill="{c}"/><rect x="13.5" y="5.5" '
             'width="3.5" height="13" fill="{c}"/>',
    "stop": '<rect x="6.5" y="6.5" width="11" height="11" rx="1" fill="{c}"/>',
    "ff": '<path d="M3 6v12l8.5-6zM12.5 6v12l8.5-6z" fill="{c}"/>',
    "next": '<path d="M5 6v12l10-6z" fill="{c}"/><rect x="16.5" y="6" width="2.5" height="12" fill="{c}"/>',
    "volume": '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" fill="{c}"/><path d="M15 9a4 4 0 0 1 0 6'
              'M17.5 6.5a7.5 7.5 0 0 1 0 11" fill="none" stroke="{c}" stroke-width="1.8" '
              'stroke-linecap="round"/>',
    "mute": '<path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" fill="{c}"/><path d="M15 9.5l5 5M20 9.5l-5 5" '
            'stroke="{c}" stroke-width="1.8" stroke-linecap="round"/>',
    "min": '<path d="M6 16.5h12" stroke="{c}" stroke-width="2" stroke-linecap="round"/>',
    "max": '<rect x="5.5" y="5.5" width="13" height="13" rx="1" fill="none" stroke="{c}" stroke-width="1.8"/>'
           '<path d="M5.5 8.5h13" stroke="{c}" stroke-width="1.8"/>',
    "real": '<rect x="4.5" y="6.5" width="15" height="11" rx="1" fill="none" stroke="{c}" stroke-width="1.6"/>'
            '<text x="12" y="15.5" font-family="Liberation Sans" font-size="8" font-weight="bold" '
            'text-anchor="middle" fill="{c}">1:1</text>',
    "nor": '<rect x="8.5" y="4.5" width="11" height="11" rx="1" fill="none" stroke="{c}" stroke-width="1.6"/>'
           '<rect x="4.5" y="8.5" width="11" height="11" rx="1" fill="{bg}" stroke="{c}" stroke-width="1.6"/>',
    "exit": '<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" stroke="{c}" stroke-width="2" stroke-linecap="round"/>',
}


def icon(name, color, x, y, bg="none"):
    return f'<g transform="translate({x} {y})">' + ICONS[name].format(c=color, bg=bg) + "</g>"


def icon_button(name, w, h, icons_by_state):
    """Writes <name>_<state>.svg: a plate with the icon centred."""
    for s, ic in icons_by_state.items():
        st = STATES[s]
        write(f"{name}_{s}", w, h, plate(w, h, s) +
              icon(ic, st["icon"], (w - 24) // 2, (h - 24) // 2, st["fill"]))


def window_button(name):
    """Title bar buttons: flat until hovered; exit turns red."""
    for s in "nhpd":
        st = STATES[s]
        fill = {"n": "none", "h": "#2c3440", "p": "#161a20", "d": "none"}[s]
        color = st["icon"]
        if name == "exit" and s in "hp":
            fill = "#b8392e" if s == "h" else "#8f2a21"
            color = "#ffffff"
        body = f'<rect x="0" y="0" width="24" height="24" rx="4" fill="{fill}"/>' + \
            icon(name, color, 0, 0, fill if fill != "none" else TITLE_BOTTOM)
        write(f"win_{name}_{s}", 24, 24, body)


def text_plate():
    """Plates for captioned buttons (drawn as button faces, any size)."""
    for s in STATES:
        write(f"plate_{s}", 24, 24, plate(24, 24, s))
    # Tabs: flat, with an accent underline when chosen.
    for s, (fill, line) in {"n": ("#1d2229", "#1d2229"), "h": ("#262d36", "#3a4450"),
                            "p": ("#161a20", ACCENT), "d": ("#1a1e24", "#1a1e24"),
                            "c": ("#222a34", ACCENT), "ch": ("#2a3440", "#5fb0f2"),
                            "cp": ("#1b222b", "#5fb0f2")}.items():
        write(f"tab_{s}", 24, 24, f'<rect x="0" y="0" width="24" height="24" rx="3" fill="{fill}"/>'
              f'<rect x="0" y="21" width="24" height="3" fill="{line}"/>')


def checkbox():
    for s in STATES:
        st = STATES[s]
        on = s in ("c", "ch", "cp")
        body = (f'<rect x="2.5" y="2.5" width="15" height="15" rx="3" fill="{st["fill"]}" '
                f'stroke="{st["edge"] if s != "n" else "#55606d"}"/>')
        if on:
            body += (f'<path d="M6 10.2l2.8 2.8L14.2 7.4" fill="none" stroke="{st["icon"]}" '
                     'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>')
        write(f"check_{s}", 20, 20, body)


def unit_button():
    for s in STATES:
        st = STATES[s]
        label = "mile/h" if s in ("c", "ch", "cp") else "km/h"
        fill = STATES["n" if s in ("c",) else s]["fill"] if s not in ("c", "ch", "cp") else \
            STATES[{"c": "n", "ch": "h", "cp": "p"}[s]]["fill"]
        edge = STATES[{"c": "n", "ch": "h", "cp": "p"}.get(s, s)]["edge"]
        color = STATES[{"c": "n", "ch": "h", "cp": "p"}.get(s, s)]["icon"]
        write(f"unit_{s}", 48, 22,
              f'<rect x="0.5" y="0.5" width="47" height="21" rx="4" fill="{fill}" stroke="{edge}"/>'
              f'<text x="24" y="15" font-family="{FONT}" font-size="11" text-anchor="middle" '
              f'fill="{color}">{label}</text>')


def slider_parts():
    # Groove and filled groove, 12 x 16, drawn as button faces over the track.
    write("slider_btrack", 12, 16, '<rect x="0" y="6" width="12" height="4" rx="2" fill="#0b0e11"/>'
          '<rect x="0.5" y="6.5" width="11" height="3" rx="1.5" fill="none" stroke="#323a45"/>')
    write("slider_track", 12, 16, f'<rect x="0" y="6" width="12" height="4" rx="2" fill="{ACCENT}"/>')
    write("slider_thumb", 14, 14, '<circle cx="7" cy="7" r="6" fill="#e6ebf1"/>'
          '<circle cx="7" cy="7" r="6" fill="none" stroke="#0b0e11" stroke-opacity="0.35"/>'
          f'<circle cx="7" cy="7" r="2" fill="{ACCENT}"/>')


def small_icons():
    write("icon_file", 16, 16, f'<rect x="2" y="2.5" width="12" height="11" rx="1.5" fill="{DIM}"/>'
          + "".join(f'<rect x="3.5" y="{y}" width="1.5" height="1.5" fill="{PANEL}"/>'
                    f'<rect x="11" y="{y}" width="1.5" height="1.5" fill="{PANEL}"/>'
                    for y in (4, 7, 10)) + f'<path d="M6.5 5.5v5l4-2.5z" fill="{PANEL}"/>')
    write("icon_speed0", 20, 20, f'<path d="M7 5.5v9l7-4.5z" fill="{DIM}"/>')
    write("icon_speed1", 20, 20, f'<path d="M3 5.5v9l7-4.5zM10 5.5v9l7-4.5z" fill="{DIM}"/>')
    rays = "".join(
        f'<rect x="9.25" y="1.5" width="1.5" height="3" rx="0.75" fill="{DIM}" '
        f'transform="rotate({a} 10 10)"/>' for a in range(0, 360, 45))
    write("icon_bright", 20, 20, f'<circle cx="10" cy="10" r="4" fill="{DIM}"/>' + rays)


def wordmarks():
    write("logo_title", 180, 28,
          f'<rect x="0" y="5" width="4" height="18" rx="1" fill="{ACCENT}"/>'
          f'<text x="12" y="21" font-family="Liberation Sans" font-size="19" font-weight="bold" '
          f'letter-spacing="3" fill="{TEXT}">TORVANE</text>')
    write("logo_subtitle", 260, 18,
          f'<text x="0" y="13" font-family="Liberation Sans" font-size="11" letter-spacing="1.5" '
          f'fill="{DIM}">2CH DRIVE RECORDER VIEWER · K7-QX</text>')


def panel(x, y, w, h, fill=PANEL, r=6):
    return (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="{r}" '
            f'fill="{fill}" stroke="{PANEL_EDGE}"/>')


def inset(x, y, w, h):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{INSET}"/>'


def title_bar(w, h=44):
    return (f'<defs><linearGradient id="tb" x1="0" y1="0" x2="0" y2="1"><stop offset="0" '
            f'stop-color="{TITLE_TOP}"/><stop offset="1" stop-color="{TITLE_BOTTOM}"/></linearGradient>'
            f'</defs><rect x="0" y="0" width="{w}" height="{h}" fill="url(#tb)"/>'
            f'<rect x="0" y="{h - 1}" width="{w}" height="1" fill="{PANEL_EDGE}"/>')


def main_background():
    W, H = 1024, 640
    body = [f'<rect x="0" y="0" width="{W}" height="{H}" fill="{BG}"/>', title_bar(W)]
    # Front picture: 640 x 360 at (14, 91), framed.
    body.append(panel(8, 50, 652, 464))
    body.append(inset(14, 91, 640, 360))
    # Right column: tabs, list, file name, rear picture and its slots.
    body.append(panel(662, 50, 354, 484))
    body.append(f'<text x="670" y="70" font-family="{FONT}" font-size="11" fill="{DIM}">録画リスト</text>')
    body.append(f'<rect x="668" y="108" width="320" height="114" fill="#12161b" stroke="{PANEL_EDGE}"/>')
    body.append(inset(667, 258, 320, 240))
    # Transport bar and the two adjustment sliders.
    body.append(panel(8, 522, 652, 52))
    # Speed read-out: digits at (717, 544), unit picture at (790, 557).
    body.append(panel(662, 540, 354, 52))
    body.append(f'<rect x="709" y="539" width="140" height="36" rx="4" fill="{INSET}" '
                f'stroke="{PANEL_EDGE}"/>')
    body.append(f'<text x="676" y="561" font-family="{FONT}" font-size="10" fill="{DIM}">速度</text>')
    # Time read-out well behind (526, 480).
    body.append(f'<rect x="520" y="474" width="134" height="22" rx="4" fill="{INSET}"/>')
    body.append(f'<text x="16" y="626" font-family="{FONT}" font-size="10" fill="#4d5663">'
                'VOZeriv · Torvane Viewer</text>')
    write("bg_main", W, H, "\n".join(body))


def max_bars():
    # Top and bottom bars of the maximised layout: drawn as patterns across
    # any width, so they are narrow strips.
    write("bar_top", 8, 49, title_bar(8, 49))
    write("bar_bottom", 8, 95, f'<rect x="0" y="0" width="8" height="95" fill="{TITLE_BOTTOM}"/>'
          f'<rect x="0" y="0" width="8" height="1" fill="{PANEL_EDGE}"/>')
    # Speed read-out panel at the bottom right: digits at (W - 285, H - 56).
    write("panel_speed_max", 300, 70,
          f'<rect x="0" y="0" width="300" height="70" fill="{TITLE_BOTTOM}"/>'
          f'<rect x="7" y="8" width="140" height="36" rx="4" fill="{INSET}" stroke="{PANEL_EDGE}"/>')
    write("panel_time_max", 140, 30, f'<rect x="0" y="0" width="140" height="30" fill="{TITLE_BOTTOM}"/>'
          f'<rect x="0" y="3" width="140" height="24" rx="4" fill="{INSET}"/>')


def dialog_background(name, w, h, fields=()):
    body = [f'<rect x="0" y="0" width="{w}" height="{h}" fill="{PANEL}"/>', title_bar(w, 36),
            # Wells around the dialog's plain entry fields (114 x 20 each).
            *(f'<rect x="{x - 2.5}" y="{y - 2.5}" width="119" height="25" rx="3" fill="{INSET}" '
              f'stroke="{PANEL_EDGE}"/>' for x, y in fields),
            f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" fill="none" stroke="#39424e"/>',
            f'<rect x="0" y="0" width="4" height="36" fill="{ACCENT}"/>']
    write(name, w, h, "\n".join(body))


def graph_background():
    w, h = 620, 190
    lines = [f'<rect x="0" y="0" width="{w}" height="{h}" fill="{INSET}"/>']
    for i in range(7):  # every 10 s
        x = 10 + i * 100
        lines.append(f'<rect x="{x}" y="10" width="1" height="170" fill="#1f252d"/>')
        lines.append(f'<text x="{x + 3}" y="{h - 2}" font-family="Liberation Sans" font-size="8" '
                     f'fill="#4d5663">{i * 10}s</text>')
    for j in range(5):
        y = 10 + j * 170 // 4
        color = "#2b333d" if j == 2 else "#1f252d"
        lines.append(f'<rect x="10" y="{y}" width="600" height="1" fill="{color}"/>')
    write("graph_bg", w, h, "\n".join(lines))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in ("open", "save", "capture", "password", "gsensor", "setting", "verdo", "about"):
        icon_button("tb_" + name, 34, 30, {s: name for s in "nhpd"})
    for name in ("prev", "rew", "stop", "ff", "next"):
        icon_button("tr_" + name, 38, 30, {s: name for s in "nhpd"})
    icon_button("tr_play", 44, 30, {"n": "play", "h": "play", "p": "play", "d": "play",
                                    "c": "pause", "ch": "pause", "cp": "pause"})
    icon_button("tr_volume", 26, 26, {"n": "volume", "h": "volume", "p": "volume", "d": "volume",
                                      "c": "mute", "ch": "mute", "cp": "mute"})
    for name in ("min", "max", "real", "nor", "exit"):
        window_button(name)
    text_plate()
    checkbox()
    unit_button()
    slider_parts()
    small_icons()
    wordmarks()
    main_background()
    max_bars()
    dialog_background("bg_initset", 400, 190, [(143, 80)])
    dialog_background("bg_passchange", 400, 420, [(219, y) for y in (80, 115, 150, 245, 280, 315)])
    dialog_background("bg_notify", 420, 200)
    dialog_background("bg_seldrive", 380, 170)
    dialog_background("bg_gsensor", 660, 270)
    dialog_background("bg_about", 360, 210)
    graph_background()


if __name__ == "__main__":
    main()
