#!/usr/bin/env bash
# A card of 1 000 recordings listed in the player's main window (offscreen,
# the shipped skin), with the rows' thumbnails and without them
# (ListThumbnails=0), one process a listing, in turns: without, with an empty
# thumbnail cache (every picture decoded in the background), and with the
# cache that run left (the second listing). Min / median / max of
# VX_BENCH_RUNS runs (default 5) on cores VX_BENCH_CORES (default 0,1); the
# ratio of the medians to the listing without (target <= 1.1), the time until
# every row held its picture, and the decodes each needed (the second
# listing: target none). Beside the wall times, the user-interface thread's
# own processor time in the listing, which a busy shared machine does not
# inflate.
#
# The card: one tiny recording (160x90, 2 s) made once and copied under
# 1 000 names, kept in the bench's data folder for the next run.
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/listing"
runs=${VX_BENCH_RUNS:-5}
cores=${VX_BENCH_CORES:-0,1}
count=1000
card="$data/card"
if [ ! -e "$card/complete" ]; then
  rm -rf "$card" && mkdir -p "$card/NORMAL"
  "$bin/make-recording" -o "$data/one.mp4" --pattern 160x90 --rear-pattern 160x90 --duration 2 \
    >/dev/null
  for i in $(seq 0 $((count - 1))); do
    # One a minute from 08:00 on 23 March 2026.
    cp "$data/one.mp4" "$card/NORMAL/$(printf 'NORM260323_%02d%02d00.mp4' $((8 + i / 60)) $((i % 60)))"
  done
  touch "$card/complete"
fi
cat "$card"/NORMAL/*.mp4 >/dev/null  # warm the page cache

stats() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f %.3f %.3f\n", a[1], m, a[NR]}'; }
field() { awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}'; }
off=() cold=() warm=() offCpu=() coldCpu=() warmCpu=() coldFill=() warmFill=() coldDecodes="" warmDecodes="" rows=""
run() { QT_QPA_PLATFORM=offscreen taskset -c "$cores" "$bin/bench_listing" "$card" "$1" "$2" 2>/dev/null; }
for _ in $(seq "$runs"); do
  out=$(run "$data/cache-off" off)
  off+=("$(echo "$out" | field list)")
  offCpu+=("$(echo "$out" | field cpu)")
  rows=$(echo "$out" | field rows)
  rm -rf "$data/cache"
  out=$(run "$data/cache" on)
  cold+=("$(echo "$out" | field list)")
  coldCpu+=("$(echo "$out" | field cpu)")
  coldFill+=("$(echo "$out" | field filled)")
  coldDecodes=$(echo "$out" | field decodes)
  out=$(run "$data/cache" on)
  warm+=("$(echo "$out" | field list)")
  warmCpu+=("$(echo "$out" | field cpu)")
  warmFill+=("$(echo "$out" | field filled)")
  warmDecodes=$(echo "$out" | field decodes)
done
if [ "$rows" != "$count" ]; then
  echo "the list held $rows rows, not $count" >&2
  exit 1
fi
read -r fmin fmed fmax < <(printf '%s\n' "${off[@]}" | stats)
read -r cmin cmed cmax < <(printf '%s\n' "${cold[@]}" | stats)
read -r wmin wmed wmax < <(printf '%s\n' "${warm[@]}" | stats)
read -r fcmin fcmed fcmax < <(printf '%s\n' "${offCpu[@]}" | stats)
read -r ccmin ccmed ccmax < <(printf '%s\n' "${coldCpu[@]}" | stats)
read -r wcmin wcmed wcmax < <(printf '%s\n' "${warmCpu[@]}" | stats)
read -r cfmin cfmed cfmax < <(printf '%s\n' "${coldFill[@]}" | stats)
read -r wfmin wfmed wfmax < <(printf '%s\n' "${warmFill[@]}" | stats)
printf 'listing a card of %s recordings in the main window on cores %s, min / median / max of %d runs:\n' "$rows" "$cores" "$runs"
printf '  without thumbnails               %8.1f / %8.1f / %8.1f ms\n' "$fmin" "$fmed" "$fmax"
printf '  with, empty cache                %8.1f / %8.1f / %8.1f ms  (ratio %.2f, target <= 1.1)\n' "$cmin" "$cmed" "$cmax" "$(echo "$cmed / $fmed" | bc -l)"
printf '  with, the cache of the run before %7.1f / %8.1f / %8.1f ms  (ratio %.2f, target <= 1.1)\n' "$wmin" "$wmed" "$wmax" "$(echo "$wmed / $fmed" | bc -l)"
printf 'the user-interface thread'"'"'s own processor time in the listing (other work on the machine does not count):\n'
printf '  without thumbnails               %8.1f / %8.1f / %8.1f ms\n' "$fcmin" "$fcmed" "$fcmax"
printf '  with, empty cache                %8.1f / %8.1f / %8.1f ms  (ratio %.2f)\n' "$ccmin" "$ccmed" "$ccmax" "$(echo "$ccmed / $fcmed" | bc -l)"
printf '  with, the cache of the run before %7.1f / %8.1f / %8.1f ms  (ratio %.2f)\n' "$wcmin" "$wcmed" "$wcmax" "$(echo "$wcmed / $fcmed" | bc -l)"
printf '  every row holding its picture: empty cache %.0f / %.0f / %.0f ms with %s decodes; from the cache %.0f / %.0f / %.0f ms with %s decodes (target 0)\n' \
  "$cfmin" "$cfmed" "$cfmax" "$coldDecodes" "$wfmin" "$wfmed" "$wfmax" "$warmDecodes"
