#!/usr/bin/env bash
# The player's passwords, capture, export and companions on a generated card,
# driven as a user would under Xvfb: the first start asks for the default
# login password (a wrong entry first), a recording with a recording password
# opens with its rear picture locked and is unlocked with that password, a
# password change writes the card's SETTING/HX_PW.cfg, a capture writes the
# front and rear JPEGs, an export copies the recording, an export with the
# dialog's overlay box ticked re-encodes the front camera with its time,
# speed and position drawn in, and the settings tool started from the player
# ends with it. As root the card is a small file system of its own, so a full
# and a read-only card are tried as well: a clear message each time, no
# partial file, and the old files stay as they were.
# Screenshots land in screenshots/torvane-passwords/.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots/torvane-passwords"
mkdir -p "$shots"
work=$(mktemp -d "$PWD/torvane-pw.XXXXXX")
pid=""
mounted=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  [ -n "$toolpid" ] && kill "$toolpid" 2>/dev/null || true
  if [ -n "$mounted" ]; then
    for _ in 1 2 3 4 5 6 7 8 9 10; do umount "$mounted" 2>/dev/null && break; sleep 0.3; done
  fi
  rm -rf "$work"
}
toolpid=""
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VX_INTERNET=off
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
fail() { echo "FAIL: $*"; [ -f "$work/torvane.log" ] && tail -20 "$work/torvane.log"; exit 1; }

# --- The card: a locked recording (recording password rec123) and an open one.
card="$work/card"
mkdir -p "$card"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=3m,mode=0755 tmpfs "$card" 2>/dev/null; then
  mounted="$card"
fi
mkdir -p "$card/NORMAL" "$card/EVENT"
"$VX_BIN_DIR/make-recording" -o "$card/NORMAL/NORM140503_083000.mp4" --pattern 320x180 \
  --rear-pattern 320x180 --style road --duration 30 --password rec123 >/dev/null
"$VX_BIN_DIR/make-recording" -o "$card/NORMAL/NORM140503_083100.mp4" --pattern 320x180 \
  --rear-pattern 320x180 --style road --duration 30 >/dev/null
volumes="$work/volumes.txt"
printf '%s\tremovable\tQRV-SD\n' "$card" > "$volumes"
export VX_SIMULATED_VOLUMES="$volumes"
cfg="$card/SETTING/HX_PW.cfg"

shot() { vx_screenshot "$id" "$shots/$1.png"; }
crop() { convert "$shots/$1.png" -crop "$2" +repage "$work/$1-$3.png"; }
differ() {
  crop "$1" "$3" c; crop "$2" "$3" c
  compare -metric AE "$work/$1-c.png" "$work/$2-c.png" null: 2>&1 | cut -d' ' -f1 || true
}
front_area="640x360+14+91"
rear_area="320x220+667+258"
# spread SHOT GEOMETRY: the grey-level spread of a rectangle (0-100): a blank
# surface is near 0, a picture well above.
spread() {
  crop "$1" "$2" s
  convert "$work/$1-s.png" -colorspace gray -format '%[fx:int(100*standard_deviation)]' info:
}
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.4; }
double_click() { xdotool mousemove --window "$id" "$1" "$2" click --repeat 2 --delay 60 1; }
# type_into WINDOW X Y TEXT: clicks a field of a dialog, replaces its text.
type_into() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
  xdotool key ctrl+a BackSpace
  xdotool type --delay 15 "$4"
}
# notice_ok NAME SHOT: waits for a notice window of that name, saves it, presses OK.
notice_ok() {
  local n
  n=$(vx_wait_window "$1" 10) || fail "no notice '$1'"
  sleep 0.4
  vx_screenshot "$n" "$shots/$2.png"
  xdotool mousemove --window "$n" 210 165 click 1
  sleep 0.5
}
# save_as TITLE PATH: answers a file dialog with a typed path.
save_as() {
  local d
  d=$(vx_wait_window "$1" 10) || fail "no dialog '$1'"
  sleep 0.6
  vx_screenshot "$d" "$shots/$3.png"
  xdotool mousemove --window "$d" 100 100
  xdotool key ctrl+a BackSpace
  xdotool type --delay 10 "$2"
  xdotool key Return
}

