#!/usr/bin/env bash
# Telemetry load of a 3-minute 1080p30 + 720p30 H.264 recording with 10 Hz
# G-sensor and 1 Hz GPS lines, beside cat and ffprobe, in MP4 and Matroska,
# in both layouts a writer may leave: each second's lines together (what
# make-recording writes, one place to read per second) and every line alone
# between the video frames (--text-group 0, one place to read per line).
# The recordings are made once with make-recording and kept in build-bench/.
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/telemetry"
mkdir -p "$data"
lines="$data/lines.txt"
if [ ! -s "$lines" ]; then
  awk 'BEGIN {
    for (t = 0; t < 180000; t += 100) {
      printf "%d\tMX:%+5.2fY:%+5.2fZ:%+5.2f\n", t, sin(t / 3000) * 0.3, cos(t / 5000) * 0.2, 1.0
      if (t % 1000 == 0) {
        s = t / 1000; hh = 1; mm = 30 + int(s / 60); ss = s % 60
        printf "%d\tGPRMC,%02d%02d%02d.000,A,3540.%04d,N,13946.%04d,E,%.1f,90.0,030514,,,A*00\n", t, hh, mm, ss, 1000 + s * 10, 2000 + s * 10, 20 + 10 * sin(s / 20)
      }
    }
  }' > "$lines"
fi
runs="${VX_BENCH_RUNS:-9}"
for layout in by-second by-line; do
  group=1000
  [ "$layout" = by-line ] && group=0
  for ext in mp4 mkv; do
    f="$data/drive-3min-$layout.$ext"
    if [ ! -s "$f" ]; then
      echo "making $f ..."
      "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 --fps 30 --duration 180 \
        --noise --bitrate 12000 --audio tone --lines "$lines" --text-group "$group" >/dev/null
    fi
    echo "-- layout: $layout"
    "$bin/bench_telemetry_load" "$f" "$runs"
  done
done
