#!/usr/bin/env bash
# A month of 1 Hz GPS logs (31 days x 86 400 lines) analysed through the
# analyser's window with the real map page measuring the distances, beside the
# command-line run on the same logs (native distances), both measured in this
# run. Targets: the window at most 2.0x the command line's time (goal 1.2x),
# and the window's event loop never stalled longer than 50 ms while the logs
# were read.
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="${VX_BENCH_DATA:-$root/build-bench/bench-data/analysis}"
runs="${VX_BENCH_RUNS:-3}"
[ -x "$bin/bench_analysis_window" ] || { echo "analysis-window: not built (needs Qt WebEngine)"; exit 1; }
if [ ! -f "$data/20140331.gps" ]; then
  echo "generating 31 days x 86400 lines of each kind in $data ..."
  rm -rf "$data"
  "$bin/drive-log-sim" --out "$data" --from 2014-03-01 --days 31 --full-days >/dev/null
fi
# The embedded browser runs as root only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cli_best=""
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e" -o "$work/t" "$bin/Verdo_Vavud" --analyse --data "$data" --kind gps \
    --from 2014-03-01 --to 2014-03-31 --workdir "$work/wd" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  t=$(cat "$work/t")
  if [ -z "$cli_best" ] || python3 -c "import sys; sys.exit(0 if $t < $cli_best else 1)"; then cli_best=$t; fi
done
: >"$work/window.jsonl"
for _ in $(seq "$runs"); do
  "$bin/bench_analysis_window" "$data" gps 2014-03-01 2014-03-31 2>"$work/err" >>"$work/window.jsonl" \
    || { cat "$work/err"; exit 1; }
done
python3 - "$cli_best" "$work/window.jsonl" <<'PY'
import json, sys
cli = float(sys.argv[1])
runs = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
best = min(runs, key=lambda r: r["wall_ms"])
win = best["wall_ms"] / 1000.0
stall_read = max(r["stall_reading_ms"] for r in runs)
stall_all = max(r["stall_overall_ms"] for r in runs)
print(f"{'':46}{'wall s':>8}{'vs command line':>17}")
print(f"{'Verdo_Vavud --analyse gps (native distances)':46}{cli:8.2f}{'1.00x':>17}")
print(f"{'window, map page distances (offscreen)':46}{win:8.2f}{win / cli:16.2f}x")
print(f"days {best['days']}, page round trips {best['round_trips']}, trip 0 distance {best['first_distance']} km")
print(f"longest event-loop stall: {stall_read} ms while reading, {stall_all} ms including the tabs' fill")
ok = win / cli <= 2.0 and stall_read <= 50
print("targets (<= 2.0x, goal 1.2x; stall <= 50 ms while reading):", "met" if ok else "NOT met")
PY
