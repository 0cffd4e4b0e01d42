#!/usr/bin/env bash
# Verdo_Vavud --analyse … --pdf FILE with no display: A4 pages of text that
# pdftotext reads (every travel-log row and the total distance, the score
# and its explanation), the saved settings left as they were; bad arguments
# and no logs say so and write nothing.
set -euo pipefail
bin="$VX_BIN_DIR"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/pdf.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
"$bin/drive-log-sim" --out "$tmp/logs" --from 2014-03-01 --days 3 >/dev/null
export XDG_DATA_HOME="$tmp/xdg" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/cfg" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# The embedded browser runs as root only without its sandbox (tests only).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# The user's saved settings: another folder and the other kind.
mkdir -p "$tmp/wd"
printf '[Setting]\r\nDataPath=%s\r\nCSV_File=1\r\n' "$tmp/elsewhere" >"$tmp/wd/VerdoVavud.ini"
before="$(sha256sum "$tmp/wd/VerdoVavud.ini")"

"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-03 \
  --workdir "$tmp/wd" --pdf "$tmp/report.pdf" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err"; exit 1; }
grep -q "wrote $tmp/report.pdf" "$tmp/out"
test "$(sha256sum "$tmp/wd/VerdoVavud.ini")" = "$before" || { echo "settings changed"; cat "$tmp/wd/VerdoVavud.ini"; exit 1; }
test ! -e "$tmp/wd/Temp"

# The same period through the command line: its travel-log export is what
# the report's pages must carry, row by row.
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-03 \
  --workdir "$tmp/wd2" --export "$tmp/csv" --json >"$tmp/run.json"
pdftotext -layout "$tmp/report.pdf" "$tmp/report.txt"
pdfinfo "$tmp/report.pdf" >"$tmp/info"
python3 - "$tmp/report.txt" "$tmp/csv/TravelLog_2014-03-01~2014-03-03.csv" "$tmp/run.json" "$tmp/info" <<'PY'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
lines = [re.sub(r"\s+", " ", l).strip() for l in text.splitlines()]
csv = open(sys.argv[2], "rb").read().decode("cp1252").split("\r\n")
rows = [l.split(",") for l in csv if l.startswith("+")]
assert len(rows) == 6, rows
for r in rows:
    date, time, dist = r[0][1:], r[2], r[-1]
    want = " ".join(x for x in (date, time, dist) if x)
    assert any(want in l for l in lines), (want, [l for l in lines if date in l])
run = json.load(open(sys.argv[3]))
total = "%.2f" % run["total_distance_km"]
assert any(re.search(r"\bTotal " + re.escape(total) + r"\b", l) for l in lines), total
assert "Score %d / %s" % (run["score"], run["grade"]) in lines, run["score"]
assert any(l.startswith("Score: 100 - ") for l in lines)
assert "Map data \u00a9 OpenStreetMap contributors" in text
info = open(sys.argv[4]).read()
assert re.search(r"Page size:\s+595(\.\d+)? x 842", info), info
assert int(re.search(r"Pages:\s+(\d+)", info).group(1)) >= 8, info
PY

set +e
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2015-03-01 --to 2015-03-03 \
  --workdir "$tmp/wd" --pdf "$tmp/none.pdf" 2>"$tmp/err" >/dev/null
test $? = 3 || exit 1
grep -qx 'Cannot find ".gps" file.' "$tmp/err" || { cat "$tmp/err"; exit 1; }
test ! -e "$tmp/none.pdf" || exit 1
# A report path that is a link is not written through.
ln -s "$tmp/target.pdf" "$tmp/link.pdf"
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-03 \
  --workdir "$tmp/wd" --pdf "$tmp/link.pdf" 2>"$tmp/err" >/dev/null
test $? = 4 || exit 1
test ! -e "$tmp/target.pdf" || exit 1
grep -q "is a link" "$tmp/err" || exit 1
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 \
  --pdf "$tmp/x.pdf" 2>"$tmp/err" >/dev/null
test $? = 2 || exit 1
grep -q -- "--to must be a date" "$tmp/err" || exit 1
test ! -e "$tmp/x.pdf" || exit 1
set -e
echo "pdf report: ok"
