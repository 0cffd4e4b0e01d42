"""Every control a keyboard or screen reader user meets in the password
dialogs (login, password change) and in the analyser's settings dialog has a
name, read over AT-SPI from the real programs."""

import os
import subprocess
import tempfile

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]

# What a user operates: the roles AT-SPI gives fields, buttons and lists.
CONTROLS = {"push button", "toggle button", "check box", "radio button", "text", "password text",
            "combo box", "spin button", "slider", "list", "table", "entry"}


def unnamed(window):
    return [n for n in window.find_all(where=lambda n: n.role in CONTROLS and n.showing)
            if not (n.name or "").strip()]


def check_named(window, what):
    missing = unnamed(window)
    ax.check(not missing, "%s: %d unnamed controls: %s\n%s"
             % (what, len(missing), missing, ax.dump(window)))


def click(node):
    """A mouse click in the middle of the node, for buttons that open a modal
    dialog (their press action would wait for the dialog to end)."""
    x, y, w, h = node.extents
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True)


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="dialog-names.", dir=TMP)
    card = os.path.join(work, "card")
    os.makedirs(os.path.join(card, "NORMAL"))
    subprocess.run([os.path.join(BIN, "make-recording"), "-o",
                    os.path.join(card, "NORMAL", "NORM140503_083000.mp4"), "--pattern", "160x90",
                    "--rear-pattern", "160x90", "--duration", "20"],
                   check=True, stdout=subprocess.DEVNULL)
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)
    run = os.path.join(work, "run")
    os.mkdir(run, 0o700)
    env = {"VX_SIMULATED_VOLUMES": volumes, "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "XDG_RUNTIME_DIR": run, "HOME": work, "VX_INTERNET": "off"}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

    player = ax.launch([os.path.join(BIN, "Torvane"), card], env=env)
    login = player.window("パスワード")
    field = login.find(role="password text", name="ログインパスワード")
    check_named(login, "the login dialog")
    field.set_text("000000")
    login.find(role="push button", name="OK").press()
    win = player.window("Torvane")
    win.find(name="再生").press()
    stop = win.find(role="push button", name="停止")
    ax.wait_for(lambda: stop.enabled, what="playback started")
    click(win.find(role="push button", name="パスワード変更"))
    change = player.window("パスワードの変更")
    change.find(role="password text", name="新しいログインパスワード")
    check_named(change, "the password-change dialog")
    change.find(role="push button", name="キャンセル").press()
    player.stop()

    analyser = ax.launch([os.path.join(BIN, "Verdo_Vavud")], env=env)
    main = analyser.window("Verdo Driving Analysis", timeout=30)
    click(main.find(role="push button", name="Analysis setting"))
    settings = analyser.window("Analysis setting")
    settings.find(role="text", name="Stay for (minutes)")
    check_named(settings, "the analyser's settings dialog")
    settings.find(role="push button", name="Cancel").press()


if __name__ == "__main__":
    ax.main(test)
