#!/usr/bin/env python3
"""Reads the notice dialog over AT-SPI and presses its OK button by name.

Starts notify-probe (the notice form of "error-invalid-stream"), finds its
window on the accessibility bus, checks the roles and names of the dialog's
controls (title text, comment text, OK button) and that the controls of the
other forms are absent, presses "OK" through its action and checks that the
dialog ended with OK (1)."""
import os
import subprocess
import sys
import time

import pyatspi

bindir = os.environ["VX_BIN_DIR"]
probe = os.path.join(os.environ.get("VX_TEST_DIR", "."), "notify-probe")
env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
proc = subprocess.Popen([probe, os.path.join(bindir, "VXUDE.PACK"), "error-invalid-stream", "0"],
                        env=env, stdout=subprocess.PIPE, text=True)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "notify-probe":
            return app
    return None


def walk(node, out):
    for child in node:
        if child is None:
            continue
        out.append(child)
        walk(child, out)
    return out


deadline = time.time() + 20
app = None
nodes = []
while time.time() < deadline:
    app = find_app()
    if app is not None:
        nodes = walk(app, [])
        if any(n.getRoleName() == "push button" for n in nodes):
            break
    time.sleep(0.2)
if app is None:
    proc.kill()
    sys.exit("FAIL: notify-probe never appeared on the accessibility bus")

# What a screen reader reads: the controls on screen.
nodes = [n for n in nodes if n.getState().contains(pyatspi.STATE_SHOWING)]
shown = [(n.getRoleName(), n.name) for n in nodes
         if n.getRoleName() in ("push button", "label", "static", "check box")]
print("controls:", shown)
buttons = [n for n in nodes if n.getRoleName() == "push button"]
texts = [n.name for n in nodes if n.getRoleName() in ("label", "static")]
ok = [b for b in buttons if b.name == "OK"]
failures = []
if len(ok) != 1:
    failures.append("expected one button named OK, got %r" % [b.name for b in buttons])
if "ファイルを開けません" not in texts:
    failures.append("the title text is not readable: %r" % texts)
if "この録画ファイルは再生できません。\nファイルが壊れていないかご確認ください。" not in texts:
    failures.append("the comment text is not readable: %r" % texts)
for absent in ("はい", "いいえ", "キャンセル"):
    if any(b.name == absent for b in buttons):
        failures.append("the button %s of another form is exposed" % absent)
if failures:
    proc.kill()
    sys.exit("FAIL: " + "; ".join(failures))

action = ok[0].queryAction()
names = [action.getName(i) for i in range(action.nActions)]
if "Press" not in names and "press" not in names:
    proc.kill()
    sys.exit("FAIL: OK offers no press action: %r" % names)
action.doAction(names.index("Press") if "Press" in names else names.index("press"))
try:
    out, _ = proc.communicate(timeout=10)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("FAIL: pressing OK did not end the dialog")
if proc.returncode != 1 or "result 1" not in out:
    sys.exit("FAIL: the dialog ended with %r (%s), expected OK (1)" % (proc.returncode, out.strip()))
print("notify over AT-SPI: controls read, OK pressed by name, result 1")