# --- First start: the default login password, after a wrong one.
"$VX_BIN_DIR/Torvane" "$card" >"$work/torvane.log" 2>&1 &
pid=$!
login=$(vx_wait_window "パスワード" 30) || fail "no login dialog"
sleep 0.5
vx_screenshot "$login" "$shots/01-login.png"
grep -qi '^LoginPassword=\$argon2id\$' "$XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini" ||
  fail "the default login password is not stored hashed"
type_into "$login" 200 90 111111
xdotool key Return
notice_ok "お知らせ" 02-wrong-login
xdotool search --onlyvisible --name "^Torvane\$" >/dev/null 2>&1 && fail "main window shown before the login"
type_into "$login" 200 90 000000
xdotool key Return
id=$(vx_wait_window Torvane 30) || fail "no player window after the right password"
sleep 1.5
shot 03-logged-in
echo "ok: first start asks for the default login password (wrong, then right)"

# --- The locked recording: the rear picture stays hidden until the
# recording password is given for the command that shows it.
double_click 720 118
sleep 2.5
shot 04-locked
# The rear place shows the lock (its accent-blue picture over a plain dark
# ground), not the rear camera: below the lock's text the ground is even.
[ "$(spread 04-locked "320x40+667+456")" -lt 2 ] || fail "the locked rear picture is shown"
crop 04-locked "$rear_area" lock
lockblue=$(convert "$work/04-locked-lock.png" -fuzz 12% -fill white -opaque '#3d9be9' \
  -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:)
[ "$lockblue" -gt 100 ] || fail "no lock picture where the locked rear camera is ($lockblue)"
click 556 71  # the rear picture in the large surface
unlock=$(vx_wait_window "パスワード" 10) || fail "no unlock dialog for the locked rear picture"
sleep 0.6
vx_screenshot "$unlock" "$shots/05-unlock.png"
type_into "$unlock" 200 90 rec123
xdotool key Return
sleep 2
shot 06-unlocked
[ "$(spread 06-unlocked "$rear_area")" -gt 5 ] || fail "no pictures in both surfaces after the unlock"
[ "$(spread 06-unlocked "$front_area")" -gt 5 ] || fail "no picture in the large surface after the unlock"
echo "ok: the locked rear picture is shown after the recording password"

# --- Password change: a new option-camera password written to the card.
click 145 71
change=$(vx_wait_window "パスワードの変更" 10) || fail "no password change dialog"
sleep 0.4
xdotool mousemove --window "$change" 30 225 click 1
type_into "$change" 276 255 rec123
type_into "$change" 276 290 cam777
type_into "$change" 276 325 cam777
sleep 0.3
vx_screenshot "$change" "$shots/07-change.png"
xdotool key Return
sleep 1
[ -f "$cfg" ] || fail "no card password file"
[ "$(stat -c %s "$cfg")" = 6 ] || fail "card password file is $(stat -c %s "$cfg") bytes"
[ "$(cat "$cfg")" = cam777 ] || fail "card password file holds '$(cat "$cfg")'"
grep -qi '^OptionCamPassword=cam777' "$XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini" || fail "not stored"
echo "ok: the password change wrote the six bytes of $cfg"

# --- Capture: both JPEGs, decoded back at the video size, front and rear differ.
mkdir -p "$work/caps"
click 107 71
save_as "静止画の保存" "$work/caps/cap" 08-capture-dialog
sleep 1.5
for side in front rear; do
  f="$work/caps/cap_$side.jpg"
  [ -f "$f" ] || fail "no $side capture"
  [ "$(identify -format '%m %wx%h' "$f")" = "JPEG 320x180" ] || fail "$side capture is $(identify -format '%m %wx%h' "$f")"
  cp "$f" "$shots/09-capture-$side.jpg"
