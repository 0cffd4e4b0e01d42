#!/usr/bin/env bash
# The real Verdo_Vavud program on a simulated week: --json, --export, the
# default folders (criteria in XDG_CONFIG_HOME, Temp in XDG_CACHE_HOME, the
# old folder's criteria moved once), --version and a bad argument.
set -euo pipefail
bin="$VX_BIN_DIR"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/cli.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
"$bin/drive-log-sim" --out "$tmp/logs" --from 2014-03-01 --days 7 >/dev/null

export XDG_DATA_HOME="$tmp/xdg" XDG_CONFIG_HOME="$tmp/cfg" XDG_CACHE_HOME="$tmp/cache"
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-31 \
  --export "$tmp/out" --json >"$tmp/run.json"
python3 - "$tmp/run.json" "$tmp/logs/expected/gps" <<'PY'
import json, sys
o = json.load(open(sys.argv[1]))
keys = {"score", "grade", "accel_penalty", "brake_penalty", "parking_penalty", "parking_units", "parking_count",
        "parking_seconds", "accel_count", "brake_count", "accel_bands", "brake_bands", "overspeed_lines",
        "total_distance_km", "average_speed", "driving_time", "rows", "analysed"}
assert set(o) == keys, set(o) ^ keys
exp = sys.argv[2]
def count(name):
    return sum(1 for l in open(f"{exp}/{name}", "rb").read().split(b"\r\n") if l)
assert o["parking_count"] == count("Park.txt"), (o["parking_count"], count("Park.txt"))
assert o["accel_count"] == count("Accel.txt") and o["brake_count"] == count("Decel.txt")
assert len(o["rows"]) == 7 and len(o["accel_bands"]) == 4
# GPS logs are shown four hours earlier: the first day starts at 06:00:00 UTC
assert o["rows"][0]["start_date"] == "20140301" and o["rows"][0]["start_time"].startswith("020000"), o["rows"][0]
assert o["grade"] in "ABCDF" and 0 <= o["score"] <= 100
# a week of logs in a month: all of it analysed
assert o["analysed"] == {"from": "2014-03-01", "to": "2014-03-31", "capped": False, "files_left_out": 0}, o["analysed"]
PY
test "$(ls "$tmp/out" | wc -l)" = 6
head -c 40 "$tmp/out/ParkingStopping_2014-03-01~2014-03-31.csv" | grep -q "Parking / Stopping"
# the working files went to the cache folder, and Temp is gone again
test -d "$XDG_CACHE_HOME/Verdo_Vavud"
test ! -e "$XDG_CACHE_HOME/Verdo_Vavud/Temp"
test ! -e "$XDG_DATA_HOME/Verdo_Vavud/Temp"

# Criteria left in the old folder (the data home) move to the config folder
# once and are the ones used.
mkdir -p "$XDG_DATA_HOME/Verdo_Vavud"
printf 'ParkingSpeed=5\r\nParkingMinute=1\r\nParkingSecond=0\r\nUpSpeed=5\r\nDownSpeed=10\r\nUnitOfDistance=100\r\nStopingFlag=1\r\nUnitOfSpeed=0\r\nCSV_File=0\r\nDataPath=\r\n' \
  >"$XDG_DATA_HOME/Verdo_Vavud/VerdoVavud.ini"
cp "$XDG_DATA_HOME/Verdo_Vavud/VerdoVavud.ini" "$tmp/old.ini"
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-31 --json >"$tmp/moved.json"
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-31 \
  --settings "$tmp/old.ini" --workdir "$tmp/oldwd" --json >"$tmp/given.json"
cmp -s "$tmp/moved.json" "$tmp/given.json" || { echo "the moved criteria were not used"; exit 1; }
cmp -s "$tmp/run.json" "$tmp/given.json" && { echo "the criteria made no difference"; exit 1; }
cmp -s "$tmp/old.ini" "$XDG_CONFIG_HOME/Verdo_Vavud/VerdoVavud.ini"
test ! -e "$XDG_DATA_HOME/Verdo_Vavud/VerdoVavud.ini"

# text output
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind csv --from 2014-03-01 --to 2014-03-07 \
  --workdir "$tmp/wd" >"$tmp/run.txt"
grep -q '^Date and time : 2014-03-01(Sat) ~ 2014-03-07(Fri)$' "$tmp/run.txt"
grep -q '^- Score : ' "$tmp/run.txt"
grep -q '^- Grade : ' "$tmp/run.txt"

