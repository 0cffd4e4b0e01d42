"""The player as people use it every day, read and driven over AT-SPI under
Xvfb with real key presses (xdotool): the window's keys act whatever has the
focus and only when their command is available, a frame step back lands one
frame earlier and stays paused, the list's rows say when each recording
started, a locked rear camera shows its lock and unlocks from it, and a still
is saved in the Pictures folder with a notice that says so. Screenshots of
each state land in screenshots/torvane-keys/."""

import os
import tempfile
import time

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
SHOTS = os.path.join(os.path.dirname(BIN), "tests", "screenshots", "torvane-keys")
sh = ax.run_quiet
key = ax.press_keys
click = ax.click_node


def shot(name):
    ax.screenshot(SHOTS, name)


def dialogs(app):
    """The program's windows other than the main one that are on screen."""
    out = []
    for w in app.windows():
        try:
            if w.name != "Torvane" and w.showing:
                out.append(w)
        except Exception:  # a window going away meanwhile
            pass
    return out


def make_card(work):
    card = os.path.join(work, "card")
    for d in ("NORMAL", "EVENT", "SETTING"):
        os.makedirs(os.path.join(card, d))
    nmea = os.path.join(work, "drive.nmea")
    with open(nmea, "w") as f:
        # 23:30 UTC on 3 May 2014: 08:30 on the 4th at the camera's clock.
        for s in range(30):
            f.write("$GPRMC,2330%02d.000,A,3539.%04d,N,13945.0000,E,%d.0,45.0,030514,,,A*00\r\n"
                    % (s, s * 10, 20 + s))
    rec = os.path.join(BIN, "make-recording")
    common = ["--pattern", "320x180", "--rear-pattern", "320x180", "--style", "road",
              "--duration", "30", "--audio", "tone", "--nmea", nmea]
    for name in ("NORM140503_083000.mp4", "NORM140503_083100.mp4"):
        sh(rec, "-o", os.path.join(card, "NORMAL", name), *common)
    # A copy renamed on a PC: its start comes from its first fix.
    sh(rec, "-o", os.path.join(card, "NORMAL", "copy for insurer.mp4"), *common)
    sh(rec, "-o", os.path.join(card, "EVENT", "EVNT140503_090000.mp4"), *common,
       "--password", "rec123")
    return card


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="torvane-keys.", dir=TMP)
    card = make_card(work)
    pictures = os.path.join(work, "Bilder")
    os.makedirs(pictures)
    env = ax.player_home(work, card, {"XDG_PICTURES_DIR": pictures,
                                      "XDG_VIDEOS_DIR": os.path.join(work, "Filme")})
    app, win = ax.start_player(BIN, card, env)
    playlist = win.find(role="list", name="プレイリスト")
    ax.wait_for(lambda: len(playlist.rows()) == 3, what="three rows")
    play = win.find(name="再生")
    stop = win.find(role="push button", name="停止")
    position = win.find(role="slider", name="再生位置")
    volume = win.find(role="slider", name="音量")

    # --- The rows say when each recording started, how long it runs and
    # whether it is locked; a name outside the pattern has its first fix.
    items = {i.name.split(" ")[0]: i for i in playlist.children() if i.role == "list item"}
    named = items["NORM140503_083000.mp4"].description
    ax.check("開始 2014/05/03 08:30:00" in named and "長さ 0:30" in named
             and "パスワード保護なし" in named, "row description: %r" % named)
    renamed = [i for n, i in items.items() if n.startswith("copy")][0].description
    ax.check("開始 2014/05/04 08:30:00 (GPS)" in renamed, "renamed row: %r" % renamed)

    # --- A disabled command's key does nothing: nothing is open, so
    # PageDown (next) and Space-less commands stay where they are.
    ax.check(not stop.enabled, "nothing open yet")
    key("Next")
    key("Right")
    time.sleep(0.5)
    ax.check(not stop.enabled, "PageDown opened a recording while next was unavailable")
    shot("01-nothing-open")

    # --- After a double-click in the list, Up raises the volume and the
    # selection stays on the row that was double-clicked.
    row = items["NORM140503_083100.mp4"]
    click(row, double=True)
    ax.wait_for(lambda: stop.enabled, what="the double-clicked recording plays")
    ax.wait_for(lambda: "selected" in row.states, what="the row selected")
    before = volume.value
    key("Down")
    lowered = volume.value
    ax.check(lowered < before, "Down did not lower the volume (%s -> %s)" % (before, lowered))
    key("Up", "Up")
    ax.check(volume.value > lowered, "Up did not raise the volume (%s -> %s)" % (lowered,
                                                                              volume.value))
    ax.check("selected" in row.states, "the list selection moved with the arrows")
    others = [i for n, i in items.items() if i is not row and "selected" in i.states]
    ax.check(not others, "another row got selected: %s" % others)
    shot("02-volume-by-keys")

    # --- After a toolbar button was clicked and its dialog closed, Space
    # pauses and plays (no second dialog).
    click(win.find(role="push button", name="バージョン情報"))
    about = app.window("バージョン情報")
    about.find(role="push button").press()
    ax.wait_for(lambda: not dialogs(app), what="the about box closed")
    ax.wait_for(lambda: play.checked, what="playing")
    key("space")
    ax.wait_for(lambda: not play.checked, what="Space paused")
    ax.check(not dialogs(app), "Space opened a dialog: %s" % dialogs(app))
    key("space")
    ax.wait_for(lambda: play.checked, what="Space played again")
    ax.check(not dialogs(app), "Space opened a dialog: %s" % dialogs(app))

    # --- ',' steps back one frame and the player stays paused: once steps
    # land on a frame's own time, each ',' is exactly one frame (33 ms) back.
    key("space")
    ax.wait_for(lambda: not play.checked, what="paused")
    time.sleep(0.6)
    key("comma")
    time.sleep(0.8)
    at = position.value
    key("comma")
    ax.wait_for(lambda: position.value < at, what="',' moved the position back")
    time.sleep(0.6)
    back = position.value
    ax.check(30 <= at - back <= 36, "',' moved %d ms back, not one frame" % (at - back))
    ax.check(not play.checked, "the player is not paused after the frame step")
    time.sleep(0.6)
    ax.check(position.value == back, "the picture ran on after the step (%d -> %d)"
             % (back, position.value))
    # While playing, ',' pauses and steps back.
    key("space")
    ax.wait_for(lambda: play.checked and position.value > back + 200, what="playing on")
    key("comma")
    ax.wait_for(lambda: not play.checked, what="',' paused the player")
    time.sleep(0.6)
    back = position.value
    time.sleep(0.6)
    ax.check(position.value == back, "the picture ran on after a step from playing")
    key("period")
    ax.wait_for(lambda: position.value > back, what="'.' moved the position on")
    ax.check(not play.checked, "the player is not paused after '.'")
    shot("03-frame-step-paused")

    # --- The rate beside its slider follows '[' and ']'; M mutes; the time
    # read-out's tooltip gives the picture's clock time (UTC+9, from the fixes).
    rate = win.find(role="label", name="再生速度 1.0×")
    key("bracketright")
    ax.wait_for(lambda: rate.name == "再生速度 1.25×", what="']' raised the rate to 1.25×")
    key("bracketleft", "bracketleft")
    ax.wait_for(lambda: rate.name == "再生速度 0.8×", what="'[' lowered the rate to 0.8×")
    key("bracketright")
    mute = win.find(name="消音")
    was = mute.checked
    key("m")
    ax.wait_for(lambda: mute.checked != was, what="M toggled mute")
    key("m")
    clock = win.find(where=lambda n: n.description.startswith("撮影時刻 2014/05/04 08:30:"))
    ax.check("(UTC+9)" in clock.description, "clock tooltip: %r" % clock.description)
    key("Home")
    ax.wait_for(lambda: position.value < 300, what="Home went to the start")

    # --- Tab shows the focus ring, on the controls in reading order.
    key("Tab", "Tab", "Tab")
    shot("04a-focus-ring")
    # (The map's document keeps a focused state of its own inside its page.)
    focused = win.find_all(where=lambda n: "focused" in n.states and n.role != "document web")
    ax.check(focused and all(f.role in ("push button", "check box", "slider", "list")
                             for f in focused), "focus after Tab: %s" % focused)

    # --- F1: the key table.
    key("F1")
    table = app.window("キー操作")
    table.find(role="table", name="キー一覧")
    shot("04-key-table")
    table.find(role="push button", name="閉じる").press()
    ax.wait_for(lambda: not dialogs(app), what="the key table closed")

    # --- A still goes to the Pictures folder, and a notice says so.
    click(win.find(role="push button", name="静止画保存"))
    save = app.window("静止画の保存")
    shot("05-still-dialog")
    ax.check(any(pictures in (n.name + n.text) for n in save.find_all(role="combo box")),
             "the still dialog does not open in %s:\n%s" % (pictures, ax.dump(save)))
    key("Return")
    notice = win.find(where=lambda n: n.role != "label" and n.name.startswith("静止画を保存しました"))
    ax.check(pictures in notice.name, "the notice does not name the folder: %r" % notice.name)
    written = sorted(os.listdir(pictures))
    ax.check(len(written) == 2 and all(n.endswith(".jpg") for n in written),
             "stills written: %s" % written)
    shot("06-still-notice")

    # --- A locked event recording: its rear place shows the lock; a click
    # there asks for the recording password; the right one shows the rear.
    win.find(name="イベント録画").press()
    ax.wait_for(lambda: any("EVNT140503_090000.mp4" in r for r in playlist.rows()),
                what="the event list")
    event = [i for i in playlist.children() if i.name.startswith("EVNT140503_090000.mp4")][0]
    ax.check("パスワード保護あり" in event.description, "event row: %r" % event.description)
    click(event, double=True)
    lock = win.find(role="push button", name="パスワードで保護されています — クリックして解除")
    ax.wait_for(lambda: lock.showing, what="the lock in the rear place")
    rear = win.find(name="映像表示画面 (小)")
    ax.check(not rear.showing, "the locked rear picture shows")
    shot("07-locked")
    click(lock)
    unlock = app.window("パスワード")
    unlock.find(role="password text", name="録画ファイルのパスワード").set_text("rec123")
    unlock.find(role="push button", name="OK").press()
    ax.wait_for(lambda: rear.showing and not lock.showing, what="the rear picture after unlock")
    time.sleep(1.0)
    shot("08-unlocked")


if __name__ == "__main__":
    ax.main(test)