done
d=$(compare -metric AE "$work/caps/cap_front.jpg" "$work/caps/cap_rear.jpg" null: 2>&1 | cut -d' ' -f1 || true)
[ "${d%.*}" -gt 1000 ] || fail "front and rear captures are the same picture ($d)"
echo "ok: capture wrote front and rear JPEGs of 320x180 that differ"

# --- Export: the whole recording, unchanged.
mkdir -p "$work/out"
click 69 71
save_as "録画ファイルの保存" "$work/out/exported.mp4" 10-export-dialog
for _ in $(seq 1 50); do cmp -s "$card/NORMAL/NORM140503_083000.mp4" "$work/out/exported.mp4" && break; sleep 0.2; done
cmp -s "$card/NORMAL/NORM140503_083000.mp4" "$work/out/exported.mp4" || fail "the export is not the recording"
[ -z "$(ls -A "$work/out" | grep -v '^exported.mp4$')" ] || fail "the export left other files: $(ls -A "$work/out")"
shot 11-exported
echo "ok: plain export copied the recording"

# --- Export with the overlay: the save dialog's check box ticked with the
# mouse, the front camera re-encoded under a progress dialog with the
# recording's time, speed and position drawn at the lower left.
# The check box sits in the export dialog's last row, at its left edge.
export_box() {
  local h
  h=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p')
  box_x=18 box_y=$((h - 23)) box_area="16x16+10+$((h - 31))"
}
# save_with_overlay PATH SHOT: answers the export dialog with a typed path
# and one click on the overlay box, which turns it over (SHOT-dialog before,
# SHOT-ticked after the click).
save_with_overlay() {
  local d
  d=$(vx_wait_window "録画ファイルの保存" 10) || fail "no export dialog"
  sleep 0.6
  vx_screenshot "$d" "$shots/$2-dialog.png"
  export_box "$d"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 10 "$1"
  xdotool mousemove --window "$d" "$box_x" "$box_y" click 1
  sleep 0.4
  vx_screenshot "$d" "$shots/$2-ticked.png"
  local changed
  changed=$(differ "$2-dialog" "$2-ticked" "$box_area")
  [ "${changed%.*}" -gt 20 ] || fail "the overlay check box did not change when clicked ($changed)"
  xdotool key Return
}
# A name typed without an extension: the re-encode is an MP4 file and is
# named so.
click 69 71
save_with_overlay "$work/out/overlay" 11a-overlay
# The re-encode of these 30 s takes under a second; the progress dialog is
# caught as soon as it is mapped and the player held still while it is saved.
progress=""
for _ in $(seq 1 500); do
  progress=$(xdotool search --onlyvisible --name '^保存$' 2>/dev/null | head -n1 || true)
  [ -n "$progress" ] && break
  sleep 0.02
done
[ -n "$progress" ] || fail "no progress dialog for the export with overlay"
sleep 0.15
kill -STOP "$pid"
vx_screenshot "$progress" "$shots/11b-overlay-progress.png" ||
  echo "note: the progress dialog closed before its screenshot"
kill -CONT "$pid"
for _ in $(seq 1 300); do
  xdotool search --onlyvisible --name '^保存$' >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool search --onlyvisible --name '^保存$' >/dev/null 2>&1 && fail "the overlay export's progress never ended"
ov="$work/out/overlay.mp4"
[ -f "$ov" ] || fail "no overlay export"
grep -q '^ExportOverlay=1' "$XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini" ||
  fail "the overlay choice is not remembered"
[ "$(ls -A "$work/out" | sort | tr '\n' ' ')" = "exported.mp4 overlay.mp4 " ] ||
  fail "the overlay export left other files: $(ls -A "$work/out")"
