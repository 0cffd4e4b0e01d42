"""Nothing before the login: a recording named on the player's command line
is opened only once the login has succeeded. The audio output is a sink that
writes down every buffer it is handed (tests/e2e/recordsink), so "nothing was
heard" is checked, not assumed: with the login left waiting for 10 s no buffer
reaches it, and after the login the recording starts from its beginning. A
cancelled login opens nothing at all."""

import os
import subprocess
import tempfile
import time

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
PLUGINS = os.path.join(os.path.dirname(BIN), "tests", "gst-plugins")


def start(work, recording, tag):
    sink = os.path.join(work, "sink-%s.txt" % tag)
    run = os.path.join(work, "run-" + tag)
    os.mkdir(run, 0o700)
    env = {"XDG_CONFIG_HOME": os.path.join(work, "config-" + tag), "XDG_RUNTIME_DIR": run,
           "HOME": work, "VX_INTERNET": "off", "VX_AUDIO_OUTPUT": "vxrecordsink",
           "GST_PLUGIN_PATH": PLUGINS, "VX_RECORD_SINK_FILE": sink,
           # The recording sink is scanned in the player's own process: in a
           # sanitizer build the separate scanner program, which has no
           # sanitizer runtime, cannot load the instrumented plugin.
           "GST_REGISTRY_FORK": "no"}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    app = ax.launch([os.path.join(BIN, "Torvane"), recording], env=env)
    return app, sink


def buffers(sink):
    if not os.path.exists(sink):
        return []
    with open(sink) as f:
        return [tuple(int(v) for v in line.split()) for line in f if line.strip()]


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="torvane-login.", dir=TMP)
    recording = os.path.join(work, "NORM140503_083000.mp4")
    subprocess.run([os.path.join(BIN, "make-recording"), "-o", recording, "--pattern", "160x90",
                    "--rear-pattern", "160x90", "--duration", "30", "--audio", "tone"],
                   check=True, stdout=subprocess.DEVNULL)

    app, sink = start(work, recording, "wait")
    login = app.window("パスワード")
    field = login.find(where=lambda n: n.role == "password text" and n.showing)
    time.sleep(10)
    ax.check(buffers(sink) == [], "sound reached the output before the login: %d buffers"
             % len(buffers(sink)))
    field.set_text("000000")
    pressed_ms = int(time.time() * 1000)
    login.find(role="push button", name="OK").press()
    win = app.window("Torvane")
    position = win.find(role="slider", name="再生位置")
    ax.wait_for(lambda: position.acc.queryValue().maximumValue > 0, timeout=20,
                what="the recording opened after the login")
    at = position.value
    ax.check(at <= 1000, "the recording was at %d ms just after the login" % at)
    # The recording does play (and sound) once the user is logged in, and
    # nothing was handed to the output before the login was answered.
    ax.wait_for(lambda: len(buffers(sink)) > 5, timeout=20, what="sound after the login")
    first_ms, first_pts = buffers(sink)[0]
    ax.check(first_ms >= pressed_ms - 50, "a buffer reached the output %d ms before the login"
             % (pressed_ms - first_ms))
    ax.check(first_pts < 1000000000, "the first sound was from %d ns in" % first_pts)
    app.stop()

    # A cancelled login ends the player with its code and opens nothing.
    app, sink = start(work, recording, "cancel")
    login = app.window("パスワード")
    login.find(role="push button", name="キャンセル").press()
    code = app.wait_exit(15)
    ax.check(code == 18, "a cancelled login ended with %s, not 18" % code)
    ax.check(buffers(sink) == [], "a cancelled login still sounded")


if __name__ == "__main__":
    ax.main(test)
