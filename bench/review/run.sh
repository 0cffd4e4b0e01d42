#!/usr/bin/env bash
# Thumbnails of 20 camera-like recordings (1080p30 front at 12 Mbit/s with
# noise, 720p30 rear, 3 s each): ours (decode the front at 1 s with the
# engine's decoders, scale to 160 wide, JPEG into the cache) beside
# `ffmpeg -ss 1 -i F -frames:v 1 -vf scale=160:-2 OUT.jpg` on the same files,
# one process per file as a list would run it, in turns, min / median / max
# of VX_BENCH_RUNS runs (default 5) on cores VX_BENCH_CORES (default 0,1).
# Then the second listing from the cache, with the decodes it needed
# (target: none).
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/review"
runs=${VX_BENCH_RUNS:-5}
cores=${VX_BENCH_CORES:-0,1}
count=20
mkdir -p "$data/recs"
for i in $(seq -w 1 $count); do
  f="$data/recs/NORM260323_1000$i.mp4"
  [ -s "$f" ] && continue
  "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 --style road --noise \
    --bitrate 12000 --duration 3 >/dev/null
done
files=("$data"/recs/*.mp4)
cat "${files[@]}" >/dev/null  # warm cache

stats() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f %.3f %.3f\n", a[1], m, a[NR]}'; }
ours=() peer=() cachedLine=""
for _ in $(seq "$runs"); do
  out=$(taskset -c "$cores" "$bin/bench_thumbnails" "$data/cache" "${files[@]}")
  ours+=("$(echo "$out" | awk '$1 == "make" {print $2}')")
  cachedLine=$(echo "$out" | awk '$1 == "cached"')
  rm -rf "$data/peer" && mkdir -p "$data/peer"
  s=$(date +%s.%N)
  for f in "${files[@]}"; do
    taskset -c "$cores" ffmpeg -v error -y -ss 1 -i "$f" -frames:v 1 -vf scale=160:-2 \
      "$data/peer/$(basename "$f" .mp4).jpg"
  done
  e=$(date +%s.%N)
  peer+=("$(echo "$e - $s" | bc -l)")
done
read -r omin omed omax < <(printf '%s\n' "${ours[@]}" | stats)
read -r pmin pmed pmax < <(printf '%s\n' "${peer[@]}" | stats)
printf 'thumbnails of %d recordings (1080p front at 1 s) on cores %s, min / median / max of %d runs:\n' "$count" "$cores" "$runs"
printf '  ours    %6.3f / %6.3f / %6.3f s  (%.1f ms a recording at the median)\n' "$omin" "$omed" "$omax" "$(echo "$omed * 1000 / $count" | bc -l)"
printf '  ffmpeg  %6.3f / %6.3f / %6.3f s  (%.1f ms a recording at the median)\n' "$pmin" "$pmed" "$pmax" "$(echo "$pmed * 1000 / $count" | bc -l)"
printf '  ratio of our median time to ffmpeg'"'"'s %.2f (target <= 1.0)\n' "$(echo "$omed / $pmed" | bc -l)"
read -r _ ctime cdecodes <<<"$cachedLine"
printf '  second listing from the cache: %.3f s, %d decodes\n' "$ctime" "$cdecodes"

# The trip's hand-over: three consecutive 10 s recordings (1080p30 front at
# 12 Mbit/s with noise, 720p rear) played through the trip player on cores
# VX_BENCH_CORES, the longest wall time between pictures at each hand-over
# beside the plain frame interval of one 30 s recording played alone, in the
# same run (target: a hand-over within one frame interval, 33.3 ms).
mkdir -p "$data/trip"
for n in 100000 100010 100020; do
  f="$data/trip/NORM260323_$n.mp4"
  [ -s "$f" ] || "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 \
    --style road --noise --bitrate 12000 --duration 10 >/dev/null
done
single="$data/trip/single.mp4"
[ -s "$single" ] || "$bin/make-recording" -o "$single" --pattern 1920x1080 --rear-pattern 1280x720 \
  --style road --noise --bitrate 12000 --duration 30 >/dev/null
hands=() frames=() singles=()
for _ in $(seq "$runs"); do
  out=$(taskset -c "$cores" "$bin/bench_handover" "$single" "$data"/trip/NORM*.mp4 2>/dev/null)
  singles+=("$(echo "$out" | awk '$1 == "single" {print $5}')")
  frames+=("$(echo "$out" | awk '$1 == "trip" {print $3}')")
  for h in $(echo "$out" | awk '$1 == "trip" {for (i = 4; i < NF; i += 2) print $(i + 1)}'); do
    hands+=("$h")
  done
done
read -r hmin hmed hmax < <(printf '%s\n' "${hands[@]}" | stats)
read -r fmin fmed fmax < <(printf '%s\n' "${frames[@]}" | stats)
read -r smin smed smax < <(printf '%s\n' "${singles[@]}" | stats)
printf 'trip hand-over (3 x 10 s, 1080p + 720p) on cores %s, %d runs, %d hand-overs:\n' "$cores" "$runs" "${#hands[@]}"
printf '  longest gap at a hand-over  %6.1f / %6.1f / %6.1f ms (min / median / max)\n' "$hmin" "$hmed" "$hmax"
printf '  median frame interval       %6.1f / %6.1f / %6.1f ms in the trip\n' "$fmin" "$fmed" "$fmax"
printf '  longest gap, one recording  %6.1f / %6.1f / %6.1f ms (the peer: no hand-over)\n' "$smin" "$smed" "$smax"
printf '  ratio of the median hand-over gap to the frame interval %.2f (target <= 1.0)\n' "$(echo "$hmed / $fmed" | bc -l)"
bash "$(dirname "${BASH_SOURCE[0]}")/listing.sh"