# bad arguments and no log file give a message and a non-zero exit code
set +e
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind pdf --from 2014-03-01 --to 2014-03-07 2>"$tmp/err"
test $? = 2 || exit 1
grep -q -- "--kind must be gps or csv" "$tmp/err" || exit 1
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind csv --from 2015-03-01 --to 2015-03-07 2>"$tmp/err"
test $? = 3 || exit 1
grep -qx 'Cannot find ".csv" file.' "$tmp/err" || exit 1
# A working folder whose "Temp" cannot be made: the run fails naming it.
mkdir -p "$tmp/badwd" && echo x >"$tmp/badwd/Temp"
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind csv --from 2014-03-01 --to 2014-03-07 \
  --workdir "$tmp/badwd" --export "$tmp/badout" >/dev/null 2>"$tmp/err"
test $? = 4 || exit 1
grep -qxF "Cannot write the analysis files in \"$tmp/badwd/Temp\"." "$tmp/err" || { cat "$tmp/err"; exit 1; }
grep -qx "Not a directory" "$tmp/err" || { cat "$tmp/err"; exit 1; }
test -z "$(ls -A "$tmp/badout" 2>/dev/null)" || exit 1
set -e

# Two runs at once on one working folder give the same figures as one alone.
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-07 \
  --workdir "$tmp/shared" --json >"$tmp/solo.json"
for i in 1 2 3; do
  "$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-07 \
    --workdir "$tmp/shared" --json >"$tmp/a.json" &
  a=$!
  "$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-07 \
    --workdir "$tmp/shared" --json >"$tmp/b.json" &
  b=$!
  wait $a
  wait $b
  cmp -s "$tmp/solo.json" "$tmp/a.json" || { echo "run a differs"; exit 1; }
  cmp -s "$tmp/solo.json" "$tmp/b.json" || { echo "run b differs"; exit 1; }
done
test ! -e "$tmp/shared/Temp"
"$bin/Verdo_Vavud" --version | grep -q '^Verdo_Vavud '

# A year of logs: the first 31 days are analysed, and the program says so on
# stderr, in --json and above the text report, exiting 0.
"$bin/drive-log-sim" --out "$tmp/year" --from 2014-01-01 --days 365 --kind csv >/dev/null
"$bin/Verdo_Vavud" --analyse --data "$tmp/year" --kind csv --from 2014-01-01 --to 2014-12-31 \
  --workdir "$tmp/wd" --json >"$tmp/year.json" 2>"$tmp/year.err"
said="Analysed 2014-01-01 ~ 2014-01-31 of the period 2014-01-01 ~ 2014-12-31 (at most 31 days of logs at a time; 334 log files left out)"
grep -qxF "Verdo_Vavud: $said" "$tmp/year.err" || { cat "$tmp/year.err"; exit 1; }
python3 - "$tmp/year.json" <<'PY'
import json, sys
o = json.load(open(sys.argv[1]))
assert o["analysed"] == {"from": "2014-01-01", "to": "2014-01-31", "capped": True, "files_left_out": 334}, o["analysed"]
assert len(o["rows"]) == 31
PY
"$bin/Verdo_Vavud" --analyse --data "$tmp/year" --kind csv --from 2014-01-01 --to 2014-12-31 \
  --workdir "$tmp/wd" >"$tmp/year.txt" 2>/dev/null
grep -qxF "$said" "$tmp/year.txt" || { head "$tmp/year.txt"; exit 1; }

# The command line needs only the program: the browser engine's libraries
# are not even loaded. Without the window module beside it the window (and
# the off-screen report) fail with a message naming the module, not a crash.
ldd "$bin/Verdo_Vavud" | grep -q WebEngine && { echo "the program links the browser engine"; exit 1; }
mkdir -p "$tmp/alone"
cp "$bin/Verdo_Vavud" "$tmp/alone/"
"$tmp/alone/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-07 \
  --workdir "$tmp/alone/wd" --json >"$tmp/alone.json"
cmp -s "$tmp/solo.json" "$tmp/alone.json" || { echo "the program alone analyses differently"; exit 1; }
set +e
QT_QPA_PLATFORM=offscreen "$tmp/alone/Verdo_Vavud" 2>"$tmp/err" </dev/null
test $? = 1 || { echo "the window started without its module"; exit 1; }
grep -q "Verdo_Vavud_window.so cannot be loaded" "$tmp/err" || { cat "$tmp/err"; exit 1; }
set -e

# A misspelt option is refused with the usage before any window opens.
set +e
DISPLAY= "$bin/Verdo_Vavud" --analyze >"$tmp/usage.out" 2>"$tmp/err"
test $? = 2 || { echo "--analyze did not exit 2"; exit 1; }
grep -q 'unknown argument "--analyze"' "$tmp/err" || exit 1
grep -q '^Usage: Verdo_Vavud' "$tmp/err" || exit 1
set -e
"$bin/Verdo_Vavud" --help >"$tmp/help"
grep -q -- '--pdf FILE' "$tmp/help"
test "$(grep -c '^Usage' "$tmp/help")" = 1  # one usage, not two
echo "command line run: ok"
