#!/usr/bin/env bash
# Thumbnails of 20 camera-like recordings (1080p30 front at 12 Mbit/s with
# noise, 720p30 rear, 3 s each): ours (decode the front at 1 s with the
# engine's decoders, scale to 160 wide, JPEG into the cache) beside
# `ffmpeg -ss 1 -i F -frames:v 1 -vf scale=160:-2 OUT.jpg` on the same files,
# one process per file as a list would run it, in turns, min / median / max
# of VX_BENCH_RUNS runs (default 5) on cores VX_BENCH_CORES (default 0,1).
# Then the second listing from the cache, with the decodes it needed
# (target: none). Then the trip's hand-over and the listing of a card
# (listing.sh). VX_BENCH_PART=thumbnails, handover or listing runs one alone.
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/review"
runs=${VX_BENCH_RUNS:-5}
cores=${VX_BENCH_CORES:-0,1}
count=20
thumbnails() {
  mkdir -p "$data/recs"
  for i in $(seq -w 1 $count); do
    f="$data/recs/NORM260323_1000$i.mp4"
    [ -s "$f" ] && continue
    "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 --style road --noise \
      --bitrate 12000 --duration 3 >/dev/null
  done
  files=("$data"/recs/*.mp4)
  cat "${files[@]}" >/dev/null  # warm cache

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
}

# The trip's hand-over: three consecutive 10 s recordings (1080p30 front at
# 12 Mbit/s with noise, 720p rear, sound) played through the trip player on cores
# VX_BENCH_CORES, onto surfaces that paint on the user-interface thread as
# the window's video view does, the sound into an output that keeps time as
# a sound card does (fakeaudiosink), ticked on the window's 100 ms timer. Ours:
# the interval from the last picture of one recording to the first of the
# next, as it arrived and as it was painted, at each hand-over. The peer,
# in the same process right before, in turns: one 30 s recording of the
# same footage played alone by one engine, its median interval between
# pictures (a plain frame interval) and its longest. Target: a hand-over
# within one frame interval (33.3 ms at 30 fps), so the ratio of the median
# hand-over interval to the plain frame interval is at most 1.0.
handover() {
  trip="$data/trip-sound"
  mkdir -p "$trip"
  for n in 100000 100010 100020; do
    f="$trip/NORM260323_$n.mp4"
    [ -s "$f" ] || "$bin/make-recording" -o "$f" --pattern 1920x1080 --rear-pattern 1280x720 \
      --style road --noise --bitrate 12000 --audio tone --duration 10 >/dev/null
  done
  single="$trip/single.mp4"
  [ -s "$single" ] || "$bin/make-recording" -o "$single" --pattern 1920x1080 \
    --rear-pattern 1280x720 --style road --noise --bitrate 12000 --audio tone --duration 30 >/dev/null
  cat "$single" "$trip"/NORM*.mp4 >/dev/null  # warm cache
  arrived=() painted=() intervals=() longest=() peerPaint=() peerPaint95=() peerPaintMax=() tripIntervals=() ticks=() pictures=() repeats=0
  handed=0 expected=0
  for _ in $(seq "$runs"); do
    out=$(taskset -c "$cores" "$bin/bench_handover" "$single" "$trip"/NORM*.mp4 2>/dev/null)
    intervals+=("$(echo "$out" | awk '$1 == "single" {print $3}')")
    longest+=("$(echo "$out" | awk '$1 == "single" {print $5}')")
    peerPaint+=("$(echo "$out" | awk '$1 == "single" {print $7}')")
    peerPaint95+=("$(echo "$out" | awk '$1 == "single" {print $9}')")
    peerPaintMax+=("$(echo "$out" | awk '$1 == "single" {print $11}')")
    tripIntervals+=("$(echo "$out" | awk '$1 == "trip" {print $3}')")
    ticks+=("$(echo "$out" | awk '$1 == "trip" {print $7}')")
    repeats=$((repeats + $(echo "$out" | awk '$1 == "trip" {print $9}')))
    pictures+=("$(echo "$out" | awk '$1 == "trip" {s = ""; for (i = 11; i <= NF; ++i) s = s " " $i; print s}')")
    while read -r a p; do
      arrived+=("$a")
      painted+=("$p")
    done < <(echo "$out" | awk '$1 == "handover" {print $3, $5}')
    read -r h e < <(echo "$out" | awk '$1 == "handovers" {print $2, $4}')
    handed=$((handed + h))
    expected=$((expected + e))
  done
  read -r amin amed amax < <(printf '%s\n' "${arrived[@]}" | stats)
  read -r pmin pmed pmax < <(printf '%s\n' "${painted[@]}" | stats)
  read -r imin imed imax < <(printf '%s\n' "${intervals[@]}" | stats)
  read -r lmin lmed lmax < <(printf '%s\n' "${longest[@]}" | stats)
  read -r qmin qmed qmax < <(printf '%s\n' "${peerPaint[@]}" | stats)
  read -r q95min q95med q95max < <(printf '%s\n' "${peerPaint95[@]}" | stats)
  read -r qxmin qxmed qxmax < <(printf '%s\n' "${peerPaintMax[@]}" | stats)
  read -r tmin tmed tmax < <(printf '%s\n' "${tripIntervals[@]}" | stats)
  read -r kmin kmed kmax < <(printf '%s\n' "${ticks[@]}" | stats)
  printf 'trip hand-over (3 x 10 s, 1080p30 + 720p30 + sound) on cores %s, %d runs, %d of %d hand-overs seen:\n' \
    "$cores" "$runs" "$handed" "$expected"
  printf '  ours: last picture to the next recording'"'"'s first, min / median / max\n'
  printf '    as arrived                 %6.2f / %6.2f / %6.2f ms\n' "$amin" "$amed" "$amax"
  printf '    as painted (UI thread)     %6.2f / %6.2f / %6.2f ms\n' "$pmin" "$pmed" "$pmax"
  printf '    median interval elsewhere  %6.2f / %6.2f / %6.2f ms\n' "$tmin" "$tmed" "$tmax"
  printf '    longest tick call          %6.2f / %6.2f / %6.2f ms\n' "$kmin" "$kmed" "$kmax"
  printf '    pictures per recording:%s; shown twice: %d\n' "$(printf '%s |' "${pictures[@]}")" "$repeats"
  printf '  peer: one 30 s recording played alone, min / median / max of the runs\n'
  printf '    median frame interval      %6.2f / %6.2f / %6.2f ms\n' "$imin" "$imed" "$imax"
  printf '    longest interval           %6.2f / %6.2f / %6.2f ms\n' "$lmin" "$lmed" "$lmax"
  printf '    median painted interval    %6.2f / %6.2f / %6.2f ms\n' "$qmin" "$qmed" "$qmax"
  printf '    95th percentile painted    %6.2f / %6.2f / %6.2f ms\n' "$q95min" "$q95med" "$q95max"
  printf '    longest painted interval   %6.2f / %6.2f / %6.2f ms\n' "$qxmin" "$qxmed" "$qxmax"
  ratio=$(echo "$amed / $imed" | bc -l)
  pratio=$(echo "$pmed / $imed" | bc -l)
  verdict=$(echo "$amed <= $imed" | bc -l)
  printf '  ratio of the median hand-over to the plain frame interval: %.3f arrived (%+.2f ms), %.3f painted (%+.2f ms)\n' \
    "$ratio" "$(echo "$amed - $imed" | bc -l)" "$pratio" "$(echo "$pmed - $imed" | bc -l)"
  printf '  target: the median hand-over as arrived within the plain frame interval (<= 1.0): %s\n' \
    "$([ "$verdict" = 1 ] && echo met || echo "not met")"
}

stats() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f %.3f %.3f\n", a[1], m, a[NR]}'; }
listing() { bash "$(dirname "${BASH_SOURCE[0]}")/listing.sh"; }
case "${VX_BENCH_PART:-all}" in
  thumbnails) thumbnails ;;
  handover) handover ;;
  listing) listing ;;
  *)
    thumbnails
    handover
    listing
    ;;
esac
