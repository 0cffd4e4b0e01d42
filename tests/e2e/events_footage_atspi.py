"""An event row of the analyser leads to its footage in the player, both real
programs under Xvfb: a card with two days of CSV drive logs and one recording
that covers the first sudden braking. With the player running (logged in), a
double-click on that braking row makes the player show the recording at the
braking's moment (its file name and time read back from the window), and the
analyser's status line names the file and time; a braking no recording
covers is said so in the status line, and the player is left as it was. With
no player running, the same double-click starts it: it asks for its login
and then shows the recording at that moment."""

import calendar
import os
import re
import subprocess
import tempfile
import time

import pyatspi
import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
SHOTS = os.path.join(os.environ.get("VX_BUILD_TESTS_DIR", os.getcwd()), "screenshots")
LEAD = 10  # seconds of the recording before the braking
LENGTH = 40


def brakings(export):
    """(date, time) of each sudden braking, from the command line's export."""
    rows = []
    for line in open(export, "rb").read().decode("cp1252").splitlines():
        m = re.match(r"^(\d{4}-\d\d-\d\d),,(\d\d:\d\d:\d\d),", line)
        if m:
            rows.append((m.group(1), m.group(2)))
    return rows


def make_card(work):
    card = os.path.join(work, "card")
    os.makedirs(os.path.join(card, "NORMAL"))
    os.makedirs(os.path.join(card, "EVENT"))
    subprocess.run([os.path.join(BIN, "drive-log-sim"), "--out", os.path.join(card, "logs"),
                    "--from", "2014-03-01", "--days", "2", "--kind", "csv"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(BIN, "Verdo_Vavud"), "--analyse", "--data",
                    os.path.join(card, "logs"), "--kind", "csv", "--from", "2014-03-01", "--to",
                    "2014-03-31", "--workdir", os.path.join(work, "cli"), "--export",
                    os.path.join(work, "export")], check=True, stdout=subprocess.DEVNULL)
    events = brakings(os.path.join(work, "export", "SuddenBraking_2014-03-01~2014-03-31.csv"))
    ax.check(len(events) >= 2, "the logs hold %d brakings" % len(events))
    # The recording of the first braking: it starts LEAD seconds before (the
    # CSV log's clock is the camera's).
    date, clock = events[0]
    start = time.gmtime(calendar.timegm(time.strptime(date + " " + clock, "%Y-%m-%d %H:%M:%S"))
                        - LEAD)
    name = time.strftime("NORM%y%m%d_%H%M%S.mp4", start)
    subprocess.run([os.path.join(BIN, "make-recording"), "-o", os.path.join(card, "NORMAL", name),
                    "--pattern", "160x90", "--rear-pattern", "160x90", "--duration", str(LENGTH)],
                   check=True, stdout=subprocess.DEVNULL)
    # Another recording at another time, which covers no braking.
    subprocess.run([os.path.join(BIN, "make-recording"), "-o",
                    os.path.join(card, "EVENT", "EVNT140301_000000.mp4"), "--pattern", "160x90",
                    "--duration", "5"], check=True, stdout=subprocess.DEVNULL)
    return card, events, name


def running_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for a in desktop:
        try:
            if a is not None and a.name == name and a.childCount > 0:
                return a
        except Exception:
            continue
    return None


def log_in(player_window):
    player_window.find(where=lambda n: n.role == "password text" and n.showing).set_text("000000")
    player_window.find(role="push button", name="OK").press()


def raise_window(title):
    """The window comes to the front (the player comes forward when asked)."""
    ids = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], capture_output=True,
                         text=True).stdout.split()
    for i in ids:
        subprocess.run(["xdotool", "windowraise", i], check=False)
        subprocess.run(["xdotool", "windowactivate", i], check=False,
                       stderr=subprocess.DEVNULL)
    time.sleep(0.5)


def double_click(node):
    raise_window("Verdo Driving Analysis")
    x, y, w, h = node.extents
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click",
                    "--repeat", "2", "--delay", "80", "1"], check=True)


def shows_recording(win, name, lowest_ms, highest_ms):
    """The player shows `name` with its position between the two bounds."""
    texts = win.find_all(where=lambda n: n.name == name and n.role != "list item")
    if not texts:
        return False
    position = win.find(role="slider", name="再生位置").value
    if not lowest_ms <= position <= highest_ms:
        return False
    # The time read-out ("00:00:12/" before the length) agrees with the slider.
    # The skin's own time text stays "00:00:00/" under the drawn read-out
    # while a recording plays, so only the drawn one can say more.
    shown = [n.name for n in win.find_all(where=lambda n: re.match(r"^\d\d:\d\d:\d\d/$",
                                                                     n.name or ""))
             if n.name != "00:00:00/"]
    if not shown:
        return False
    h, m, s = (int(v) for v in shown[0][:-1].split(":"))
    return lowest_ms // 1000 <= h * 3600 + m * 60 + s <= highest_ms // 1000


