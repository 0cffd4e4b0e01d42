"""A drive played as one trip in the real player under Xvfb, read and driven
over AT-SPI with real clicks and keys: a card of three consecutive one-minute
recordings (fixes every second, a jolt half a minute into the second) shows
one row in the trip tab; a double-click plays it with one seek bar from 0 to
3:00; N goes to the jolt's mark at 1:30, which is the second recording 30 s
in, its picture's clock time read from that recording's own telemetry; End
goes to the third recording near its end, the trip plays out and stays on
its last picture, and the continuous tab lists the three recordings again.
Screenshots land in screenshots/torvane-trip/."""

import os
import re
import tempfile
import time

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
SHOTS = os.path.join(os.path.dirname(BIN), "tests", "screenshots", "torvane-trip")
NAMES = ("NORM260323_100000.mp4", "NORM260323_100100.mp4", "NORM260323_100200.mp4")
sh = ax.run_quiet
key = ax.press_keys
click = ax.click_node


def shot(name):
    ax.screenshot(SHOTS, name)


def make_card(work):
    card = os.path.join(work, "card")
    for d in ("NORMAL", "EVENT"):
        os.makedirs(os.path.join(card, d))
    for k, name in enumerate(NAMES):
        # Minute k of the drive: 10:0k on the camera's clock, 01:0k UTC.
        nmea = os.path.join(work, "drive%d.nmea" % k)
        with open(nmea, "w") as f:
            for s in range(60):
                f.write("$GPRMC,010%d%02d.000,A,3539.%04d,N,13945.0000,E,30.0,0.0,230326,,,A*00\r\n"
                        % (k, s, k * 600 + s * 10))
        gsensor = os.path.join(work, "g%d.csv" % k)
        with open(gsensor, "w") as f:
            f.write("ms,x,y,z\n")
            for ms in range(0, 60000, 100):
                f.write("%d,%s,0.0,1.0\n" % (ms, "1.6" if k == 1 and ms == 30000 else "0.0"))
        sh(os.path.join(BIN, "make-recording"), "-o", os.path.join(card, "NORMAL", name),
           "--pattern", "320x180", "--rear-pattern", "320x180", "--duration", "60", "--fps", "10",
           "--audio", "tone", "--nmea", nmea, "--gsensor", gsensor)
    return card


def read_out(win):
    """The drawn time read-out ("00:01:30/"), or None while none is drawn."""
    shown = [n.name for n in win.find_all(where=lambda n: re.match(r"^\d\d:\d\d:\d\d/$",
                                                                     n.name or ""))
             if n.name != "00:00:00/"]
    return shown[0] if shown else None


def clock(win):
    """The picture's clock time the read-out's tooltip gives, or None."""
    found = win.find_all(where=lambda n: n.description.startswith("撮影時刻 "))
    return found[0].description if found else None


def showing_file(win, name):
    return bool(win.find_all(where=lambda n: n.name == name and n.role != "list item"))


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="torvane-trip.", dir=TMP)
    card = make_card(work)
    env = ax.player_home(work, card)
    app, win = ax.start_player(BIN, card, env)
    playlist = win.find(role="list", name="プレイリスト")
    ax.wait_for(lambda: len(playlist.rows()) == 3, what="the card's three recordings")
    position = win.find(role="slider", name="再生位置")
    play = win.find(name="再生")

    # --- The trip tab lists the drive as one row.
    tab = win.find(name="トリップ")
    click(tab)
    ax.wait_for(lambda: tab.checked, what="the trip tab chosen")
    ax.wait_for(lambda: len(playlist.rows()) == 1, what="one trip row")
    row = [i for i in playlist.children() if i.role == "list item"][0]
    ax.check(row.name.startswith("10:00:00 – 10:03:00"), "trip row: %r" % row.name)
    ax.check("長さ 3:00" in row.description and "録画 3 件" in row.description,
             "trip row description: %r" % row.description)
    shot("01-trip-row")

    # --- A double-click plays it: one seek bar from 0 to 3:00.
    click(row, double=True)
    ax.wait_for(lambda: play.checked, what="the trip playing")
    ax.check(position.acc.queryValue().minimumValue == 0, "the bar starts at 0")
    top = position.acc.queryValue().maximumValue
    ax.check(abs(top - 180000) <= 200, "the bar ends at 3:00 (%d ms)" % top)
    ax.wait_for(lambda: win.find_all(where=lambda n: n.name == "00:03:00"),
                what="the trip's length 00:03:00 shown")
    ax.wait_for(lambda: showing_file(win, NAMES[0]), what="the first recording shown")
    ax.wait_for(lambda: read_out(win) not in (None, "00:00:00/"), what="the trip's clock running")

    # --- Paused, N goes to the jolt at 1:30: the second recording 30 s in.
    key("space")
    ax.wait_for(lambda: not play.checked, what="paused")
    key("n")
    ax.wait_for(lambda: abs(position.value - 90000) <= 300, what="the bar at 1:30")
    ax.wait_for(lambda: showing_file(win, NAMES[1]), what="the second recording shown")
    ax.wait_for(lambda: read_out(win) == "00:01:30/", what="the read-out at 00:01:30")
    ax.wait_for(lambda: (clock(win) or "").startswith("撮影時刻 2026/03/23 10:01:30"),
                what="the picture's clock at 10:01:30 (now %r)" % clock(win))
    shot("02-trip-at-1m30")

    # --- End goes to 2:59, in the third recording; played on, the trip
    # ends paused on its last picture instead of moving into the list.
    key("End")
    ax.wait_for(lambda: showing_file(win, NAMES[2]), what="the third recording shown")
    ax.wait_for(lambda: (clock(win) or "").startswith("撮影時刻 2026/03/23 10:02:59"),
                what="the picture's clock at 10:02:59 (now %r)" % clock(win))
    ax.check(abs(position.value - 179000) <= 300, "the bar at 2:59 (%d)" % position.value)
    key("space")
    ax.wait_for(lambda: play.checked, what="playing again")
    ax.wait_for(lambda: not play.checked, timeout=15, what="the trip played out")
    ax.wait_for(lambda: position.value >= 179500, what="the bar at the trip's end")
    ax.check(showing_file(win, NAMES[2]), "the last recording stays shown")
    shot("03-trip-ended")

    # --- The continuous tab lists the recordings again.
    click(win.find(name="常時録画"))
    ax.wait_for(lambda: len(playlist.rows()) == 3, what="the three recordings again")
    ax.check(not tab.checked, "the trip tab let go")
    shot("04-recordings-again")


if __name__ == "__main__":
    ax.main(test)
