#!/usr/bin/env bash
# The player and the analyser together under Xvfb, as a user meets them: the
# demo card mounted (a simulated removable volume labelled QRV-SD) and
# opened in the player, whose Verdo button starts the analyser with the
# card's log folder; the analyser opens on it and its latest month, and one
# press of "Verdo" shows that month's travel log, read over AT-SPI and
# compared with the command line's export.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
bin="$VX_BIN_DIR"
shots="$PWD/screenshots"
mkdir -p "$shots" "${VX_TEST_TMP:-/tmp}"
work="$(mktemp -d "${VX_TEST_TMP:-/tmp}/from-player.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  [ -n "${atspi_pid:-}" ] && kill "$atspi_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin/make-demo-card" "$work/card" --jobs 2 >/dev/null
printf '%s\tremovable\tQRV-SD\n' "$work/card" >"$work/volumes.txt"
export VX_SIMULATED_VOLUMES="$work/volumes.txt"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# The month the analyser should show, from the command line's own export.
"$bin/Verdo_Vavud" --analyse --data "$work/card/logs" --kind csv --from 2014-05-01 \
  --to 2014-05-31 --workdir "$work/cli" --export "$work/export" >/dev/null

eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
atspi_pid=$!
sleep 0.5
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

"$bin/Torvane" >"$work/player.log" 2>&1 &
pid=$!
vx_login || { cat "$work/player.log"; fail "no login dialog"; }
id=$(vx_wait_window Torvane 30) || fail "no player"
sleep 1
# Open the card first (the Verdo button is enabled once a source is listed).
xdotool mousemove --window "$id" 31 71 click 1
choose=$(vx_wait_window "再生元の選択" 10) || fail "no drive selection after Open"
sleep 0.5
xdotool mousemove --window "$choose" 76 135 click 1
sleep 1.5
/usr/bin/python3 - "$work/export/TravelLog_2014-05-01~2014-05-31.csv" "$shots" <<'PY' ||
import os, subprocess, sys, time
import pyatspi

export, shots = sys.argv[1:3]

def wait(pred, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        try:
            v = pred()
            if v:
                return v
        except Exception:
            pass
        time.sleep(0.2)
    print("FAIL: timed out waiting for " + what)
    sys.exit(1)

def app():
    d = pyatspi.Registry.getDesktop(0)
    for i in range(d.childCount):
        a = d.getChildAtIndex(i)
        if a is not None and a.name == "Verdo_Vavud":
            return a

def find(root, pred):
    queue = [root]
    while queue:
        node = queue.pop(0)
        try:
            n = node.childCount
        except Exception:
            continue
        for i in range(n):
            try:
                c = node.getChildAtIndex(i)
                if c is None:
                    continue
                if pred(c):
                    return c
            except Exception:
                continue
            queue.append(c)

def player():
    d = pyatspi.Registry.getDesktop(0)
    for i in range(d.childCount):
        x = d.getChildAtIndex(i)
        if x is not None and x.name == "Torvane":
            return x
# The player's toolbar button "運転分析 (Verdo_Vavud)", clicked with the mouse.
p = wait(player, 30, "the player on the accessibility bus")
button = wait(lambda: find(p, lambda x: x.getRoleName() == "push button"
                           and "Verdo_Vavud" in x.name), 30, "the player's Verdo button")
ext = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", str(ext.x + ext.width // 2),
                str(ext.y + ext.height // 2), "click", "1"], check=True)
a = wait(app, 40, "the analyser started by the player")
# The player starts it detached: this test ends it, by its own process id.
analyser_pid = a.get_process_id()
try:
    window = wait(lambda: find(a, lambda x: x.getRoleName() == "dialog"
                               and x.name == "Verdo Driving Analysis"), 30, "the analyser's window")
    time.sleep(2)  # the map pages load
    folder = find(window, lambda x: x.name == "Log folder").queryText().getText(0, -1)
    dates = [find(window, lambda x, n=n: x.name == n).queryText().getText(0, -1)
             for n in ("From", "To")]
    print("opened on", folder, dates)
    if not folder.endswith("/card/logs"):
        print("FAIL: the log folder is %r" % folder); sys.exit(1)
    if dates != ["2014-05-01", "2014-05-31"]:
        print("FAIL: the period is %r" % dates); sys.exit(1)
    verdo = find(window, lambda x: x.getRoleName() == "push button" and x.name == "Verdo")
    ext = verdo.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(ext.x + ext.width // 2),
                    str(ext.y + ext.height // 2), "click", "1"], check=True)

    def rows():
        t = find(window, lambda x: x.getRoleName() == "table" and x.name.startswith("Date, Time"))
        q = t.queryTable()
        got = [[q.getAccessibleAt(r, c).name for c in range(q.nColumns)] for r in range(q.nRows)]
        return got if len(got) > 2 else None
    got = wait(rows, 60, "the travel log")
    want = [l.split(",") for l in open(export, "rb").read().decode("cp1252").split("\r\n")
            if l.startswith("+")]
    if len(got) != len(want) + 2:
        print("FAIL: %d rows, the export has %d" % (len(got), len(want))); sys.exit(1)
    for g, w in zip(got, want):
        if g[0][1:] != w[0][1:] or g[1] != w[2] or g[2] != w[-1]:
            print("FAIL: row %r, export %r" % (g, w)); sys.exit(1)
    print("travel log of the demo month:", len(want) // 2, "trips; first", got[0], got[1])
    subprocess.run(["import", "-window", "root", os.path.join(shots, "analyser-from-player.png")])
finally:
    os.kill(analyser_pid, 15)
PY
  { tail -20 "$work/player.log"; fail "the analyser did not show the card's month"; }
echo "analyser from the player: ok"
