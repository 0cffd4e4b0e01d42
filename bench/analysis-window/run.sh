#!/usr/bin/env bash
# A month of 1 Hz GPS logs (31 days x 86 400 lines) analysed through the
# analyser's window with the real map page measuring the distances, beside the
# command-line run on the same logs (native distances), both measured in this
# run, in turns. Targets: the window at most 1.2x the command line's median
# time, and the window's event loop never stalled longer than 16 ms from the
# press of Verdo to the filled tabs.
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
: >"$work/xvfb.jsonl"
# The same window on a real X server too (Xvfb), where painting goes to the
# server: the stall a user's display would see.
xvfb=""
command -v xvfb-run >/dev/null && xvfb=1
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e" -o "$work/t" "$bin/Verdo_Vavud" --analyse --data "$data" --kind gps \
    --from 2014-03-01 --to 2014-03-31 --workdir "$work/wd" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  cat "$work/t" >>"$work/cli.txt"
  "$bin/bench_analysis_window" "$data" gps 2014-03-01 2014-03-31 2>"$work/err" >>"$work/window.jsonl" \
    || { cat "$work/err"; exit 1; }
  if [ -n "$xvfb" ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$bin/bench_analysis_window" "$data" gps 2014-03-01 2014-03-31 2>"$work/err" >>"$work/xvfb.jsonl" \
      || { cat "$work/err"; exit 1; }
  fi
done
load="$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
python3 - "$work/cli.txt" "$work/window.jsonl" "$load" "$work/xvfb.jsonl" <<'PY'
import json, statistics, sys
cli = [float(l) for l in open(sys.argv[1]) if l.strip()]
runs = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
load = sys.argv[3]
xruns = [json.loads(l) for l in open(sys.argv[4]) if l.strip()]
win = [r["wall_ms"] / 1000.0 for r in runs]
def mmm(v, f="6.2f"):
    return f"{min(v):{f}} {statistics.median(v):{f}} {max(v):{f}}"
cli_med, win_med = statistics.median(cli), statistics.median(win)
ratio = win_med / cli_med
read = [r["read_ms"] / 1000.0 for r in runs]
fill = [(r["wall_ms"] - r["read_ms"]) / 1000.0 for r in runs]
drawn = [r["maps_drawn_ms"] / 1000.0 for r in runs]
stall_read = [r["stall_reading_ms"] for r in runs]
stall_all = [r["stall_overall_ms"] for r in runs]
last = runs[-1]
print(f"{len(runs)} runs in turns; machine load (1, 5, 15 min) {load} at the end")
print(f"{'wall s, min / median / max':46}  min median    max")
print(f"{'Verdo_Vavud --analyse gps (native distances)':46} {mmm(cli)}   1.00x")
print(f"{'window, press of Verdo to the filled tabs':46} {mmm(win)}  {ratio:5.2f}x (median / median)")
print(f"{'  of which the run (logs read, distances in)':46} {mmm(read)}")
print(f"{'  of which the tabs filled after the run':46} {mmm(fill, '6.3f')}")
print(f"{'pages done drawing trips and route (after)':46} {mmm(drawn)}")
if xruns:
    xwin = [r["wall_ms"] / 1000.0 for r in xruns]
    print(f"{'the same window under Xvfb (xcb)':46} {mmm(xwin)}  "
          f"{statistics.median(xwin) / cli_med:5.2f}x (median / median)")
print("peer: the command line is a whole process (start included) that reads the same logs and")
print("writes the same event files, measuring distances natively; it makes no window, no map")
print("page, no lists. The window's figure is in-process, from the press of Verdo until every")
print("list, label and page-answered address is in; the pages' drawing of the trips and the")
print("first day's route is sent without waiting and finishes later (the line above).")
print(f"days {last['days']}, page round trips {last['round_trips']}, trip 0 distance {last['first_distance']} km")
print(f"longest event-loop stall, ms (min / median / max over the runs): "
      f"{mmm(stall_read, '.0f')} while reading, {mmm(stall_all, '.0f')} press to filled tabs")
ok_ratio = ratio <= 1.2
ok_stall = max(stall_all) <= 16
idle = [r["idle_thread_gap_ms"] for r in runs]
print(f"  an idle thread's 2 ms tick in the same process, longest gap: {mmm(idle, '.0f')}"
      " (the machine's scheduling)")
if xruns:
    xstall = [r["stall_overall_ms"] for r in xruns]
    xidle = [r["idle_thread_gap_ms"] for r in xruns]
    print(f"under Xvfb, longest stall press to filled tabs, ms: {mmm(xstall, '.0f')}; "
          f"idle thread: {mmm(xidle, '.0f')}")
print(f"target <= 1.20x median: {'met' if ok_ratio else 'NOT met'} ({ratio:.2f}x); "
      f"longest stall <= 16 ms in every run: {'met' if ok_stall else 'NOT met'} ({max(stall_all)} ms)")
if xruns:
    xratio = statistics.median(xwin) / cli_med
    print(f"under Xvfb: {xratio:.2f}x ({'met' if xratio <= 1.2 else 'NOT met'}), longest stall "
          f"{max(xstall)} ms ({'met' if max(xstall) <= 16 else 'NOT met'})")
PY
