#!/usr/bin/env bash
# Skin start-up with the default pack beside the QImage-only floor; prints both
# figures and the ratio (target: at most 1.3).
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
VX_PACK="$bin/VXUDE.PACK" "$bin/bench_skin_startup" --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
ours, floor = runs["BM_StartupOurs"], runs["BM_StartupFloor"]
print(f"skin start-up (median of 5): ours {ours:.3f} ms, floor (read + QImage decode) {floor:.3f} ms, "
      f"ratio {ours / floor:.2f} (target <= 1.3)")
PY
