#!/usr/bin/env bash
# Overlay export of a 60 s 1080p30 front stream (decode → telemetry text on
# every frame → H.264 → MP4, audio passed through) pinned to 2 cores, beside
# gst-launch-1.0 doing the same decode and encode without the overlay, with
# the same encoder settings, in the same run. Target: at least 2× real time.
# Then both cameras side by side (1080p + 720p decoded, joined into one
# 3200x1080 picture, the overlay, H.264), beside gst-launch-1.0 joining them
# with the same compositor and encoder settings. Target: at least 1.5× real
# time. Each figure: min / median / max of VX_BENCH_RUNS runs (default 5).
# The recording (front 1080p30 + rear 720p30 H.264 at camera-like rates, AAC,
# a GPS fix a second) is made once into build-bench/bench-data/export.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data/export"
mkdir -p "$data"
rec="$data/drive-1080p-720p-gps.mp4"
runs=${VX_BENCH_RUNS:-5}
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
stats() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.2f %.2f %.2f\n", a[1], m, a[NR]}'; }
# Runs ours and the peer in turns; prints min/median/max of each and the ratio.
compare() { # title target ours-array-name peer-array-name
  local title=$1 target=$2
  local -n oc=$3 pc=$4
  local o=() p=()
  for _ in $(seq "$runs"); do
    o+=("$(wall "${oc[@]}")")
    p+=("$(wall "${pc[@]}")")
  done
  read -r omin omed omax < <(printf '%s\n' "${o[@]}" | stats)
  read -r pmin pmed pmax < <(printf '%s\n' "${p[@]}" | stats)
  printf '%s on cores %s, min / median / max of %d runs:\n' "$title" "$cores" "$runs"
  printf '  ours  %6.2f / %6.2f / %6.2f s  = %5.2fx real time at the median (target >= %s)\n' \
    "$omin" "$omed" "$omax" "$(echo "$seconds / $omed" | bc -l)" "$target"
  printf '  peer  %6.2f / %6.2f / %6.2f s  = %5.2fx real time at the median\n' \
    "$pmin" "$pmed" "$pmax" "$(echo "$seconds / $pmed" | bc -l)"
  printf '  ratio of our median time to the peer'"'"'s %.2f\n' "$(echo "$omed / $pmed" | bc -l)"
}

compare "overlay export of $seconds s of 1080p30 (+ audio), peer gst-launch-1.0 without the overlay" 2 ours peer
"$bin/recording-info" "$data/ours.mp4" | sed 's/^/  ours: /'

# Both cameras side by side: the front at the left, the 720p rear centred
# beside it, as the export lays them out.
oursBoth=(taskset -c "$cores" "$bin/export-clip" "$rec" "$data/ours.mp4" --overlay --channel both)
peerBoth=(taskset -c "$cores" gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d
  compositor name=c background=black sink_0::xpos=0 sink_0::ypos=0 sink_1::xpos=1920 sink_1::ypos=180 !
    video/x-raw,format=I420,width=3200,height=1080 !
    x264enc speed-preset=ultrafast pass=quant quantizer=21 key-int-max=60 ! h264parse !
    mp4mux name=m ! filesink location="$data/peer.mp4"
  d.video_0 ! $q ! h264parse ! avdec_h264 ! videoconvert ! video/x-raw,format=I420 ! c.sink_0
  d.video_1 ! $q ! h264parse ! avdec_h264 ! videoconvert ! video/x-raw,format=I420 ! c.sink_1
  d.audio_0 ! $q ! aacparse ! m.)
compare "both cameras side by side with the overlay, $seconds s (+ audio), peer gst-launch-1.0 joining them without the overlay" 1.5 oursBoth peerBoth
"$bin/recording-info" "$data/ours.mp4" | sed 's/^/  ours: /'
rm -f "$data/ours.mp4" "$data/peer.mp4" "$data/stderr.txt"
