#!/usr/bin/env bash
# A month of 1 Hz GPS logs (31 days x 86 400 lines) analysed through the
# analyser's window with the real map page measuring the distances, beside the
# command-line run on the same logs (native distances), both measured in this
# run, in turns. Targets: the window at most 1.2x the command line's median
# time, and the window's event loop never stalled longer than 16 ms while the
# logs were read.
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="${VX_BENCH_DATA:-$root/build-bench/bench-data/analysis}"
runs="${VX_BENCH_RUNS:-5}"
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

# The command line and the window in turns, so both see the same load.
: >"$work/cli.txt"
: >"$work/window.jsonl"
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e" -o "$work/t" "$bin/Verdo_Vavud" --analyse --data "$data" --kind gps \
    --from 2014-03-01 --to 2014-03-31 --workdir "$work/wd" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  cat "$work/t" >>"$work/cli.txt"
  "$bin/bench_analysis_window" "$data" gps 2014-03-01 2014-03-31 2>"$work/err" >>"$work/window.jsonl" \
    || { cat "$work/err"; exit 1; }
done
python3 - "$work/cli.txt" "$work/window.jsonl" <<'PY'
import json, statistics, sys
cli = [float(l) for l in open(sys.argv[1]) if l.strip()]
runs = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
win = [r["wall_ms"] / 1000.0 for r in runs]
def mmm(v):
    return f"{min(v):6.2f} {statistics.median(v):6.2f} {max(v):6.2f}"
cli_med, win_med = statistics.median(cli), statistics.median(win)
stall_read = max(r["stall_reading_ms"] for r in runs)
stall_all = max(r["stall_overall_ms"] for r in runs)
last = runs[-1]
print(f"{len(runs)} runs in turns; wall s as min / median / max")
print(f"{'Verdo_Vavud --analyse gps (native distances)':46} {mmm(cli)}   1.00x")
print(f"{'window, map page distances (offscreen)':46} {mmm(win)}  {win_med / cli_med:5.2f}x (median / median)")
print("peer: the command line reads the same logs and writes the same event files, measuring")
print("distances natively; it makes no window, no map page and no lists")
print(f"days {last['days']}, page round trips {last['round_trips']}, trip 0 distance {last['first_distance']} km")
print(f"longest event-loop stall: {stall_read} ms while reading, {stall_all} ms including the tabs' fill")
ok = win_med / cli_med <= 1.2 and stall_read <= 16
print("targets (<= 1.2x median; stall <= 16 ms while reading):", "met" if ok else "NOT met")
PY
