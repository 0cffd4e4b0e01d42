#!/usr/bin/env bash
# vxpack from the outside: what it builds reads back byte for byte, it refuses
# what does not fit, extract never writes outside its folder, and preview
# renders every skin of the default pack.
set -euo pipefail
bin="$VX_BIN_DIR"
work=$(mktemp -d "${VX_TEST_TMP:-/tmp}/vxpack.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The default pack round-trips: extract, rebuild, identical bytes.
"$bin/vxpack" list "$bin/VXUDE.PACK" > "$work/list.txt"
grep -q '^texts 8, images ' "$work/list.txt" || fail "list header"
grep -q 'Application_k7qx.xml' "$work/list.txt" || fail "list names the description"
[ "$(grep -c '^text ' "$work/list.txt")" = 8 ] || fail "eight text entries"
"$bin/vxpack" extract "$bin/VXUDE.PACK" "$work/x" >/dev/null
"$bin/vxpack" build "$work/x" -o "$work/again.PACK" >/dev/null
cmp -s "$bin/VXUDE.PACK" "$work/again.PACK" || fail "rebuilt pack differs"

# Names of 260 bytes or more are refused, and nothing is written. (A file
# name has at most 255 bytes here, so the long names run through a folder.)
dir=$(printf 'a%.0s' $(seq 1 130))
mkdir -p "$work/long/$dir"
name="$dir/$(printf 'b%.0s' $(seq 1 129))"
echo x > "$work/long/$name"
printf 'text %s\nimage %s\n' "$name" "$name" > "$work/long/pack.manifest"
if "$bin/vxpack" build "$work/long" -o "$work/long.PACK" 2>/dev/null; then fail "long name accepted"; fi
[ ! -e "$work/long.PACK" ] || fail "half-written pack left behind"
name="$dir/$(printf 'b%.0s' $(seq 1 128))"
echo x > "$work/long/$name"
printf 'text %s\nimage %s\n' "$name" "$name" > "$work/long/pack.manifest"
"$bin/vxpack" build "$work/long" -o "$work/ok.PACK" >/dev/null || fail "259-byte name refused"

# A pack without an image entry cannot be written.
mkdir -p "$work/noimg"; echo x > "$work/noimg/a.xml"; echo 'text a.xml' > "$work/noimg/pack.manifest"
if "$bin/vxpack" build "$work/noimg" -o "$work/noimg.PACK" 2>/dev/null; then fail "pack without images"; fi

# Entry names that climb out of the folder are refused by extract.
python3 - "$work/evil.PACK" <<'PY'
import struct, sys
entries = [("../escape.txt", b"bad"), ("ok.txt", b"good")]
images = [("/tmp/abs.png", b"x")]
out = b"VXUDE" + b"\0" * 11 + struct.pack("<ii", len(entries), len(images))
for n, d in entries + images:
    out += n.encode().ljust(260, b"\0") + struct.pack("<i", len(d))
for n, d in entries + images:
    out += d
open(sys.argv[1], "wb").write(out)
PY
mkdir -p "$work/evil/inner"
if "$bin/vxpack" extract "$work/evil.PACK" "$work/evil/inner" 2>/dev/null; then fail "unsafe names not reported"; fi
[ ! -e "$work/evil/escape.txt" ] || fail "extract wrote outside its folder"
[ "$(cat "$work/evil/inner/ok.txt")" = good ] || fail "safe entry not extracted"

# Not a pack.
echo "nope" > "$work/bad.PACK"
if "$bin/vxpack" list "$work/bad.PACK" 2>/dev/null; then fail "garbage listed"; fi

# Previews of every skin, and of the maximised main window.
for s in MAIN INITSET PASSCHANGE NOTIFY SELDRIVE GSENSOR ABOUT; do
  QT_QPA_PLATFORM=offscreen "$bin/vxpack" preview "$bin/VXUDE.PACK" "$s" 0 -o "$work/$s.png" >/dev/null 2>&1 \
    || fail "preview $s"
  [ -s "$work/$s.png" ] || fail "empty preview $s"
done
QT_QPA_PLATFORM=offscreen "$bin/vxpack" preview "$bin/VXUDE.PACK" MAIN 1 --size 1920x1080 -o "$work/max.png" 2>/dev/null \
  | grep -q '1920x1080' || fail "maximised preview size"
if QT_QPA_PLATFORM=offscreen "$bin/vxpack" preview "$bin/VXUDE.PACK" NOPE 0 -o "$work/n.png" 2>/dev/null; then
  fail "unknown skin previewed"
fi
echo "vxpack: all checks passed"
