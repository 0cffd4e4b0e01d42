#!/usr/bin/env bash
# The real Verdo_Vavud on simulated months (a month of each log kind, and a
# month of trips along real roads) gives, to the byte, the six CSV exports,
# the --json object and the text report kept in reference/. They were made by
# the analyser as it stood before its engine was split into detectors and a
# trip tracker; a change that moves a single byte of what users get (an
# event, a distance's rounding, a column) fails here and shows the diff.
# After a deliberate change of the outputs, regenerate the folder with the
# commands below and say why in the commit.
set -euo pipefail
bin="$VX_BIN_DIR"
ref="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/reference"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/reference.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
"$bin/drive-log-sim" --out "$tmp/month" --from 2014-03-01 --days 31 --seed 7 >/dev/null
"$bin/drive-log-sim" --out "$tmp/routes" --from 2014-03-01 --days 31 --routes >/dev/null
fail=0
for c in "month gps" "month csv" "routes csv"; do
  set -- $c
  name="$1-$2"
  out="$tmp/out/$name"
  mkdir -p "$out"
  "$bin/Verdo_Vavud" --analyse --data "$tmp/$1" --kind "$2" --from 2014-03-01 --to 2014-03-31 \
    --workdir "$tmp/wd" --export "$out" --json >"$out/run.json"
  "$bin/Verdo_Vavud" --analyse --data "$tmp/$1" --kind "$2" --from 2014-03-01 --to 2014-03-31 \
    --workdir "$tmp/wd" >"$out/run.txt"
  if ! diff -r "$ref/$name" "$out" >"$tmp/diff" 2>&1; then
    echo "reference_outputs: $name differs from reference/$name:"
    head -40 "$tmp/diff"
    fail=1
  fi
done
exit $fail