cmp -s "$card/NORMAL/NORM140503_083000.mp4" "$work/out/exported.mp4" || fail "the plain export changed"
# One H.264 stream of the front camera's size and the recording's length,
# which decodes from start to end without an error.
streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -of csv=p=0 "$ov")
[ "$streams" = "h264,video,320,180" ] || fail "the overlay export holds: $streams"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$ov")
awk -v l="$length" 'BEGIN { exit !(l > 29.5 && l < 30.5) }' || fail "the overlay export is $length s long"
errors=$(ffmpeg -v error -i "$ov" -f null - 2>&1)
[ -z "$errors" ] || fail "the overlay export does not decode: $errors"
# The same moment of both exports: the box (~226,4)-(316,18) of a 320x180
# picture, at the upper right away from the camera's own date stamp at the
# lower left, is darkened with white text, the rest is the front picture
# again, re-encoded (RMSE about 0.006; the picture's frame counter makes the
# next frame differ by 0.015 below the box, and the rear camera by 0.2 beside
# it). The test pattern's frame counter (x 299-317) lies under the box too.
ffmpeg -v error -ss 5 -i "$work/out/exported.mp4" -map 0:v:0 -frames:v 1 "$work/plain-5s.png"
ffmpeg -v error -ss 5 -i "$ov" -frames:v 1 "$work/overlay-5s.png"
rmse() {
  convert "$1" -crop "$3" +repage "$work/rmse-a.png"
  convert "$2" -crop "$3" +repage "$work/rmse-b.png"
  compare -metric RMSE "$work/rmse-a.png" "$work/rmse-b.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true
}
text=$(rmse "$work/plain-5s.png" "$work/overlay-5s.png" 80x14+232+4)
above=$(rmse "$work/plain-5s.png" "$work/overlay-5s.png" 320x150+0+24)
beside=$(rmse "$work/plain-5s.png" "$work/overlay-5s.png" 200x24+0+0)
convert "$work/plain-5s.png" "$work/overlay-5s.png" +append -scale 200% "$shots/11c-plain-and-overlay-frames.png"
awk -v t="$text" 'BEGIN { exit !(t > 0.1) }' || fail "no overlay box in the exported picture (RMSE $text)"
awk -v a="$above" -v b="$beside" 'BEGIN { exit !(a < 0.01 && b < 0.01) }' ||
  fail "the overlay export's picture is not the front camera's (RMSE above $above, beside $beside)"
# gray FILE AREA FX: a grey-level figure of a rectangle (0-1).
gray() { convert "$1" -crop "$2" +repage -colorspace gray -format "%[fx:$3]" info:; }
# The box's top rows (above the text) darken the sky; in the dark band
# under them, left of the frame counter, the text is white, brighter than
# the sky there.
band_plain=$(gray "$work/plain-5s.png" 80x2+232+4 mean)
band_overlay=$(gray "$work/overlay-5s.png" 80x2+232+4 mean)
awk -v p="$band_plain" -v o="$band_overlay" 'BEGIN { exit !(o < p - 0.1) }' ||
  fail "the overlay box does not darken the picture ($band_plain, $band_overlay)"
text_plain=$(gray "$work/plain-5s.png" 60x8+234+8 maxima)
text_overlay=$(gray "$work/overlay-5s.png" 60x8+234+8 maxima)
awk -v p="$text_plain" -v o="$text_overlay" 'BEGIN { exit !(o > 0.7 && o > p + 0.2) }' ||
  fail "no white text in the overlay box ($text_plain, $text_overlay)"
echo "ok: export with overlay: one H.264 stream of 30 s, the box drawn at the upper right (RMSE $text), the rest as the front camera (RMSE $above, $beside)"

