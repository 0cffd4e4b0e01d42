#!/usr/bin/env bash
# The analyser's PDF report beside the analysis itself: the same month of
# simulated logs run as `Verdo_Vavud --analyse --json` (the analysis alone,
# no window) and as `--analyse --pdf FILE` (the analysis in the window drawn
# off screen, then every list, the chart and the maps as vector pages).
# Wall time min/median/max of each over the runs, taken in turns in this
# run, their ratio, and the report's pages and size.
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
runs="${VX_BENCH_RUNS:-5}"
for tool in /usr/bin/time python3 pdfinfo; do
  command -v "$tool" >/dev/null || { echo "analyser-report: $tool is not installed (scripts/setup)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/drive-log-sim" --out "$work/logs" --from 2014-03-01 --days 31 --kind gps >/dev/null
export XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/cfg" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
args=(--analyse --data "$work/logs" --kind gps --from 2014-03-01 --to 2014-03-31 --workdir "$work/wd")

once() {  # wall seconds and peak RSS (KB)
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" "$work/t" >&2; exit 1; }
  cat "$work/t"
}
: >"$work/analysis"
: >"$work/pdf"
for _ in $(seq "$runs"); do
  once "$bin/Verdo_Vavud" "${args[@]}" --json >>"$work/analysis"
  once "$bin/Verdo_Vavud" "${args[@]}" --pdf "$work/report.pdf" >>"$work/pdf"
done
pages=$(pdfinfo "$work/report.pdf" | awk '/^Pages:/ {print $2}')
size=$(stat -c %s "$work/report.pdf")
python3 - "$work/analysis" "$work/pdf" "$pages" "$size" "$runs" <<'PY'
import statistics, sys
def read(p):
    rows = [l.split() for l in open(p) if l.strip()]
    return [float(r[0]) for r in rows], max(int(r[1]) for r in rows)
a, am = read(sys.argv[1])
p, pm = read(sys.argv[2])
def fmt(v):
    return "min %.3f s  median %.3f s  max %.3f s" % (min(v), statistics.median(v), max(v))
print("runs: %s each, in turns; a month of GPS logs (31 days)" % sys.argv[5])
print("analysis alone (--json):   %s  peak %.0f MB" % (fmt(a), am / 1024))
print("analysis + PDF (--pdf):    %s  peak %.0f MB" % (fmt(p), pm / 1024))
print("ratio PDF / analysis (median): %.2fx; report: %s pages, %.0f KB" %
      (statistics.median(p) / statistics.median(a), sys.argv[3], int(sys.argv[4]) / 1024))
PY
