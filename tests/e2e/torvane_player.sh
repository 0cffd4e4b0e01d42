#!/usr/bin/env bash
# The real player on a generated card, driven as a user would under Xvfb:
# the card (a simulated removable volume labelled QRV-SD) is listed, a
# double-click plays a recording whose front and rear pictures and speed
# read-out change over time, next and previous move through the list,
# maximise and restore resize the window, stop closes the recording, and
# pulling the card resets the window. Screenshots land in screenshots/.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots/torvane"
mkdir -p "$shots"
work=$(mktemp -d "$PWD/torvane-e2e.XXXXXX")
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Its own settings and its own single-instance socket: other tests (and other
# players) running at the same time are other users as far as it can tell.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The map page loads from the program folder; its tiles stay blank here, but
# the map counts as online so the page is used. The browser engine's sandbox
# cannot run as root (tests only).
export VX_INTERNET=on
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

fail() { echo "FAIL: $*"; exit 1; }

# --- The card: three normal recordings (the last with one camera) and an event.
card="$work/card"
mkdir -p "$card/NORMAL" "$card/EVENT" "$card/SETTING"
nmea() { # start-second speed...: one fix a second, speeds in knots, on a
  # curving road (the map's trail changes direction every second)
  local s=$1; shift
  for v in "$@"; do
    printf '$GPRMC,0830%02d.000,A,3539.%04d,N,13945.%04d,E,%s,45.0,030514,,,A*00\r\n' \
      "$s" "$((s * 500))" "$((s * s * 40))" "$v"
    s=$((s + 1))
  done
}
nmea 0 5 10 20 30 40 50 60 70 > "$work/drive.nmea"
make() { "$VX_BIN_DIR/make-recording" -o "$1" --pattern 320x180 "${@:2}" --duration 8 \
  --nmea "$work/drive.nmea" --style road >/dev/null; }
make "$card/NORMAL/NORM140503_083000.mp4" --rear-pattern 320x180
make "$card/NORMAL/NORM140503_083100.mp4" --rear-pattern 320x180
make "$card/NORMAL/NORM140503_083200.mp4"
make "$card/EVENT/EVNT140503_090000.mp4" --rear-pattern 320x180
volumes="$work/volumes.txt"
printf '%s\tremovable\tQRV-SD\n' "$card" > "$volumes"
export VX_SIMULATED_VOLUMES="$volumes"

# --- Pixel helpers (window coordinates of the 1024 x 640 layout).
shot() { vx_screenshot "$id" "$shots/$1.png"; }
crop() { convert "$shots/$1.png" -crop "$2" +repage "$work/$1-$3.png"; }
# differ A B GEOMETRY: how many pixels of that rectangle differ between shots.
differ() {
  crop "$1" "$3" c; crop "$2" "$3" c
  compare -metric AE "$work/$1-c.png" "$work/$2-c.png" null: 2>&1 | cut -d' ' -f1 || true
}
front_area="640x360+14+91"
rear_area="320x240+667+258"
speed_readout="125x28+717+544"
time_readout="55x11+526+479"
file_text="296x17+690+241"
list_area="319x132+668+109"
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.3; }
double_click() { xdotool mousemove --window "$id" "$1" "$2" click --repeat 2 --delay 60 1; }

# --- Start, log in, and open the card with the Open button: the drive
# selection offers the card, and its normal recordings are listed.
"$VX_BIN_DIR/Torvane" >"$work/torvane.log" 2>&1 &
pid=$!
vx_login || { cat "$work/torvane.log"; fail "no login dialog"; }
id=$(vx_wait_window Torvane 30) || { cat "$work/torvane.log"; fail "no player window"; }
sleep 1
shot 00-no-source
click 31 71
choose=$(vx_wait_window "再生元の選択" 10) || fail "no drive selection after Open"
sleep 0.5
vx_screenshot "$choose" "$shots/00b-drive-selection.png"
xdotool mousemove --window "$choose" 76 135 click 1
sleep 1.5
shot 01-card-listed
[ "$(differ 00-no-source 01-card-listed "$list_area")" -gt 500 ] || fail "the card's list did not appear"
echo "ok: Open → SDカード lists the card ($shots/01-card-listed.png)"
# Nothing needs a map yet: the player has loaded neither the map's browser
# engine nor an OpenGL driver (the window draws without it; a software
# driver brings its own compiler, tens of MB).
mapped() { grep -c "$1" "/proc/$pid/maps" || true; }
[ "$(mapped libQt6WebEngineCore)" = 0 ] || fail "the browser engine was loaded before a map was needed"
[ "$(mapped _dri.so)" = 0 ] || fail "an OpenGL driver was loaded at start"
echo "ok: no browser engine and no OpenGL before a map is needed"

