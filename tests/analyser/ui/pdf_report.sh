#!/usr/bin/env bash
# Verdo_Vavud --analyse … --pdf FILE with no display: a two-page landscape PDF
# of the chosen tab and the score sheet; bad arguments and no logs say so.
set -euo pipefail
bin="$VX_BIN_DIR"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/pdf.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
"$bin/drive-log-sim" --out "$tmp/logs" --from 2014-03-01 --days 3 >/dev/null
export XDG_DATA_HOME="$tmp/xdg" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# The embedded browser runs as root only without its sandbox (tests only).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-03 \
  --workdir "$tmp/wd" --tab 5 --pdf "$tmp/report.pdf" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err"; exit 1; }
grep -q "wrote $tmp/report.pdf" "$tmp/out"
python3 - "$tmp/report.pdf" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
pages = re.findall(rb"/Type\s*/Page[^s]", data)
assert len(pages) == 2, len(pages)
for w, h in re.findall(rb"/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\]", data):
    assert float(w) > float(h), (w, h)  # landscape
assert len(re.findall(rb"/Subtype\s*/Image", data)) >= 2
assert b"/Width 992" in data and b"/Height 802" in data
PY
test ! -e "$tmp/wd/Temp"
set +e
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2015-03-01 --to 2015-03-03 \
  --workdir "$tmp/wd" --pdf "$tmp/none.pdf" 2>"$tmp/err" >/dev/null
test $? = 3 || exit 1
grep -qx 'Cannot find ".gps" file.' "$tmp/err" || exit 1
test ! -e "$tmp/none.pdf" || exit 1
"$bin/Verdo_Vavud" --analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-03 \
  --tab 9 --pdf "$tmp/x.pdf" 2>"$tmp/err" >/dev/null
test $? = 2 || exit 1
set -e
echo "pdf report: ok"
