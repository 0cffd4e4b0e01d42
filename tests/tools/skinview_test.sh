#!/usr/bin/env bash
# skinview under a real X server: every dialog skin of the default pack in
# every layout mode it uses, shown live and taken as a screenshot of the
# window. Each picture must have the dialog's size (the screen's for the
# maximised layouts) and real content; the pictures stay in
# tests/screenshots/ to be looked at.
set -euo pipefail
bin="${VX_BIN_DIR:?}"
out="$PWD/screenshots"
mkdir -p "$out"
declare -A size=([MAIN]=1024x640 [NOTIFY]=420x200 [SELDRIVE]=380x170 [ABOUT]=360x210
                 [GSENSOR]=680x300 [INITSET]=400x190 [PASSCHANGE]=400x420)
screen=$( (xdpyinfo 2>/dev/null || true) | awk '/dimensions:/ {print $2}' | head -n1)
screen=${screen:-1280x1024}
shots=0
for skin in MAIN NOTIFY SELDRIVE ABOUT GSENSOR INITSET PASSCHANGE; do
  modes=$("$bin/skinview" "$bin/VXUDE.PACK" "$skin" --list-modes)
  [ -n "$modes" ] || { echo "FAIL: $skin lists no layout mode"; exit 1; }
  for mode in $modes; do
    png="$out/skinview-$skin-$mode.png"
    rm -f "$png"
    line=$("$bin/skinview" "$bin/VXUDE.PACK" "$skin" "$mode" --screenshot "$png")
    want=${size[$skin]}
    [ "$mode" = 0 ] || want=$screen
    case "$line" in
      *": $want") ;;
      *) echo "FAIL: $skin mode $mode: '$line', expected $want"; exit 1 ;;
    esac
    # A blank or uniform window compresses to almost nothing.
    bytes=$(stat -c %s "$png")
    [ "$bytes" -gt 4000 ] || { echo "FAIL: $skin mode $mode: $png is only $bytes bytes"; exit 1; }
    shots=$((shots + 1))
  done
done
# A skin the pack lacks and a bad mode are refused.
if "$bin/skinview" "$bin/VXUDE.PACK" NOSUCH --screenshot "$out/none.png" 2>/dev/null; then
  echo "FAIL: an unknown skin was shown"; exit 1
fi
if "$bin/skinview" "$bin/VXUDE.PACK" MAIN -1 2>/dev/null; then
  echo "FAIL: a negative mode was taken"; exit 1
fi
echo "skinview: $shots screenshots in $out"
