#!/usr/bin/env bash
# make-fixtures.sh OUTDIR
# Writes the small recordings the playback tests play: a few seconds at
# 160x90 with known pictures, so grabbed pixels can be checked.
#   front channel: SMPTE colour bars (top: grey, yellow, cyan, green, magenta,
#                  red, blue bars; bottom rows differ), 160x90
#   rear channel:  plain blue, 128x72 (a different size on purpose)
# Files:
#   two.mp4        front + rear + AAC audio, 2 s
#   one.mp4        front only + AAC audio, 2 s
#   pcm.mkv        front + rear + PCM audio, 2 s (Matroska holds raw PCM)
#   silent.mp4     front + rear, no audio, 3 s
#   zero.mp4       AAC audio only (no video stream)
#   three.mp4      three video streams
#   notrec.mp4     text, not a recording at all
#   truncated.mp4  first half of two.mp4 (its index is at the end: unusable)
#   truncated.mkv  first half of pcm.mkv (plays what is there)
#   telemetry.mp4  two.mp4 with a timed-text track (mov_text) of telemetry lines
#   telemetry.mkv  pcm.mkv with a timed-text track (S_TEXT/UTF8)
#   remuxed.mkv    a make-recording two-channel recording (road pictures,
#                  320x180 both, 4 s, a keyframe a second, AAC) copied into
#                  Matroska by ffmpeg, whose clusters start at the rear's
#                  keyframes, after the front's (without make-recording: a
#                  4 s pcm.mkv-like file copied the same way)
# Everything is made with gst-launch-1.0 from the installed plugins; when
# make-recording is available the two-channel files can be made with it.
set -euo pipefail
out=${1:?usage: make-fixtures.sh OUTDIR}
mkdir -p "$out"
cd "$out"

have() { gst-inspect-1.0 "$1" >/dev/null 2>&1; }
if have x264enc; then venc="x264enc speed-preset=ultrafast tune=zerolatency key-int-max=15 ! h264parse"
elif have openh264enc; then venc="openh264enc gop-size=15 ! h264parse"
else echo "no H.264 encoder" >&2; exit 1; fi
if have avenc_aac; then aenc="avenc_aac ! aacparse"
elif have voaacenc; then aenc="voaacenc ! aacparse"
else echo "no AAC encoder" >&2; exit 1; fi

fps=30
front() { # $1 seconds
  echo "videotestsrc num-buffers=$(( $1 * fps )) pattern=smpte ! video/x-raw,width=160,height=90,framerate=$fps/1,format=I420 ! $venc"
}
rear() {
  echo "videotestsrc num-buffers=$(( $1 * fps )) pattern=blue ! video/x-raw,width=128,height=72,framerate=$fps/1,format=I420 ! $venc"
}
tone() {
  echo "audiotestsrc num-buffers=$(( $1 * 44100 / 1024 )) samplesperbuffer=1024 freq=440 ! audio/x-raw,rate=44100,channels=2"
}
run() { gst-launch-1.0 -q "$@" >/dev/null; }

run mp4mux name=m ! filesink location=two.mp4 \
  $(front 2) ! queue ! m.video_0  $(rear 2) ! queue ! m.video_1 \
  $(tone 2) ! audioconvert ! $aenc ! queue ! m.audio_0
run mp4mux name=m ! filesink location=one.mp4 \
  $(front 2) ! queue ! m.video_0  $(tone 2) ! audioconvert ! $aenc ! queue ! m.audio_0
run matroskamux name=m ! filesink location=pcm.mkv \
  $(front 2) ! queue ! m.video_0  $(rear 2) ! queue ! m.video_1 \
  $(tone 2) ! audioconvert ! audio/x-raw,format=S16LE ! queue ! m.audio_0
run mp4mux name=m ! filesink location=silent.mp4 \
  $(front 3) ! queue ! m.video_0  $(rear 3) ! queue ! m.video_1
run mp4mux name=m ! filesink location=zero.mp4 $(tone 2) ! audioconvert ! $aenc ! queue ! m.audio_0
run mp4mux name=m ! filesink location=three.mp4 \
  $(front 2) ! queue ! m.video_0  $(rear 2) ! queue ! m.video_1  $(front 2) ! queue ! m.video_2
printf 'This is a shopping list, not a recording.\nmilk\neggs\n' > notrec.mp4
head -c $(( $(stat -c %s two.mp4) / 2 )) two.mp4 > truncated.mp4
head -c $(( $(stat -c %s pcm.mkv) / 2 )) pcm.mkv > truncated.mkv
# The telemetry text track: ffmpeg writes the same text track kinds the camera
# does (gst-launch has no plain-text source for MP4).
cat > lines.srt <<'SRT'
1
00:00:00,000 --> 00:00:00,500
M 0.01 0.02 0.98

2
00:00:00,500 --> 00:00:01,000
G $GPRMC,120000,A,3540.000,N,13945.000,E,30.0,0.0,181226,,,A

3
00:00:01,000 --> 00:00:01,900
P 1234
SRT
ffmpeg -loglevel error -y -i two.mp4 -i lines.srt -map 0 -map 1 -c copy -c:s mov_text telemetry.mp4
ffmpeg -loglevel error -y -i pcm.mkv -i lines.srt -map 0 -map 1 -c copy -c:s text telemetry.mkv
if [ -x "${VX_BIN_DIR:-}/make-recording" ]; then
  "$VX_BIN_DIR/make-recording" -o remux-source.mp4 --pattern 320x180 --rear-pattern 320x180 \
    --style road --duration 4 --audio tone >/dev/null
else
  run matroskamux name=m ! filesink location=remux-source.mp4 \
    $(front 4) ! queue ! m.video_0  $(rear 4) ! queue ! m.video_1 \
    $(tone 4) ! audioconvert ! audio/x-raw,format=S16LE ! queue ! m.audio_0
fi
ffmpeg -loglevel error -y -i remux-source.mp4 -map 0 -c copy remuxed.mkv
touch .complete
