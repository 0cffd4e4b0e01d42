"""The real player read and driven over AT-SPI, as a screen reader user meets
it: the card's recordings are the rows of the playlist, the transport buttons
are named by what they do, and pressing them by name plays, moves through the
list and stops, with the file name read back from the window."""

import os
import subprocess
import tempfile

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]


def make_card(work):
    card = os.path.join(work, "card")
    os.makedirs(os.path.join(card, "NORMAL"))
    os.makedirs(os.path.join(card, "SETTING"))
    nmea = os.path.join(work, "drive.nmea")
    with open(nmea, "w") as f:
        for s in range(6):
            f.write("$GPRMC,0830%02d.000,A,3539.%04d,N,13945.0000,E,%d.0,45.0,030514,,,A*00\r\n"
                    % (s, s * 100, 10 + 5 * s))
    names = ["NORM140503_083100.mp4", "NORM140503_083000.mp4", "NORM140503_083200.mp4"]
    for name in names:
        subprocess.run([os.path.join(BIN, "make-recording"), "-o", os.path.join(card, "NORMAL", name),
                        "--pattern", "160x90", "--rear-pattern", "160x90", "--duration", "6",
                        "--nmea", nmea], check=True, stdout=subprocess.DEVNULL)
    return card, sorted(names)


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="torvane-atspi.", dir=TMP)
    card, names = make_card(work)
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)
    run = os.path.join(work, "run")
    os.mkdir(run, 0o700)
    env = {"VX_SIMULATED_VOLUMES": volumes, "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "XDG_RUNTIME_DIR": run, "HOME": work, "VX_INTERNET": "off"}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    app = ax.launch([os.path.join(BIN, "Torvane"), card], env=env)
    # The first start asks for the default login password.
    login = app.window("パスワード")
    login.find(where=lambda n: n.role == "password text" and n.showing).set_text("000000")
    login.find(role="push button", name="OK").press()
    win = app.window("Torvane")

    # The playlist: the card's normal recordings, oldest first, as rows.
    playlist = win.find(role="list", name="プレイリスト")
    ax.wait_for(lambda: len(playlist.rows()) == 3, what="three rows in the playlist")
    rows = [r[0] if isinstance(r, (list, tuple)) else r for r in playlist.rows()]
    ax.check(all(names[i] in str(rows[i]) for i in range(3)), "rows out of order: %s" % rows)

    play = win.find(name="再生")  # a check button: pressed while playing
    stop = win.find(role="push button", name="停止")
    nxt = win.find(role="push button", name="次ファイル")
    ax.check(play.enabled and not stop.enabled and not nxt.enabled,
             "before playing only play is available")

    # Controls whose tooltip tells only a key, or that have none, carry a
    # name of their own: the sliders, mute and the front/rear swap.
    for name in ["再生位置", "音量", "明るさ", "再生速度", "消音", "前後切替", "コマ送り"]:
        win.find(name=name)

    def shown_file():
        texts = win.find_all(where=lambda n: n.name in names)
        return [t.name for t in texts if t.role != "list item"]

    # Play with nothing selected opens the first row.
    play.press()
    ax.wait_for(lambda: names[0] in shown_file(), what="the first recording's name shown")
    ax.wait_for(lambda: stop.enabled and nxt.enabled, what="stop and next available while playing")

    nxt.press()
    ax.wait_for(lambda: names[1] in shown_file(), what="next shows the second recording")

    win.find(role="push button", name="前ファイル").press()
    ax.wait_for(lambda: names[0] in shown_file(), what="previous shows the first again")

    stop.press()
    ax.wait_for(lambda: not stop.enabled and not shown_file(), what="stop closes the recording")


if __name__ == "__main__":
    ax.main(test)
