#!/usr/bin/env bash
# The analyser's command-line run (native page bridge, with the six CSV
# exports) on 31 days × 86 400 lines of each log kind, beside an awk one-liner
# that splits the same lines at their commas and sums the speeds (the least
# any tool reading these logs must do). Wall time and peak memory of each,
# measured in this run; the targets are at most 1.0× the one-liner's time and
# a peak memory of about 20 MB (at most 24 MB).
set -euo pipefail
root="${VX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="${VX_BENCH_DATA:-$root/build-bench/bench-data/analysis}"
runs="${VX_BENCH_RUNS:-7}"
for tool in awk /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "analysis: $tool is not installed (scripts/setup installs it)"; exit 1; }
done

if [ ! -f "$data/20140331.gps" ] || [ ! -f "$data/20140331.csv" ]; then
  echo "generating 31 days x 86400 lines of each kind in $data ..."
  rm -rf "$data"
  "$bin/drive-log-sim" --out "$data" --from 2014-03-01 --days 31 --full-days >/dev/null
fi
lines=$(cat "$data"/*.gps | wc -l)
echo "GPS logs: $(cat "$data"/*.gps | wc -c | awk '{printf "%.0f MB", $1/1e6}'), $lines lines; CSV logs: $(cat "$data"/*.csv | wc -c | awk '{printf "%.0f MB", $1/1e6}')"
echo "awk is $(readlink -f "$(command -v awk)")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The one-liners: valid fixes' speed over ground (field 8) of every GPS
# sentence line, and valid rows' speed (field 6) of every CSV row.
awk_gps=(awk -F, '$1 == "$GPRMC" && $3 == "A" { s += $8 } END { print s }')
awk_csv=(awk -F, '$2 == "1" { s += $6 } END { print s }')

# One timed run: prints the wall time (s), the peak RSS (KB) and the CPU
# time (user + system, s).
once() {
  /usr/bin/time -f "%e %M %U %S" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  read -r w m u s <"$work/t"
  echo "$w $m $(python3 -c "print($u + $s)")"
}
# Ours and the one-liner, alternately, $runs times each (so both see the same
# machine); prints the best wall time and CPU time of each and our highest
# peak RSS.
pair() {
  local kind=$1
  shift
  local -a peer=("$@")
  local ob="" oc="" pb="" pc="" peak=0
  min() { if [ -z "$1" ] || python3 -c "import sys; sys.exit(0 if $2 < $1 else 1)"; then echo "$2"; else echo "$1"; fi; }
  for _ in $(seq "$runs"); do
    read -r ow orss ocpu < <(once "$bin/Verdo_Vavud" --analyse --data "$data" --kind "$kind" \
      --from 2014-03-01 --to 2014-03-31 --workdir "$work/wd" --export "$work/out")
    read -r pw _ pcpu < <(once "${peer[@]}" "$data"/*."$kind")
    ob=$(min "$ob" "$ow"); oc=$(min "$oc" "$ocpu"); pb=$(min "$pb" "$pw"); pc=$(min "$pc" "$pcpu")
    [ "$orss" -gt "$peak" ] && peak=$orss
  done
  echo "$ob $peak $pb $oc $pc"
}

read -r gps_t gps_m awk_gps_t gps_c awk_gps_c < <(pair gps "${awk_gps[@]}")
read -r csv_t csv_m awk_csv_t csv_c awk_csv_c < <(pair csv "${awk_csv[@]}")

python3 - "$gps_t" "$gps_m" "$awk_gps_t" "$csv_t" "$csv_m" "$awk_csv_t" \
  "$gps_c" "$awk_gps_c" "$csv_c" "$awk_csv_c" <<'PY'
import sys
gt, gm, ag, ct, cm, ac, gc, agc, cc, acc = map(float, sys.argv[1:])
print(f"best of the runs; load average {open('/proc/loadavg').read().split()[0]}")
print(f"{'':40}{'wall s':>8}{'cpu s':>7}{'peak MB':>9}{'ours/awk wall':>15}{'cpu':>7}")
print(f"{'awk one-liner (GPS: split, sum speeds)':40}{ag:8.2f}{agc:7.2f}")
print(f"{'Verdo_Vavud --analyse gps +export':40}{gt:8.2f}{gc:7.2f}{gm/1024:9.1f}{gt/ag:14.2f}x{gc/agc:6.2f}x")
print(f"{'awk one-liner (CSV: split, sum speeds)':40}{ac:8.2f}{acc:7.2f}")
print(f"{'Verdo_Vavud --analyse csv +export':40}{ct:8.2f}{cc:7.2f}{cm/1024:9.1f}{ct/ac:14.2f}x{cc/acc:6.2f}x")
ok = gt <= ag and ct <= ac and gm / 1024 <= 24 and cm / 1024 <= 24
print("targets (<= 1.0x the awk one-liner, peak <= 24 MB):", "met" if ok else "NOT met")
PY
