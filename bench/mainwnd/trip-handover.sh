#!/usr/bin/env bash
# A trip's hand-over as the main window drives it: three consecutive 10 s
# recordings (1080p30 front at 12 Mbit/s with noise, 720p rear) played
# through the window's trip engine, asked for its hand-over every
# kHandoverPollMs (5 ms) as the window's timer does, beside the trip player
# itself polled every millisecond (bench_handover, the lower bound the
# window's timer adds to) and the plain frame interval of one 30 s recording
# played alone; in turns, min / median / max of VX_BENCH_RUNS runs (default
# 5) on cores VX_BENCH_CORES (default 0,1). Target: a hand-over within one
# frame interval at 30 fps (33.3 ms).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$bin/../bench-data/trip-window"
runs=${VX_BENCH_RUNS:-5}
cores=${VX_BENCH_CORES:-0,1}
mkdir -p "$data"
for n in 100000 100010 100020; do
  f="$data/NORM260323_$n.mp4"
  [ -s "$f" ] || "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 \
    --style road --noise --bitrate 12000 --duration 10 >/dev/null
done
single="$data/single.mp4"
[ -s "$single" ] || "$bin/make-recording" -o "$single" --pattern 1920x1080 --rear-pattern 1280x720 \
  --style road --noise --bitrate 12000 --duration 30 >/dev/null
cat "$data"/*.mp4 >/dev/null  # warm cache

stats() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f %.1f %.1f\n", a[1], m, a[NR]}'; }
window=() player=() frames=() singles=()
for _ in $(seq "$runs"); do
  out=$(taskset -c "$cores" "$bin/bench_trip_window" "$data"/NORM*.mp4 2>/dev/null)
  frames+=("$(echo "$out" | awk '$1 == "window" {print $3}')")
  for h in $(echo "$out" | awk '$1 == "window" {for (i = 4; i < NF; i += 2) print $(i + 1)}'); do
    window+=("$h")
  done
  out=$(taskset -c "$cores" "$bin/bench_handover" "$single" "$data"/NORM*.mp4 2>/dev/null)
  singles+=("$(echo "$out" | awk '$1 == "single" {print $5}')")
  # Its lines: "single interval I max M ...", then "handover arrived A ..."
  # for each hand-over.
  for h in $(echo "$out" | awk '$1 == "handover" {print $3}'); do
    player+=("$h")
  done
done
read -r wmin wmed wmax < <(printf '%s\n' "${window[@]}" | stats)
read -r pmin pmed pmax < <(printf '%s\n' "${player[@]}" | stats)
read -r fmin fmed fmax < <(printf '%s\n' "${frames[@]}" | stats)
read -r smin smed smax < <(printf '%s\n' "${singles[@]}" | stats)
printf 'trip hand-over through the window'"'"'s trip engine (3 x 10 s, 1080p + 720p) on cores %s, %d runs:\n' "$cores" "$runs"
printf '  longest gap at a hand-over, window poll 5 ms   %6.1f / %6.1f / %6.1f ms (%d hand-overs)\n' "$wmin" "$wmed" "$wmax" "${#window[@]}"
printf '  longest gap at a hand-over, trip player 1 ms   %6.1f / %6.1f / %6.1f ms (%d hand-overs)\n' "$pmin" "$pmed" "$pmax" "${#player[@]}"
printf '  median frame interval in the trip              %6.1f / %6.1f / %6.1f ms\n' "$fmin" "$fmed" "$fmax"
printf '  longest gap, one recording alone (the peer)    %6.1f / %6.1f / %6.1f ms\n' "$smin" "$smed" "$smax"
printf '  ratio of the median window hand-over gap to the frame interval %.2f (target <= 1.0)\n' "$(echo "$wmed / $fmed" | bc -l)"
