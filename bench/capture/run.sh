#!/usr/bin/env bash
# Export copy of a 2 GB recording beside cp on the same disk, in the same run:
# our copy (chunks, progress, flushed to the device, renamed into place)
# against cp followed by sync of the copy (what it takes for cp's copy to be
# on the device as ours is), against cp alone, and against dd writing past the
# cache (the device's own speed). The source stays cached.
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
data="$bin/../bench-data/capture"
mkdir -p "$data"
"$bin/bench_clip_copy" "$data" "${VX_BENCH_RUNS:-3}"