if [ -n "$mounted" ]; then
  # --- A full card: the export onto it and the password file fail clearly.
  old_cfg=$(cat "$cfg")
  dd if=/dev/zero of="$card/filler" bs=64k 2>/dev/null || true
  # The export dialog remembers the overlay ticked last time: the click
  # unticks it, so this is a plain copy.
  click 69 71
  save_with_overlay "$card/copy.mp4" 12-export-full
  remembered=$(differ 11a-overlay-ticked 12-export-full-dialog "$box_area")
  [ "${remembered%.*}" -le 5 ] || fail "the export dialog forgot the overlay choice ($remembered)"
  unticked=$(differ 11a-overlay-dialog 12-export-full-ticked "$box_area")
  [ "${unticked%.*}" -le 5 ] || fail "the click did not untick the overlay ($unticked)"
  notice_ok "お知らせ" 13-export-full-notice
  [ ! -e "$card/copy.mp4" ] || fail "a partial export was left on the full card"
  [ -z "$(ls -A "$card" | grep '^\.')" ] || fail "a temporary file was left on the full card"
  grep -q '^ExportOverlay=0' "$XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini" ||
    fail "the unticked overlay is not remembered"
  # The re-encode onto the full card fails the same way and leaves nothing
  # (the dialog opens unticked now; the click ticks it).
  click 69 71
  save_with_overlay "$card/copy.mp4" 13a-overlay-full
  notice_ok "お知らせ" 13b-overlay-full-notice
  [ ! -e "$card/copy.mp4" ] || fail "a partial export with overlay was left on the full card"
  [ -z "$(ls -A "$card" | grep '^\.')" ] || fail "the export with overlay left a temporary file: $(ls -A "$card")"
  click 145 71
  change=$(vx_wait_window "パスワードの変更" 10) || fail "no password change dialog"
  sleep 0.4
  xdotool mousemove --window "$change" 30 225 click 1
  type_into "$change" 276 255 cam777
  type_into "$change" 276 290 cam888
  type_into "$change" 276 325 cam888
  xdotool key Return
  sleep 1
  box=$(xdotool search --onlyvisible --name "^Torvane\$" | grep -v "^$id\$" | head -n1) ||
    fail "no message when the card was full"
  sleep 0.4
  vx_screenshot "$box" "$shots/14-password-full-card.png"
  xdotool mousemove --window "$box" 20 20 key Return
  sleep 0.5
  [ "$(cat "$cfg")" = "$old_cfg" ] || fail "the full card lost its password file"
  rm -f "$card/filler"
  echo "ok: a full card: clear messages, no partial export, the old password file kept"

  # --- A read-only card.
  mount -o remount,ro "$card"
  click 145 71
  change=$(vx_wait_window "パスワードの変更" 10) || fail "no password change dialog"
  sleep 0.4
  xdotool mousemove --window "$change" 30 225 click 1
  type_into "$change" 276 255 cam888
  type_into "$change" 276 290 cam999
  type_into "$change" 276 325 cam999
  xdotool key Return
  sleep 1
  box=$(xdotool search --onlyvisible --name "^Torvane\$" | grep -v "^$id\$" | head -n1) ||
    fail "no message when the card was read-only"
  vx_screenshot "$box" "$shots/15-password-read-only-card.png"
  xdotool mousemove --window "$box" 20 20 key Return
  sleep 0.5
  [ "$(cat "$cfg")" = "$old_cfg" ] || fail "the read-only card's password file changed"
  mount -o remount,rw "$card"
  echo "ok: a read-only card: a clear message, the old password file kept"
fi

# --- The settings tool, started from the player and ended with it.
click 221 71
tool=$(vx_wait_window "設定" 20) || fail "the settings tool did not start"
toolpid=$(xdotool getwindowpid "$tool")
sleep 0.5
vx_screenshot "$tool" "$shots/16-settings-tool.png"
click 1000 22
confirm=$(vx_wait_window "お知らせ" 10) || fail "no quit question"
sleep 0.4
vx_screenshot "$confirm" "$shots/17-quit.png"
xdotool mousemove --window "$confirm" 162 165 click 1
code=0
vx_wait_exit "$pid" 15 || code=$?
pid=""
[ "$code" = 0 ] || fail "the player exited with $code"
state=$(awk '{print $3}' "/proc/$toolpid/stat" 2>/dev/null || echo gone)
[ "$state" = gone ] || [ "$state" = Z ] || fail "the settings tool still runs ($state)"
toolpid=""
echo "ok: the settings tool ended with the player"
