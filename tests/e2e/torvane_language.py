"""The player and the analyser in each language, read over AT-SPI as a screen reader user
meets it: with Language=en (or auto on an English desktop) the login, the
main window's controls and the folder dialog speak English and no control
is named in Japanese; with Language=ja the same controls and Qt's own file
dialog speak Japanese. A screenshot of each main window and folder dialog
is saved in screenshots/. The analyser, whose own texts are English, shows
its window, tabs and folder dialog in Japanese with Language=ja and stays
English otherwise. The settings tool, whose own texts are Japanese, shows
its pictures, names and title in English with Language=en."""

import os
import re
import subprocess
import tempfile

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]
SHOTS = os.path.join(os.getcwd(), "screenshots")
JAPANESE = re.compile("[\u3040-\u30ff\u4e00-\u9fff]")

TEXTS = {
    "en": {"login": "Password", "open": "Open", "stop": "Stop", "volume": "Volume",
           "map": "Map", "folder": "Choose a folder", "look_in": "Look in:", "cancel": "Cancel"},
    "ja": {"login": "パスワード", "open": "ファイルオープン", "stop": "停止", "volume": "音量",
           "map": "地図", "folder": "フォルダを選択してください", "look_in": "アドレス:", "cancel": "キャンセル"},
}


def screenshot(window, name):
    os.makedirs(SHOTS, exist_ok=True)
    x, y, w, h = window.extents
    out = os.path.join(SHOTS, name)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), out],
                   check=True, timeout=30)
    return out


def click(node):
    """Clicks the node's middle with the pointer: a button whose handler runs
    a modal dialog would hold an accessibility action's reply until the
    dialog closes."""
    x, y, w, h = node.extents
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                   check=True, timeout=30)


def run(language, setting, lang_env):
    t = TEXTS[language]
    work = tempfile.mkdtemp(prefix="torvane-lang.", dir=TMP)
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "VOZeriv Viewer"))
    if setting is not None:
        with open(os.path.join(config, "VOZeriv Viewer", "Torvane.ini"), "w") as f:
            f.write("[Settings]\nLanguage=%s\n" % setting)
    run_dir = os.path.join(work, "run")
    os.mkdir(run_dir, 0o700)
    empty = os.path.join(work, "volumes.txt")
    open(empty, "w").close()
    env = {"XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": run_dir, "HOME": work,
           "XDG_STATE_HOME": os.path.join(work, "state"), "VX_INTERNET": "off",
           "VX_SIMULATED_VOLUMES": empty, "LANG": lang_env, "LANGUAGE": None, "LC_ALL": None,
           "LC_MESSAGES": None}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    app = ax.launch([os.path.join(BIN, "Torvane")], env=env)
    login = app.window(t["login"])
    login.find(where=lambda n: n.role == "password text" and n.showing).set_text("000000")
    login.find(role="push button", name="OK").press()
    win = app.window("Torvane")

    opener = win.find(role="push button", name=t["open"])
    win.find(role="push button", name=t["stop"])
    win.find(name=t["volume"])
    win.find(name=t["map"])
    if language == "en":
        named = win.find_all(where=lambda n: JAPANESE.search(n.name or "")
                             or JAPANESE.search(n.description or ""))
        ax.check(not named, "controls named in Japanese in the English window: %s" % named)
    shot = screenshot(win, "torvane-%s-%s.png" % (language, setting or "auto"))

    # Open: with no card present, Qt's own folder dialog at once.
    click(opener)
    dialog = app.window(t["folder"])
    dialog.find(name=t["look_in"])
    if language == "en":
        named = dialog.find_all(where=lambda n: JAPANESE.search(n.name or ""))
        ax.check(not named, "the English folder dialog has Japanese names: %s" % named)
    else:
        ax.check(dialog.find_all(role="push button", name=t["cancel"]),
                 "the folder dialog has no button %r" % t["cancel"])
    screenshot(dialog, "folder-dialog-%s-%s.png" % (language, setting or "auto"))
    dialog.find(role="push button", name=t["cancel"]).press()
    ax.wait_for(lambda: not [w for w in app.windows() if w.name == t["folder"]],
                what="the folder dialog closed")
    app.stop()
    print("ok: %s (Language=%s, LANG=%s), %s" % (language, setting, lang_env, shot))


ANALYSER = {
    "en": {"title": "Verdo Driving Analysis", "tab": "Travel Log", "browse": "Browse",
           "folder": "Please select a folder:", "look_in": "Look in:", "cancel": "Cancel"},
    "ja": {"title": "Verdo 運転分析", "tab": "走行記録", "browse": "参照",
           "folder": "フォルダーを選択してください:", "look_in": "アドレス:", "cancel": "キャンセル"},
}


