#!/usr/bin/env bash
# A playlist of 100 000 recordings (100 folders of 1 000, beside other files)
# built the way the normal tab builds it, against `find DIR -name '*.mp4' |
# sort` on the same tree, warm and cold cache (cold needs root for
# /proc/sys/vm/drop_caches; otherwise it is skipped and said so).
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/recordings"
"$bin/bench_playlist" "$data" "${VX_BENCH_RUNS:-7}"
