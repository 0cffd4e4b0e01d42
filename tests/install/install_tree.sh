#!/usr/bin/env bash
# The installed tree as a distribution or a user gets it: `cmake --install`
# into a staging prefix lays out bin/, lib/torvane, share/torvane, the
# documents, menu entries, icons, metainfo and manual pages, with no benchmark
# or test program; the desktop files and metainfo pass their validators and
# every manual page renders. The prefix is then moved as a whole, and the
# programs run from there find their data under share/torvane: the analyser's
# command-line analysis gives the same JSON as the build tree's, and each
# program opens its window.
set -euo pipefail
build="$(cd "$PWD/.." && pwd)"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/install.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/a/usr" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
usr="$tmp/a/usr"

# bin/ holds exactly the programs and the tools users call.
programs="Setting_2CH_k7qx Torvane Verdo_Vavud"
tools="drive-log-sim evidence-pack export-clip make-demo-card make-recording playrec recording-info skinview vxpack"
want=""
for p in $programs $tools; do [ -x "$build/bin/$p" ] && want="$want $p"; done
have=$(cd "$usr/bin" && ls | sort | tr '\n' ' ')
want=$(echo $want | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$have" = "$want" ] || fail "bin/ holds '$have', expected '$want'"
for p in $programs; do [ -x "$usr/bin/$p" ] || fail "no $p in bin/"; done

# No benchmark or test program anywhere in the tree.
for f in "$build"/bin/bench_* "$build"/tests/*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  if find "$tmp/a" -name "$name" | grep -q .; then fail "test or benchmark program $name installed"; fi
done

for f in lib/torvane/Verdo_Vavud_window.so lib/torvane/Torvane_map.so share/torvane/VXUDE.PACK share/torvane/VXUDE_en.PACK \
         share/torvane/translations/Torvane_en.qm share/torvane/translations/Verdo_Vavud_ja.qm \
         share/torvane/translations/Setting_2CH_k7qx_en.qm share/torvane/web/map.html \
         share/torvane/web/GoogleMap.html share/torvane/web/GoogleMapWide.html share/torvane/web/mappage.js \
         share/torvane/web/leaflet/leaflet.js share/torvane/web/leaflet/leaflet.css \
         share/torvane/web/leaflet/images/marker-icon.png share/doc/torvane/README.md \
         share/doc/torvane/copyright share/doc/torvane/changelog.gz; do
  [ -s "$usr/$f" ] || fail "$f missing or empty"
done
for p in $programs; do
  for f in share/applications/$p.desktop share/icons/hicolor/scalable/apps/$p.svg \
           share/metainfo/jp.vozeriv.$p.metainfo.xml share/man/man1/$p.1.gz; do
    [ -s "$usr/$f" ] || fail "$f missing"
  done
done
# Data and documents are not beside the programs any more.
for f in VXUDE.PACK README.md web Verdo_Vavud_window.so Torvane_map.so; do
  [ ! -e "$usr/bin/$f" ] || fail "$f installed in bin/"
done

# Validators, and every page renders with its name section.
for f in "$usr"/share/applications/*.desktop; do
  desktop-file-validate "$f" || fail "desktop-file-validate $(basename "$f")"
  grep -q "^Name\[ja\]=\|^GenericName\[ja\]=" "$f" || fail "$(basename "$f") has no Japanese name"
done
for f in "$usr"/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" >"$tmp/as.log" 2>&1 || { cat "$tmp/as.log"; fail "appstreamcli validate $(basename "$f")"; }
done
n=0
for f in "$usr"/share/man/man1/*.1.gz; do
  page=$(MANWIDTH=80 man -l "$f" 2>"$tmp/man.err") || { cat "$tmp/man.err"; fail "man -l $(basename "$f")"; }
  prog=$(basename "$f" .1.gz)
  grep -q "^NAME" <<<"$page" || fail "$(basename "$f") has no NAME section"
  grep -q "$prog" <<<"$page" || fail "$(basename "$f") does not name $prog"
  n=$((n + 1))
done
for p in $want; do [ -s "$usr/share/man/man1/$p.1.gz" ] || fail "no manual page for $p"; done

# The prefix moved as a whole still works.
mv "$tmp/a" "$tmp/b"
usr="$tmp/b/usr"
"$build/bin/drive-log-sim" --out "$tmp/logs" --from 2014-03-01 --days 3 >/dev/null
export XDG_DATA_HOME="$tmp/xdg"
args=(--analyse --data "$tmp/logs" --kind gps --from 2014-03-01 --to 2014-03-31 --json)
"$build/bin/Verdo_Vavud" "${args[@]}" >"$tmp/build.json"
"$usr/bin/Verdo_Vavud" "${args[@]}" >"$tmp/installed.json"
grep -q '"score"' "$tmp/installed.json" || fail "no analysis from the installed analyser"
cmp "$tmp/build.json" "$tmp/installed.json" || fail "the installed analyser's JSON differs from the build tree's"
echo "ok: layout, validators, $n manual pages, the same analysis from the moved prefix"

# Each installed program opens its window: the player needs its pack and
# description from share/torvane, the analyser its window module from
# lib/torvane, as nothing of them is beside the programs.
mkdir -p "$tmp/run"
ln -s "$build/tests/vx-xclose" "$tmp/run/vx-xclose"
(cd "$tmp/run" && VX_BIN_DIR="$usr/bin" bash "$VX_SOURCE_DIR/tests/e2e/programs_start.sh")
echo "ok: the installed programs open their windows"

# Installed, the English pack is found under share/torvane as well: with
# Language=en the installed player's login asks in English.
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
mkdir -p "$tmp/en/config/VOZeriv Viewer" && mkdir -m 700 "$tmp/en/run"
printf '[Settings]\nLanguage=en\n' >"$tmp/en/config/VOZeriv Viewer/Torvane.ini"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
XDG_CONFIG_HOME="$tmp/en/config" XDG_RUNTIME_DIR="$tmp/en/run" "$usr/bin/Torvane" &
pid=$!
if ! vx_wait_window Password 30 >/dev/null; then
  kill "$pid" 2>/dev/null
  fail "the installed player shows no English login"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "ok: the installed player speaks English with Language=en"
