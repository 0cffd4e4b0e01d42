"""The export range and the seek bar's preview in the real player, read and
driven over AT-SPI under Xvfb with real key presses and pointer moves
(xdotool): I and O mark the range at the playback position (the time slider
tells a screen reader the range), the pointer over the slider shows the
preview of the nearest key frame with its time, Ctrl+E writes the evidence
pack of the range (its clip as long as the range, its sums checking out) and
Esc clears the range. Screenshots land in screenshots/torvane-range/."""

import os
import re
import subprocess
import tempfile
import time

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
SHOTS = os.path.join(os.path.dirname(BIN), "tests", "screenshots", "torvane-range")
sh = ax.run_quiet
key = ax.press_keys


def shot(name):
    ax.screenshot(SHOTS, name)


def hms(ms):
    s = ms // 1000
    return "%02d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60)


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    return float(out.strip())


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="torvane-range.", dir=TMP)
    card = os.path.join(work, "card")
    for d in ("NORMAL", "EVENT", "SETTING"):
        os.makedirs(os.path.join(card, d))
    sh(os.path.join(BIN, "make-recording"), "-o",
       os.path.join(card, "NORMAL", "NORM140503_083000.mp4"), "--pattern", "320x180",
       "--rear-pattern", "320x180", "--style", "road", "--duration", "20", "--audio", "tone")
    videos = os.path.join(work, "Videos")
    os.makedirs(videos)
    env = ax.player_home(work, card, {"XDG_VIDEOS_DIR": videos,
                                      "XDG_PICTURES_DIR": os.path.join(work, "Pictures")})
    app, win = ax.start_player(BIN, card, env)
    playlist = win.find(role="list", name="プレイリスト")
    ax.wait_for(lambda: len(playlist.rows()) == 1, what="the recording listed")
    play = win.find(name="再生")
    position = win.find(role="slider", name="再生位置")
    row = [i for i in playlist.children() if i.role == "list item"][0]
    x, y, w, h = row.extents
    sh("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    sh("xdotool", "click", "--repeat", "2", "--delay", "60", "1")
    ax.wait_for(lambda: play.checked, what="playing")
    key("space")
    ax.wait_for(lambda: not play.checked, what="paused")

    # --- I at about 3 s, O at about 7 s (Home, then a second a Right).
    key("Home")
    key("Right", "Right", "Right")
    time.sleep(0.6)
    start = position.value
    key("i")
    key("Right", "Right", "Right", "Right")
    time.sleep(0.6)
    end = position.value
    key("o")
    ax.check(2500 <= start <= 3500 and 6500 <= end <= 7500, "range %d to %d ms" % (start, end))
    said = "書き出す範囲 %s〜%s" % (hms(start), hms(end))
    ax.wait_for(lambda: said in position.description,
                what="the slider's description %r (it is %r)" % (said, position.description))
    shot("01-range-marked")

    # --- The pointer over the slider's middle: the preview of the key frame
    # nearest to that time (one every second), with its time.
    sx, sy, sw, sh_ = position.extents
    sh("xdotool", "mousemove", str(sx + sw // 2), str(sy + sh_ // 2))
    time.sleep(0.1)
    sh("xdotool", "mousemove", str(sx + sw // 2 + 1), str(sy + sh_ // 2))
    times = re.compile(r"^\d\d:\d\d:\d\d$")
    pane = win.find(where=lambda n: n.showing and times.match(n.name) and n.role != "label"
                    and n.name != hms(position.value))
    at = int(pane.name[-2:]) + 60 * int(pane.name[3:5])
    ax.check(8 <= at <= 12, "the preview of the slider's middle shows %s" % pane.name)
    px, py, pw, ph = pane.extents
    ax.check(py + ph <= sy + 1, "the preview is not above the slider")
    shot("02-preview")
    sh("xdotool", "mousemove", str(sx + sw // 2), str(sy - 150))
    ax.wait_for(lambda: not pane.showing, what="the preview hidden off the slider")

    # --- Ctrl+E: the pack of the range, in the Videos folder it proposes.
    key("ctrl+e")
    save = app.window("証拠パックの保存")
    shot("03-pack-dialog")
    key("Return")
    notice = win.find(where=lambda n: n.role != "label" and n.name.startswith("証拠パックを保存しました"),
                      timeout=120)
    pack = os.path.join(videos, "NORM140503_083000-pack")
    ax.check(os.path.isdir(pack), "no pack in %s: %s" % (videos, os.listdir(videos)))
    clip = duration(os.path.join(pack, "clip-NORM140503_083000.mp4"))
    ax.check(abs(clip - (end - start) / 1000.0) < 0.1,
             "the clip runs %.3f s, the range %.3f s" % (clip, (end - start) / 1000.0))
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=pack, capture_output=True)
    ax.check(sums.returncode == 0, "SHA256SUMS: %s" % sums.stdout)
    shot("04-pack-written")
    del save, notice

    # --- Esc clears the range.
    key("Escape")
    ax.wait_for(lambda: "書き出す範囲" not in position.description, what="the range cleared")


if __name__ == "__main__":
    ax.main(test)