# --- Double-click the first recording: both pictures and the speed move on.
double_click 720 118
sleep 2.5
shot 02-playing
sleep 2
shot 03-playing-later
[ "$(differ 01-card-listed 02-playing "$front_area")" -gt 5000 ] || fail "no front picture"
[ "$(differ 02-playing 03-playing-later "$front_area")" -gt 200 ] || fail "front picture did not change"
[ "$(differ 02-playing 03-playing-later "$rear_area")" -gt 100 ] || fail "rear picture did not change"
[ "$(differ 02-playing 03-playing-later "$speed_readout")" -gt 20 ] || fail "speed read-out did not change"
[ "$(differ 02-playing 03-playing-later "$time_readout")" -gt 5 ] || fail "time read-out did not change"
echo "ok: front, rear, time and speed change while playing"
# A recording with positions plays online, its map not shown: the engine's
# library is readied for a map that may come, but no map is made (no page,
# no browser processes).
[ "$(mapped Torvane_map.so)" -gt 0 ] || fail "the map's engine was not readied for a recording with positions"
browsers() { ps --ppid "$pid" -o comm= | grep -c QtWebEngine || true; }
[ "$(browsers)" = 0 ] || fail "the map's browser was made though no map is shown"
echo "ok: the map's engine readied, no browser made while the map is not shown"

# --- Next, then previous: the file name shown follows the row.
click 249 491
sleep 1.5
shot 04-next
[ "$(differ 03-playing-later 04-next "$file_text")" -gt 20 ] || fail "next did not open another recording"
click 33 491
sleep 1.5
shot 05-previous
[ "$(differ 04-next 05-previous "$file_text")" -gt 20 ] || fail "previous did not go back"
echo "ok: next and previous"

# --- The one-camera recording: the small area shows the map page, whose
# marker moves as the recording plays.
double_click 720 160
sleep 3
shot 06-one-camera
sleep 2
shot 06b-one-camera-later
[ "$(differ 05-previous 06-one-camera "$rear_area")" -gt 5000 ] || fail "rear area still shows a camera"
[ "$(differ 06-one-camera 06b-one-camera-later "$rear_area")" -gt 50 ] || fail "the map did not follow the recording"
[ "$(browsers)" -gt 0 ] || fail "the map shows without its browser processes"
# The map draws in software: no OpenGL driver even now.
[ "$(mapped _dri.so)" = 0 ] || fail "an OpenGL driver was loaded for the map"
echo "ok: one-camera recording shows the map in the small area, following the drive"

# --- Maximise and restore.
click 972 22
sleep 1.5
shot 07-maximised
geom=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
[ "$geom" = "1280x1024" ] || fail "maximised window is $geom"
xdotool mousemove --window "$id" $((1280 - 64 + 12)) 24 click 1
sleep 1.5
shot 08-restored
geom=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
[ "$geom" = "1024x640" ] || fail "restored window is $geom"
echo "ok: maximise and restore"

# --- Stop: the closed look, the pictures gone.
click 165 491
sleep 1
shot 09-stopped
[ "$(differ 01-card-listed 09-stopped "$front_area")" -lt 2000 ] || fail "stop left a picture"
[ "$(differ 01-card-listed 09-stopped "$speed_readout")" -lt 20 ] || fail "stop left the speed read-out"
echo "ok: stop"

# --- Pull the card: the notice tells why, and the list is emptied.
double_click 720 118
sleep 1.5
: > "$volumes"
notice=$(vx_wait_window "お知らせ" 10) || fail "no notice when the card was pulled"
sleep 0.5
vx_screenshot "$notice" "$shots/10-card-removed-notice.png"
xdotool mousemove --window "$notice" 210 165 click 1
sleep 1
shot 11-card-removed
[ "$(differ 01-card-listed 11-card-removed "$list_area")" -gt 500 ] || fail "the list was not emptied"
kill -0 "$pid" || fail "the player ended when the card was pulled"
echo "ok: pulling the card shows the notice and resets the window"

vx_close_window "$id"
code=0
vx_wait_exit "$pid" 15 || code=$?
pid=""
[ "$code" = 0 ] || fail "the player exited with $code"
echo "ok: closed"
