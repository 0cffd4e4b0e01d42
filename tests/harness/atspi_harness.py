"""The AT-SPI harness proves itself on a window of standard widgets: finds
them by role and name, presses a button and reads its effect, toggles a
check box, reads a slider's value, a list's and a table's rows, and sees the
program exit when its close button is pressed."""

import os
import sys

import vxatspi as ax

SAMPLE = sys.argv[1]


def test():
    app = ax.launch([SAMPLE])
    win = app.window("harness sample")
    # A label's text is its name.
    count = win.find(role="label", where=lambda n: n.name.startswith("presses:"))
    ax.check(count.text == "presses: 0", "label reads %r" % count.text)
    button = win.find(role="push button", name="押す")
    ax.check(button.enabled and button.showing, "button should be enabled and showing")
    x, y, w, h = button.extents
    ax.check(w > 0 and h > 0, "button has no extent: %s" % (button.extents,))
    # Qt's buttons animate their click: one press at a time.
    button.press()
    ax.wait_for(lambda: count.text == "presses: 1", what="a press counted")
    button.press()
    ax.wait_for(lambda: count.text == "presses: 2", what="two presses counted")

    check = win.find(role="check box", name="check me")
    ax.check(not check.checked, "check box starts clear")
    check.press()
    ax.wait_for(lambda: check.checked, what="check box checked")

    ax.check(win.find(role="slider", name="level").value == 30, "slider value")

    rows = win.find(role="list", name="recordings").rows()
    ax.check(rows == ["20140503_083000.mp4", "20140503_083100.mp4", "イベント.mp4"],
             "list rows: %s" % rows)
    table = win.find(role="table", name="report").rows()
    ax.check(table == [("05-01", "12.5"), ("05-02", "3.0")], "table rows: %s" % table)

    # A search that cannot succeed fails, quickly, with the tree it searched.
    try:
        win.find(role="push button", name="no such button", timeout=0.5)
    except ax.Failure as e:
        ax.check("押す" in str(e), "the failure should show the tree")
    else:
        raise ax.Failure("a missing button was found")

    win.find(role="push button", name="閉じる").press()
    code = app.wait_exit()
    ax.check(code == 0, "the sample exited with %s" % code)


ax.main(test)
