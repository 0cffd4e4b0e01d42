#!/usr/bin/env bash
# The real settings tool under a real X server: a folder presented as the
# removable card "QRV-SD", option buttons clicked with the pointer, the
# vehicle number typed, saved with Enter; the card's file is checked byte by
# byte, and a second start reads it back. Then the same without a card (the
# file beside the program) and with a card whose file is a folder.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots"
mkdir -p "$shots" "$VX_TEST_TMP"
work=$(mktemp -d "$VX_TEST_TMP/quillon-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
prog="$VX_BIN_DIR/Setting_2CH_k7qx"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Window-relative click at the middle of a control's drawn face.
click() { xdotool mousemove --sync --window "$win" "$1" "$2" click 1; sleep 0.15; }
# The face of an option button: x, y, w, h as laid out in the window.
click_button() { click $(($1 + $3 / 2)) $(($2 + $4 / 2)); }

start() { # starts the tool; sets pid and win
  "$prog" &
  pid=$!
  win=$(vx_wait_window "設定" 30) || { kill "$pid" 2>/dev/null; fail "no settings window"; }
  sleep 0.5
}

# Answers the notice that must come up next: checks it is there and clicks
# its OK / YES (x 161 or 95) or NO (x 228) button.
answer_notice() { # x
  local note
  note=$(vx_wait_window "お知らせ" 10) || fail "no notice appeared"
  sleep 0.3
  vx_screenshot "$note" "$shots/quillon-e2e-notice-$((++notices)).png"
  xdotool mousemove --sync --window "$note" "$1" 165 click 1
  sleep 0.3
}
notices=0

# The colour of a pixel of a screenshot, as "r g b".
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
# A selected face is drawn in the accent blue; an unselected one in grey.
is_selected() { # png x y
  read -r r g b < <(pixel "$1" "$2" "$3")
  [ "$b" -gt $((r + 60)) ]
}

save_with_enter() {
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  sleep 0.3
}

expect_exit() {
  local code=0
  vx_wait_exit "$pid" 15 || code=$?
  [ "$code" = 0 ] || fail "the tool exited with $code"
}

# --- with the card --------------------------------------------------------
card="$work/card"
fixed="$work/fixed"
mkdir -p "$card" "$fixed"
# A fixed disk with the same label comes first in drive order and must be passed over.
printf '%s\tfixed\tQRV-SD\n%s\tremovable\tQRV-SD\n' "$fixed" "$card" > "$work/volumes.txt"
export VX_SIMULATED_VOLUMES="$work/volumes.txt"

start
[ -d "$card/SETTING" ] || fail "the SETTING folder was not created on the card"
[ ! -e "$fixed/SETTING" ] || fail "the fixed disk was taken for the card"
[ ! -e "$card/SETTING/HX_Setting.cfg" ] || fail "the file was created before Save"
vx_screenshot "$win" "$shots/quillon-e2e-first-start.png"

# Dragging by the title strip moves the window.
before=$(xdotool getwindowgeometry "$win" | awk '/Position/ {print $2}')
xdotool mousemove --sync --window "$win" 250 18 mousedown 1
xdotool mousemove --sync --window "$win" 290 48
xdotool mouseup 1
sleep 0.3
after=$(xdotool getwindowgeometry "$win" | awk '/Position/ {print $2}')
[ "$before" != "$after" ] || fail "dragging at y < 36 did not move the window ($before)"

click_button 241 99 107 17    # video output: rear camera
click_button 326 191 70 17    # parking: motion detection middle
click_button 193 269 56 17    # microphone: OFF
click_button 409 304 56 17    # voice guidance: high
click_button 185 503 107 17   # channel: 1CH
click_button 210 608 43 13    # G-sensor level 3
click_button 256 549 19 19    # ignore vertical
click_button 185 650 19 19    # edit the vehicle number
click 359 659                 # into the number field
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "QX-777"
sleep 0.2
vx_screenshot "$win" "$shots/quillon-e2e-edited.png"
save_with_enter
answer_notice 95              # "車両ナンバー情報を変更しますか？" YES
answer_notice 161             # "設定をSDカードに保存しました。" OK
expect_exit

file="$card/SETTING/HX_Setting.cfg"
got=$(od -An -c "$file" | tr -s ' ')
want="303310231QX-777 "
[ "$(cat "$file")" = "$want" ] || fail "card file holds '$(cat "$file")' ($got), want '$want'"
[ "$(stat -c %s "$file")" = 16 ] || fail "card file is not 16 bytes"
[ -z "$(find "$card/SETTING" -type f ! -name HX_Setting.cfg)" ] || fail "stray files beside the card file"
echo "ok: first start wrote '$want'"

# Second start: the pictures show what was written, and saving unchanged
# writes the same record back.
start
vx_screenshot "$win" "$shots/quillon-e2e-second-start.png"
s="$shots/quillon-e2e-second-start.png"
is_selected "$s" 245 107 || fail "rear camera not shown selected after restart"
! is_selected "$s" 118 107 || fail "front camera still selected after restart"
is_selected "$s" 330 199 || fail "parking middle not shown selected"
is_selected "$s" 197 277 || fail "microphone OFF not shown selected"
is_selected "$s" 265 552 || fail "ignore vertical not shown checked"
is_selected "$s" 213 614 || fail "G-sensor level 3 not shown selected"
rm "$file"
save_with_enter
answer_notice 161
expect_exit
[ "$(cat "$file")" = "$want" ] || fail "second start wrote '$(cat "$file")', want '$want'"
echo "ok: second start read back and rewrote '$want'"

# The card's file is a folder: a clear message, the window stays, nothing written.
rm "$file"
mkdir "$file"
start
save_with_enter
sleep 0.5
n=$(xdotool search --onlyvisible --name '^設定$' | wc -l)
[ "$n" -ge 2 ] || fail "no file-error message over the window"
for id in $(xdotool search --onlyvisible --name '^設定$'); do
  [ "$id" = "$win" ] || { vx_screenshot "$id" "$shots/quillon-e2e-file-error.png"; err=$id; }
done
xdotool windowfocus --sync "$err" 2>/dev/null || true
xdotool key --clearmodifiers Return
sleep 0.3
kill -0 "$pid" || fail "the tool ended after a failed write"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --clearmodifiers Escape
expect_exit
[ -d "$file" ] || fail "the folder in the file's place was touched"
[ -z "$(ls -A "$file")" ] || fail "something was written into the folder"
echo "ok: a folder in the file's place gives a message and writes nothing"

# --- without a card: the file beside the program --------------------------
rmdir "$file"
mkdir -p "$work/bin"
cp "$prog" "$work/bin/"
prog="$work/bin/Setting_2CH_k7qx"
: > "$work/volumes.txt"
start
save_with_enter
answer_notice 161
expect_exit
beside="$work/bin/HX_Setting.cfg"
[ "$(cat "$beside")" = "022330160       " ] || fail "beside the program: '$(cat "$beside")'"
start
click_button 368 99 70 17     # video output: both
save_with_enter
answer_notice 161
expect_exit
[ "$(cat "$beside")" = "022330360       " ] || fail "second start without card: '$(cat "$beside")'"
[ ! -e "$card/SETTING/HX_Setting.cfg" ] || fail "wrote to the card that is gone"
echo "ok: without a card the file beside the program is read and written"
