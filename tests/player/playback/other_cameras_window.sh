#!/usr/bin/env bash
# Other makers' recordings in a real window under a real X server: an H.265
# recording (hev1 and hvc1, made by ffmpeg here) plays and its pictures move;
# without an H.265 decoder it is refused before any window, naming the codec.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots"
work="$VX_TEST_TMP/other-cameras-window"
rm -rf "$work"; mkdir -p "$shots" "$work"
bin="$VX_BIN_DIR/playrec"

for tag in hev1 hvc1; do
  rec="$work/$tag.mp4"
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=30:duration=8 \
    -c:v libx265 -tag:v "$tag" -x265-params log-level=none -pix_fmt yuv420p "$rec"

  VX_AUDIO_OUTPUT=none "$bin" "$rec" --play >"$work/$tag.out" 2>&1 &
  pid=$!
  id=$(vx_wait_window "playrec — $tag.mp4" 30) || { kill "$pid"; cat "$work/$tag.out"; exit 1; }
  sleep 1
  vx_screenshot "$id" "$shots/other-cameras-$tag-1.png"
  sleep 1
  vx_screenshot "$id" "$shots/other-cameras-$tag-2.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The front surface (480x270 at the margin) changes between the two shots,
  # and it is not a dark, empty surface.
  diff=$(compare -metric AE -crop 480x270+10+10 "$shots/other-cameras-$tag-1.png" \
    "$shots/other-cameras-$tag-2.png" null: 2>&1 || true)
  mean=$(convert "$shots/other-cameras-$tag-1.png" -crop 480x270+10+10 -colorspace gray \
    -format '%[fx:int(255*mean)]' info:)
  echo "$tag: $diff pixels changed, mean brightness $mean"
  (( ${diff%% *} > 500 )) || { echo "FAIL: $tag: the pictures do not move"; exit 1; }
  (( mean > 40 )) || { echo "FAIL: $tag: the surface is dark"; exit 1; }
done

# Without any H.265 decoder: refused before a window opens, with the codec named.
ranks="avdec_h265:NONE,libde265dec:NONE,vaapih265dec:NONE,nvh265dec:NONE,v4l2slh265dec:NONE"
if out=$(GST_PLUGIN_FEATURE_RANK=$ranks timeout 30 "$bin" "$work/hev1.mp4" 2>&1); then
  echo "FAIL: played without a decoder"; exit 1
else code=$?; fi
[ "$code" = 1 ] || { echo "FAIL: exit code $code: $out"; exit 1; }
[[ "$out" == *"H.265"* ]] || { echo "FAIL: the codec is not named: $out"; exit 1; }
echo "ok: H.265 plays in the window (screenshots in $shots); refused naming the codec without a decoder"
