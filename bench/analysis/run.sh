#!/usr/bin/env bash
# The analyser's command-line run (native page bridge, with the six CSV
# exports) on 31 days × 86 400 lines of each log kind, beside gpsbabel
# converting the same GPS files (nmea → unicsv). Wall time and peak memory of
# each, measured in this run; the targets are at most 1.0× gpsbabel's time and
# at most 64 MB peak memory.
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="${VX_BENCH_DATA:-$root/build-bench/bench-data/analysis}"
runs="${VX_BENCH_RUNS:-3}"
for tool in gpsbabel /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "analysis: $tool is not installed (scripts/setup installs it)"; exit 1; }
done

if [ ! -f "$data/20140331.gps" ] || [ ! -f "$data/20140331.csv" ]; then
  echo "generating 31 days x 86400 lines of each kind in $data ..."
  rm -rf "$data"
  "$bin/drive-log-sim" --out "$data" --from 2014-03-01 --days 31 --full-days >/dev/null
fi
lines=$(cat "$data"/*.gps | wc -l)
echo "GPS logs: $(cat "$data"/*.gps | wc -c | awk '{printf "%.0f MB", $1/1e6}'), $lines lines; CSV logs: $(cat "$data"/*.csv | wc -c | awk '{printf "%.0f MB", $1/1e6}')"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gps_files=()
for f in "$data"/*.gps; do gps_files+=(-f "$f"); done

# Runs a command $runs times; prints the best wall time (s) and the highest peak RSS (KB).
measure() {
  local best="" peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
    read -r wall rss <"$work/t"
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $wall < $best else 1)"; then best=$wall; fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $peak"
}

read -r babel_t babel_m < <(measure gpsbabel -i nmea "${gps_files[@]}" -o unicsv -F /dev/null)
read -r gps_t gps_m < <(measure "$bin/Verdo_Vavud" --analyse --data "$data" --kind gps --from 2014-03-01 --to 2014-03-31 \
  --workdir "$work/wd" --export "$work/out")
read -r csv_t csv_m < <(measure "$bin/Verdo_Vavud" --analyse --data "$data" --kind csv --from 2014-03-01 --to 2014-03-31 \
  --workdir "$work/wd" --export "$work/out")

python3 - "$babel_t" "$babel_m" "$gps_t" "$gps_m" "$csv_t" "$csv_m" <<'PY'
import sys
bt, bm, gt, gm, ct, cm = map(float, sys.argv[1:])
print(f"{'':34}{'wall s':>8}{'peak MB':>9}{'time vs gpsbabel':>18}")
print(f"{'gpsbabel nmea -> unicsv (GPS)':34}{bt:8.2f}{bm/1024:9.1f}{'1.00x':>18}")
print(f"{'Verdo_Vavud --analyse gps +export':34}{gt:8.2f}{gm/1024:9.1f}{gt/bt:17.2f}x")
print(f"{'Verdo_Vavud --analyse csv +export':34}{ct:8.2f}{cm/1024:9.1f}{ct/bt:17.2f}x")
ok = gt <= bt and ct <= bt and gm / 1024 <= 64 and cm / 1024 <= 64
print("targets (<= 1.0x gpsbabel, <= 64 MB):", "met" if ok else "NOT met")
PY
