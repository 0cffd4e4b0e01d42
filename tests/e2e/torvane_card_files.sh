#!/usr/bin/env bash
# The real player under Xvfb on a card whose recording is named with bytes
# that are not UTF-8 (as another computer may leave them): it is listed (the
# odd bytes shown as replacement characters), a double-click plays it with
# moving pictures, and the user's settings file is the user's alone (0600),
# also when an older version left it readable by everyone.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots/torvane-card-files"
mkdir -p "$shots"
work=$(mktemp -d "$PWD/torvane-card-files.XXXXXX")
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VX_INTERNET=off
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
fail() { echo "FAIL: $*"; exit 1; }

# An older version's settings file, readable by everyone.
ini="$XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini"
mkdir -p "$(dirname "$ini")"
printf '[K7_QX_DATA]\nVolume=5\n' > "$ini"
chmod 0644 "$ini"

card="$work/card"
mkdir -p "$card/NORMAL" "$card/EVENT" "$card/SETTING"
name=$(printf 'NORM140503_083000\xff\xfe.mp4')
"$VX_BIN_DIR/make-recording" -o "$card/NORMAL/$name" --pattern 320x180 --rear-pattern 320x180 \
  --duration 8 --style road >/dev/null
volumes="$work/volumes.txt"
printf '%s\tremovable\tQRV-SD\n' "$card" > "$volumes"
export VX_SIMULATED_VOLUMES="$volumes"

shot() { vx_screenshot "$id" "$shots/$1.png"; }
differ() { # A B GEOMETRY: pixels of that rectangle that differ between two shots
  convert "$shots/$1.png" -crop "$3" +repage "$work/a.png"
  convert "$shots/$2.png" -crop "$3" +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1 || true
}
front_area="640x360+14+91"
list_area="319x132+668+109"
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.3; }

"$VX_BIN_DIR/Torvane" >"$work/torvane.log" 2>&1 &
pid=$!
vx_login || { cat "$work/torvane.log"; fail "no login dialog"; }
id=$(vx_wait_window Torvane 30) || { cat "$work/torvane.log"; fail "no player window"; }
sleep 1
mode=$(stat -c %a "$ini")
[ "$mode" = 600 ] || fail "Torvane.ini is $mode after the start"
echo "ok: Torvane.ini is 0600 after the start"
shot 00-no-source
click 31 71
choose=$(vx_wait_window "再生元の選択" 10) || fail "no drive selection after Open"
sleep 0.5
xdotool mousemove --window "$choose" 76 135 click 1
sleep 1.5
shot 01-listed
[ "$(differ 00-no-source 01-listed "$list_area")" -gt 200 ] || fail "the recording was not listed"
xdotool mousemove --window "$id" 720 118 click --repeat 2 --delay 60 1
sleep 2.5
shot 02-playing
sleep 2
shot 03-playing-later
[ "$(differ 01-listed 02-playing "$front_area")" -gt 5000 ] || { cat "$work/torvane.log"; fail "no front picture"; }
[ "$(differ 02-playing 03-playing-later "$front_area")" -gt 200 ] || fail "the picture did not move"
echo "ok: the recording named with bytes that are not UTF-8 plays ($shots/03-playing-later.png)"
mode=$(stat -c %a "$ini")
[ "$mode" = 600 ] || fail "Torvane.ini is $mode after playing"

vx_close_window "$id"
code=0
vx_wait_exit "$pid" 15 || code=$?
pid=""
[ "$code" = 0 ] || fail "the player exited with $code"
echo "ok: closed"
