"""Drives the real analyser window: xdotool for the mouse and keys, AT-SPI
(pyatspi) to find controls and read the lists, ImageMagick for screenshots."""
import os
import subprocess
import sys
import time

import pyatspi

program, logs, shots, expected = sys.argv[1:5]
CAPTION = "Verdo Driving Analysis"
TABS = ["Travel Log", "Parking / Stopping", "Over Speed", "Sudden Acceleration",
        "Sudden Braking", "Driving Report", "Verdo-driving Index"]


def dump(acc, depth=0, limit=4):
    try:
        print("  " * depth + "%s %r" % (acc.getRoleName(), acc.name), file=sys.stderr)
        if depth < limit:
            for i in range(acc.childCount):
                dump(acc.getChildAtIndex(i), depth + 1, limit)
    except Exception as e:  # a node that went away
        print("  " * depth + "? " + str(e), file=sys.stderr)


def fail(why):
    print("window e2e: " + why, file=sys.stderr)
    a = app()
    if a is not None:
        dump(a)
    sys.exit(1)


def wait(pred, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        try:
            v = pred()
            if v:
                return v
        except Exception:  # the tree changes under us while the window builds
            pass
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "Verdo_Vavud":
            return a
    return None


def safe(pred):
    def p(x):
        try:
            return bool(pred(x))
        except Exception:  # nodes of the embedded browser may not answer
            return False
    return p


def find_all(root, pred, first=False):
    """Breadth first; nodes that do not answer are passed over."""
    out, queue = [], [root]
    p = safe(pred)
    while queue:
        node = queue.pop(0)
        try:
            n = node.childCount
        except Exception:
            continue
        for i in range(n):
            try:
                c = node.getChildAtIndex(i)
            except Exception:
                continue
            if c is None:
                continue
            if p(c):
                out.append(c)
                if first:
                    return out
            queue.append(c)
    return out


def find(root, pred):
    found = find_all(root, pred, first=True)
    return found[0] if found else None


def click(acc):
    ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(ext.x + ext.width // 2), str(ext.y + ext.height // 2))
    xdo("click", "1")


def shot(name):
    subprocess.run(["import", "-window", "root", os.path.join(shots, name)], check=True)


def table_rows(table):
    t = table.queryTable()
    rows = []
    for r in range(t.nRows):
        rows.append([t.getAccessibleAt(r, c).name for c in range(t.nColumns)])
    return rows


proc = subprocess.Popen([program])
try:
    a = wait(app, 30, "the window on the accessibility bus")
    def main_window():
        for i in range(a.childCount):
            c = a.getChildAtIndex(i)
            if c is not None and c.getRoleName() == "dialog" and c.name == CAPTION:
                return c
        return None
    window = wait(main_window, 30, "the main window")
    # Let the map pages load.
    time.sleep(2)

    # Browse: the folder dialog, the folder typed as a user would, Enter.
    click(find(window, lambda x: x.getRoleName() == "push button" and x.name == "Browse"))
    def folder_dialog():
        for i in range(a.childCount):
            c = a.getChildAtIndex(i)
            if c is not None and c.getRoleName() == "dialog" and c.name == "Please select a folder:":
                return c
        return None
    wait(folder_dialog, 15, "the folder dialog")
    time.sleep(0.5)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "5", logs)
    xdo("key", "Return")
    wait(lambda: find(window, lambda x: x.name == "Log folder"
                      and x.queryText().getText(0, -1) == logs), 15, "the chosen folder")

    # The period: click the first picker's year and type the date (a full
    # section moves on to the next by itself), Tab to the second and type.
    picker = find(window, lambda x: x.name == "From")
    ext = picker.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(ext.x + 3), str(ext.y + ext.height // 2))
    xdo("click", "1")
    time.sleep(0.2)
    for part in ("2014", "03", "01"):
        xdo("type", "--delay", "50", part)
    xdo("key", "Tab")
    time.sleep(0.2)
    for part in ("2014", "03", "07"):
        xdo("type", "--delay", "50", part)
    time.sleep(0.2)
    for name, date in (("From", "2014-03-01"), ("To", "2014-03-07")):
        picker = find(window, lambda x: x.name == name)
        got = picker.queryText().getText(0, -1)
        if got != date:
            fail("picker %s shows %r, wanted %s" % (name, got, date))

    # GPS logs, then run.
    click(find(window, lambda x: x.getRoleName() == "radio button" and x.name.strip() == "GPS"))
    click(find(window, lambda x: x.getRoleName() == "push button" and x.name == "Verdo"))

    def travel_rows():
        t = find(window, lambda x: x.getRoleName() == "table"
                 and x.name.startswith("Date, Time, Distance"))
        rows = table_rows(t)
        return rows if len(rows) > 2 else None

    rows = wait(travel_rows, 120, "the travel log's rows")
    # Two rows per day with data, an empty row and the total.
    if len(rows) != 7 * 2 + 2:
        fail("travel log has %d rows: %r" % (len(rows), rows[:4]))
    if not rows[0][0].startswith("\u250f2014-03-01") or not rows[1][0].startswith("\u2517"):
        fail("first trip rows: %r" % rows[:2])
    # GPS times are shown four hours earlier than logged (06:00 UTC).
    if rows[0][1] != "02:00:00":
        fail("first start time %r" % rows[0][1])
    if rows[-1][1] != "Total":
        fail("last row %r" % rows[-1])
    total = sum(float(r[2]) for r in rows[1:-2:2])
    if abs(total - float(rows[-1][2])) > 0.011:
        fail("total %s vs the sum %.2f" % (rows[-1][2], total))
    print("travel log over AT-SPI:", rows[0], rows[1], rows[-1])

    # Every tab in turn, clicked on its tab, each screenshot saved; every
    # list readable over AT-SPI.
    for i, name in enumerate(TABS):
        tab = find(window, lambda x: x.getRoleName() == "page tab" and x.name == name)
        if tab is None:
            fail("no tab " + name)
        click(tab)
        # The tab list is named after its current tab.
        wait(lambda: find(window, lambda x: x.getRoleName() == "page tab list").name == name,
             10, "tab " + name)
        time.sleep(1.0)
        shot("analyser-e2e-tab%d.png" % i)
    tables = find_all(window, lambda x: x.getRoleName() == "table")
    if len(tables) != 6:
        fail("%d lists over AT-SPI" % len(tables))
    counts = [len(table_rows(t)) for t in tables]
    print("rows per list:", counts)
    if min(counts) == 0:
        fail("an empty list: %r" % counts)
    # The score sheet's texts are readable too.
    score = find(window, lambda x: x.getRoleName() == "label" and x.name.startswith("- Driving distance : "))
    if score is None:
        fail("no driving distance on the score sheet")
    print(score.name)
finally:
    proc.terminate()
    try:
        proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
print("window e2e: ok")
