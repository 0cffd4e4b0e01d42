#!/usr/bin/env bash
# Overlay export of a 60 s 1080p30 front stream (decode → telemetry text on
# every frame → H.264 → MP4, audio passed through) pinned to 2 cores, beside
# gst-launch-1.0 doing the same decode and encode without the overlay, with
# the same encoder settings, in the same run. Target: at least 2× real time.
# The recording (front 1080p30 + rear 720p30 H.264 at camera-like rates, AAC,
# a GPS fix a second) is made once into build-bench/bench-data/export.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data/export"
mkdir -p "$data"
rec="$data/drive-1080p-720p-gps.mp4"
runs=${VX_BENCH_RUNS:-3}
cores=${VX_BENCH_CORES:-0,1}
seconds=60

if [ ! -s "$rec" ]; then
  echo "making the ${seconds} s 1080p30 + 720p30 recording with GPS lines (once) ..."
  lines="$data/lines.txt"
  : >"$lines"
  for s in $(seq 0 $((seconds - 1))); do
    # 12:00:00 UTC onwards, heading east at a speed that changes each second.
    printf '%d\tGPRMC,12%02d%02d.000,A,3540.%04d,N,13945.%04d,E,%05.1f,090.0,181226,,*00\n' \
      $((s * 1000)) $((s / 60)) $((s % 60)) $((s * 7)) $((s * 11)) "$((20 + s % 30)).0" >>"$lines"
  done
  "$bin/make-recording" -o "$rec" --pattern 1920x1080 --rear-pattern 1280x720 --style road \
    --noise --bitrate 8000 --duration "$seconds" --audio tone --lines "$lines" >/dev/null
fi
cat "$rec" >/dev/null  # warm cache

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
wall() { # command... → seconds of wall time; a failing command ends the benchmark
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>"$data/stderr.txt" || { cat "$data/stderr.txt" >&2; exit 1; }
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}

ours=(taskset -c "$cores" "$bin/export-clip" "$rec" "$data/ours.mp4" --overlay)
# The encoder settings the export uses (ultrafast, constant quantizer 21,
# a keyframe every 2 s) and its queues: the encoder holds frames before its
# first output, and with the default one-second queues the muxer, waiting for
# that first picture, lets the audio queue fill and the demuxer stall.
q="queue max-size-buffers=0 max-size-bytes=67108864 max-size-time=5000000000"
peer=(taskset -c "$cores" gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d
  mp4mux name=m ! filesink location="$data/peer.mp4"
  d.video_0 ! $q ! h264parse ! avdec_h264 ! videoconvert ! video/x-raw,format=I420 !
    x264enc speed-preset=ultrafast pass=quant quantizer=21 key-int-max=60 ! h264parse ! m.
  d.audio_0 ! $q ! aacparse ! m.)
o=(); p=()
for _ in $(seq "$runs"); do
  o+=("$(wall "${ours[@]}")")
  p+=("$(wall "${peer[@]}")")
done
om=$(printf '%s\n' "${o[@]}" | median); pm=$(printf '%s\n' "${p[@]}" | median)
printf 'overlay export of %d s of 1080p30 (+ audio) on cores %s, median of %d:\n' "$seconds" "$cores" "$runs"
printf '  ours (export-clip --overlay)        %6.2f s  = %5.2fx real time (target >= 2)\n' "$om" "$(echo "$seconds / $om" | bc -l)"
printf '  gst-launch-1.0 without the overlay  %6.2f s  = %5.2fx real time\n' "$pm" "$(echo "$seconds / $pm" | bc -l)"
printf '  ratio of our time to the peer'"'"'s %.2f\n' "$(echo "$om / $pm" | bc -l)"
"$bin/recording-info" "$data/ours.mp4" | sed 's/^/  ours: /'
rm -f "$data/ours.mp4" "$data/peer.mp4" "$data/stderr.txt"