def run_analyser(language, setting, lang_env):
    t = ANALYSER[language]
    work = tempfile.mkdtemp(prefix="verdo-lang.", dir=TMP)
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "VOZeriv Viewer"))
    if setting is not None:
        with open(os.path.join(config, "VOZeriv Viewer", "Torvane.ini"), "w") as f:
            f.write("[Settings]\nLanguage=%s\n" % setting)
    env = {"XDG_CONFIG_HOME": config, "HOME": work, "XDG_DATA_HOME": os.path.join(work, "data"),
           "XDG_STATE_HOME": os.path.join(work, "state"), "VX_INTERNET": "off",
           "LANG": lang_env, "LANGUAGE": None, "LC_ALL": None, "LC_MESSAGES": None}
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    app = ax.launch([os.path.join(BIN, "Verdo_Vavud")], env=env)
    win = app.window(t["title"])
    win.find(role="page tab", name=t["tab"])
    browse = win.find(role="push button", name=t["browse"])
    shot = screenshot(win, "analyser-%s-%s.png" % (language, setting or "auto"))
    click(browse)
    dialog = app.window(t["folder"])
    dialog.find(name=t["look_in"])
    dialog.find(role="push button", name=t["cancel"]).press()
    ax.wait_for(lambda: not [w for w in app.windows() if w.name == t["folder"]],
                what="the folder dialog closed")
    app.stop()
    print("ok: analyser %s (Language=%s, LANG=%s), %s" % (language, setting, lang_env, shot))


QUILLON = {
    "en": {"title": "Settings", "front": "Front camera", "row": "Video output", "save": "Save settings",
           "check": "Ignore Z (vertical shake)"},
    "ja": {"title": "設定", "front": "フロントカメラ", "row": "映像出力選択", "save": "設定を保存",
           "check": "Z軸（上下振動）を無視"},
}


def run_settings_tool(language, setting, lang_env):
    t = QUILLON[language]
    work = tempfile.mkdtemp(prefix="quillon-lang.", dir=TMP)
    card = os.path.join(work, "card")
    os.makedirs(os.path.join(card, "SETTING"))
    with open(os.path.join(card, "SETTING", "HX_Setting.cfg"), "wb") as f:
        f.write(b"022330160AB-123 ")
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "VOZeriv Viewer"))
    if setting is not None:
        with open(os.path.join(config, "VOZeriv Viewer", "Torvane.ini"), "w") as f:
            f.write("[Settings]\nLanguage=%s\n" % setting)
    env = {"XDG_CONFIG_HOME": config, "HOME": work, "XDG_STATE_HOME": os.path.join(work, "state"),
           "VX_SIMULATED_VOLUMES": volumes, "LANG": lang_env, "LANGUAGE": None, "LC_ALL": None,
           "LC_MESSAGES": None}
    app = ax.launch([os.path.join(BIN, "Setting_2CH_k7qx")], env=env)
    win = app.window(t["title"])
    win.find(role="radio button", name=t["front"], description=t["row"])
    win.find(role="push button", name=t["save"])
    win.find(name=t["check"])
    if language == "en":
        named = win.find_all(where=lambda n: JAPANESE.search(n.name or "")
                             or JAPANESE.search(n.description or ""))
        ax.check(not named, "the English settings tool has Japanese names: %s" % named)
    shot = screenshot(win, "settings-tool-%s-%s.png" % (language, setting or "auto"))
    app.stop()
    print("ok: settings tool %s (Language=%s, LANG=%s), %s" % (language, setting, lang_env, shot))


def test():
    os.makedirs(TMP, exist_ok=True)
    run_settings_tool("en", "en", "ja_JP.UTF-8")
    run_settings_tool("ja", None, "C.UTF-8")
    run_settings_tool("en", "auto", "en_US.UTF-8")
    run_analyser("ja", "ja", "C.UTF-8")
    run_analyser("en", None, "C.UTF-8")   # the C locale keeps the analyser's own English
    run_analyser("ja", "auto", "ja_JP.UTF-8")
    run("en", "en", "ja_JP.UTF-8")      # the setting wins over a Japanese desktop
    run("ja", "ja", "en_US.UTF-8")      # and over an English one
    run("en", "auto", "en_US.UTF-8")    # auto follows the desktop
    run("ja", None, "ja_JP.UTF-8")      # no setting is auto


if __name__ == "__main__":
    ax.main(test)
