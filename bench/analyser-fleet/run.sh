#!/usr/bin/env bash
# scripts/fleet-analyse over a fleet of simulated vehicles (a month of GPS
# logs each) with 1, 2 and 4 jobs, beside one vehicle's single run measured
# in the same run: wall time min/median/max of each, the time per vehicle,
# the speed-up over one job, and one run's peak memory (what each parallel
# job needs).
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
runs="${VX_BENCH_RUNS:-5}"
vehicles="${VX_BENCH_VEHICLES:-50}"
for tool in /usr/bin/time python3 parallel; do
  command -v "$tool" >/dev/null || { echo "analyser-fleet: $tool is not installed (scripts/setup)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/cfg" PATH="$bin:$PATH"
for s in 1 2 3 4 5; do
  "$bin/drive-log-sim" --out "$work/months/m$s" --from 2014-03-01 --days 31 --seed "$s" --kind gps >/dev/null
done
mkdir -p "$work/fleet"
for i in $(seq -w 1 "$vehicles"); do ln -s "$work/months/m$(( (10#$i % 5) + 1 ))" "$work/fleet/v$i"; done
echo "fleet: $vehicles vehicles x 31 days of GPS logs ($(du -shL "$work/months/m1" | cut -f1) each); $(nproc) cores"

once() {  # wall seconds and peak RSS (KB)
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" "$work/t" >&2; exit 1; }
  cat "$work/t"
}
for f in single j1 j2 j4; do : >"$work/$f"; done
for _ in $(seq "$runs"); do
  once Verdo_Vavud --analyse --data "$work/fleet/v01" --kind gps --from 2014-03-01 --to 2014-03-31 \
    --workdir "$work/single-wd" --json >>"$work/single"
  for j in 1 2 4; do
    once "$root/scripts/fleet-analyse" "$work/fleet" --kind gps --from 2014-03-01 --to 2014-03-31 \
      --jobs "$j" "$work/out$j" >>"$work/j$j"
  done
done
python3 - "$work" "$vehicles" "$runs" <<'PY'
import statistics, sys
work, n, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def read(name):
    rows = [l.split() for l in open("%s/%s" % (work, name)) if l.strip()]
    return [float(r[0]) for r in rows], max(int(r[1]) for r in rows)
single, mem = read("single")
print("runs: %s of each, in turns" % runs)
print("single vehicle run:  min %.3f  median %.3f  max %.3f s  peak %.1f MB" %
      (min(single), statistics.median(single), max(single), mem / 1024))
base = None
for j in (1, 2, 4):
    t, _ = read("j%d" % j)
    med = statistics.median(t)
    base = base or med
    print("fleet --jobs %d:      min %.3f  median %.3f  max %.3f s  %.3f s per vehicle  "
          "%.2fx the single run per vehicle  speed-up %.2fx over 1 job" %
          (j, min(t), med, max(t), med / n, (med / n) / statistics.median(single), base / med))
PY
