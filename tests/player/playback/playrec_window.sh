#!/usr/bin/env bash
# playrec under a real X server: it cues and shows the first frame of both
# surfaces at start, plays, grabs both pictures with G, quits with Q; a file
# that is not a recording is refused with exit code 1 and a reason.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
media="$PWD/../test-data/playback"
shots="$PWD/screenshots"
work="$VX_TEST_TMP/playrec-window"
rm -rf "$work"; mkdir -p "$shots" "$work"
bin="$VX_BIN_DIR/playrec"

# Refusals, before any window.
if out=$("$bin" "$media/notrec.mp4" 2>&1); then echo "FAIL: notrec.mp4 opened"; exit 1; else code=$?; fi
[ "$code" = 1 ] || { echo "FAIL: exit code $code for notrec.mp4"; exit 1; }
[[ "$out" == *"cannot open"* ]] || { echo "FAIL: no reason printed: $out"; exit 1; }
if "$bin" "$media/three.mp4" 2>"$work/three.err"; then echo "FAIL: three.mp4 opened"; exit 1; fi
grep -q "3 video streams" "$work/three.err" || { echo "FAIL: $(cat "$work/three.err")"; exit 1; }
# A FIFO named like a recording is refused before it is opened (an open would
# wait for a writer for ever): a prompt exit 1 with the reason.
mkfifo "$work/drive.mp4"
if out=$(timeout 10 "$bin" "$work/drive.mp4" 2>&1); then echo "FAIL: the FIFO opened"; exit 1; else code=$?; fi
[ "$code" = 1 ] || { echo "FAIL: exit code $code for a FIFO (124: it blocked)"; exit 1; }
[[ "$out" == *"not a regular file"* ]] || { echo "FAIL: no reason for the FIFO: $out"; exit 1; }

# pixel IMAGE X Y → "r g b"
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:; }
near() { # "r g b" R G B
  read -r r g b <<<"$1"
  (( ${r#-} - $2 < 40 && $2 - r < 40 && g - $3 < 40 && $3 - g < 40 && b - $4 < 40 && $4 - b < 40 ))
}

"$bin" "$media/two.mp4" --grab-dir "$work" >"$work/out.txt" 2>&1 &
pid=$!
id=$(vx_wait_window "playrec — two.mp4" 30) || { kill "$pid"; exit 1; }
sleep 0.7
vx_screenshot "$id" "$shots/playrec-cued.png"
# Front surface (480x270 at the window's margin): grey bar at its left edge,
# blue bar at its right; the rear surface beside it is all blue.
front_left=$(pixel "$shots/playrec-cued.png" 30 40)
front_right=$(pixel "$shots/playrec-cued.png" 470 40)
rear=$(pixel "$shots/playrec-cued.png" 720 140)
echo "cued: front left $front_left, front right $front_right, rear $rear"
near "$front_left" 255 255 255 || { echo "FAIL: front left is $front_left"; exit 1; }
near "$front_right" 0 0 255 || { echo "FAIL: front right is $front_right"; exit 1; }
near "$rear" 0 0 255 || { echo "FAIL: rear is $rear"; exit 1; }

# Keys go to the focused window (events sent to a named window are refused by
# this X server when nothing has the focus).
key() { xdotool windowfocus --sync "$id" 2>/dev/null || true; xdotool key --clearmodifiers "$1"; }
key space
sleep 1
vx_screenshot "$id" "$shots/playrec-playing.png"
key g
for _ in $(seq 50); do [ -s "$work/playrec-rear-2.png" ] && break; sleep 0.1; done
[ -s "$work/playrec-front-1.png" ] && [ -s "$work/playrec-rear-2.png" ] || { echo "FAIL: no grabs"; cat "$work/out.txt"; exit 1; }
identify -format '%w %h\n' "$work/playrec-front-1.png" | grep -q '^160 90$' || { echo "FAIL: front grab size"; exit 1; }
identify -format '%w %h\n' "$work/playrec-rear-2.png" | grep -q '^128 72$' || { echo "FAIL: rear grab size"; exit 1; }
key q
code=0
vx_wait_exit "$pid" 15 || code=$?
[ "$code" = 0 ] || { echo "FAIL: playrec exited with $code"; cat "$work/out.txt"; exit 1; }
echo "ok: playrec cued, played, grabbed and quit (screenshots in $shots)"
