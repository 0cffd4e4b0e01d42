#!/usr/bin/env bash
# scripts/fleet-analyse over 50 simulated vehicles × 31 days with 4 jobs:
# one JSON line per vehicle equal to that vehicle's own run, the CSV rows,
# and a vehicle whose folder cannot be read named in the failure while the
# others still land.
set -euo pipefail
bin="$VX_BIN_DIR"
src="$VX_SOURCE_DIR"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/fleet.XXXXXX")"
trap 'chmod -R u+rwx "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/xdg" XDG_CONFIG_HOME="$tmp/cfg" XDG_CACHE_HOME="$tmp/cache"
export PATH="$bin:$PATH"

# Five distinct months of logs; the 50 vehicles are links to them in turn
# (each vehicle still has its own run and working folder).
for s in 1 2 3 4 5; do
  "$bin/drive-log-sim" --out "$tmp/months/m$s" --from 2014-03-01 --days 31 --seed "$s" --kind gps >/dev/null
done
mkdir -p "$tmp/fleet"
for i in $(seq -w 1 50); do
  ln -s "$tmp/months/m$(( (10#$i % 5) + 1 ))" "$tmp/fleet/car $i"
done

"$src/scripts/fleet-analyse" "$tmp/fleet" --kind gps --from 2014-03-01 --to 2014-03-31 --jobs 4 \
  "$tmp/out" >"$tmp/stdout" 2>"$tmp/stderr" || { cat "$tmp/stderr"; exit 1; }
grep -q "50 vehicles, 50 analysed, 0 failed" "$tmp/stdout"

# Each vehicle's own run, as one would make it by hand.
for i in $(seq -w 1 50); do
  Verdo_Vavud --analyse --data "$tmp/fleet/car $i" --kind gps --from 2014-03-01 --to 2014-03-31 \
    --workdir "$tmp/single/$i" --json >"$tmp/single-$i.json"
done
python3 - "$tmp" <<'PY'
import csv, json, sys
tmp = sys.argv[1]
lines = open(tmp + "/out/fleet.jsonl", encoding="utf-8").read().splitlines()
assert len(lines) == 50, len(lines)
rows = list(csv.DictReader(open(tmp + "/out/fleet.csv", encoding="utf-8")))
assert len(rows) == 50, len(rows)
distinct = set()
for n, (line, row) in enumerate(zip(lines, rows), 1):
    o = json.loads(line)
    name = "car %02d" % n
    assert o["vehicle"] == name, (o["vehicle"], name)
    own = json.load(open("%s/single-%02d.json" % (tmp, n)))
    assert o["analysis"] == own, name
    assert row["vehicle"] == name and row["error"] == ""
    assert row["distance_km"] == "%.2f" % own["total_distance_km"], (row, own["total_distance_km"])
    assert row["driving_time"] == own["driving_time"]
    assert int(row["score"]) == own["score"] and row["grade"] == own["grade"]
    assert int(row["parking_count"]) == own["parking_count"]
    distinct.add(own["total_distance_km"])
assert len(distinct) == 5, distinct  # the five months really differ
PY

# A vehicle whose folder cannot be read: named, and the others still land.
mkdir -p "$tmp/fleet/car 99"
if [ "$(id -u)" = 0 ]; then
  # root reads any folder: a link that leads nowhere cannot be read either.
  rmdir "$tmp/fleet/car 99" && ln -s "$tmp/gone" "$tmp/fleet/car 99"
else
  cp "$tmp/months/m1/"*.gps "$tmp/fleet/car 99/" && chmod 000 "$tmp/fleet/car 99"
fi
set +e
"$src/scripts/fleet-analyse" "$tmp/fleet" --kind gps --from 2014-03-01 --to 2014-03-31 --jobs 4 \
  "$tmp/out" >"$tmp/stdout" 2>"$tmp/stderr"
code=$?
set -e
test "$code" = 1 || { echo "exit $code with a failed vehicle"; cat "$tmp/stderr"; exit 1; }
grep -q '^fleet-analyse: car 99 failed: ' "$tmp/stderr" || { cat "$tmp/stderr"; exit 1; }
test "$(grep -c 'failed:' "$tmp/stderr")" = 1
python3 - "$tmp/out/fleet.jsonl" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert len(lines) == 51
bad = [l for l in lines if "error" in l]
assert [l["vehicle"] for l in bad] == ["car 99"], bad
assert bad[0]["error"], bad
assert sum(1 for l in lines if "analysis" in l) == 50
PY

# Bad arguments: the usage and exit 2, nothing run.
set +e
"$src/scripts/fleet-analyse" "$tmp/fleet" --kind xls --from 2014-03-01 --to 2014-03-31 "$tmp/o2" 2>"$tmp/err"
test $? = 2 || exit 1
grep -q "^Usage: fleet-analyse" "$tmp/err" || exit 1
"$src/scripts/fleet-analyse" "$tmp/fleet" --kind gps --from 2014-03-01 "$tmp/o2" 2>/dev/null
test $? = 2 || exit 1
set -e
test ! -e "$tmp/o2"
echo "fleet analyse: ok"