def screenshot(name):
    os.makedirs(SHOTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False)


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="events-footage.", dir=TMP)
    card, events, recording = make_card(work)
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)
    run = os.path.join(work, "run")
    os.mkdir(run, 0o700)
    env = {"VX_SIMULATED_VOLUMES": volumes, "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "XDG_DATA_HOME": os.path.join(work, "data"), "XDG_CACHE_HOME": os.path.join(work, "cache"),
           "XDG_RUNTIME_DIR": run, "HOME": work, "VX_INTERNET": "off"}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    os.environ.update(env)  # the player the analyser starts inherits them

    player = ax.launch([os.path.join(BIN, "Torvane")], env=env)
    log_in(player.window("パスワード"))
    pwin = player.window("Torvane")

    analyser = ax.launch([os.path.join(BIN, "Verdo_Vavud"), "--data", os.path.join(card, "logs"),
                          "--kind", "csv"], env=env, timeout=40)
    awin = analyser.window("Verdo Driving Analysis", timeout=40)
    time.sleep(2)  # the map pages load
    awin.find(role="push button", name="Verdo").press()
    tab = awin.find(role="page tab", name="Sudden Braking", timeout=60)
    ax.wait_for(lambda: awin.find(role="push button", name="Verdo").enabled, timeout=90,
                what="the analysis to end")
    x, y, w, h = tab.extents
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)

    def braking_table():
        for t in awin.find_all(role="table"):
            if t.showing and len(t.rows()) >= len(events):
                return t
        return None

    table = ax.wait_for(braking_table, timeout=20, what="the sudden braking list")
    rows = table.rows()
    wanted = [i for i, r in enumerate(rows) if r[0] == events[0][0] and r[1] == events[0][1]]
    ax.check(wanted, "no row of %s in %s" % (events[0], rows[:5]))
    other = [i for i, r in enumerate(rows) if r[0] == events[1][0] and r[1] == events[1][1]]
    ax.check(other, "no row of %s in %s" % (events[1], rows[:5]))

    def cell(row):
        return ax.Node(table.acc.queryTable().getAccessibleAt(row, 1))

    def status_text():
        labels = awin.find_all(where=lambda n: n.role == "label" and (
            " in the player" in n.name or "No recording covers" in n.name
            or "could not be started" in n.name))
        return labels[0].name if labels else ""

    # 1. The player runs: it is handed the recording and the moment.
    double_click(cell(wanted[0]))
    ax.wait_for(lambda: shows_recording(pwin, recording, (LEAD - 1) * 1000, (LENGTH - 1) * 1000),
                timeout=30, what="the player showing %s near %d s" % (recording, LEAD))
    first_position = pwin.find(role="slider", name="再生位置").value
    ax.check(first_position < (LEAD + 8) * 1000,
             "the player is at %d ms, not near the braking at %d s" % (first_position, LEAD))
    ax.wait_for(lambda: status_text() == "%s at 0:%02d in the player" % (recording, LEAD),
                timeout=10, what="the status line naming the file (it says %r)" % status_text())
    print("player at %d ms of %s; analyser says %r" % (first_position, recording, status_text()))
    screenshot("events-footage-player.png")

    # 2. A braking no recording covers: the status line says so.
    double_click(cell(other[0]))
    when = "%s %s" % events[1]
    ax.wait_for(lambda: status_text() == "No recording covers " + when, timeout=10,
                what="the status line saying no recording covers %s (it says %r)"
                % (when, status_text()))
    ax.check(pwin.find_all(where=lambda n: n.name == recording and n.role != "list item"),
             "the player kept its recording")
    screenshot("events-footage-analyser.png")

    # 3. No player running: the double-click starts one, which logs in first.
    player.stop()
    ax.wait_for(lambda: running_app("Torvane") is None, timeout=15, what="the player to end")
    double_click(cell(wanted[0]))
    found = ax.wait_for(lambda: running_app("Torvane"), timeout=40,
                        what="the player started by the analyser")
    try:
        from gi.repository import Atspi
        found.set_cache_mask(Atspi.Cache.NONE)  # read names afresh, as launch() does
    except Exception:
        pass
    started = ax.App(None, found)
    try:
        log_in(started.window("パスワード", timeout=30))
        swin = started.window("Torvane", timeout=30)
        ax.wait_for(lambda: shows_recording(swin, recording, (LEAD - 1) * 1000,
                                            (LENGTH - 1) * 1000),
                    timeout=30, what="the started player showing %s" % recording)
        print("started player at %d ms" % swin.find(role="slider", name="再生位置").value)
    finally:
        try:
            os.kill(started.acc.get_process_id(), 15)
        except Exception:
            pass


if __name__ == "__main__":
    ax.main(test)
