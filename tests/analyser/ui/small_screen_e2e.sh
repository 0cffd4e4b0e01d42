#!/usr/bin/env bash
# The real analyser window on a 1366 x 768 laptop screen under Xvfb: it opens
# within the screen (its page scrolls for what does not fit), grows when made
# larger with the lists taking the room, and its screenshot is saved.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots"
mkdir -p "$shots" "${VX_TEST_TMP:-/tmp}"
work="$(mktemp -d "${VX_TEST_TMP:-/tmp}/small-screen.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_CONFIG_HOME="$work/cfg" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
[ "$sw" = 1366 ] && [ "$sh" = 768 ] || fail "the screen is ${sw}x${sh}"

"$VX_BIN_DIR/drive-log-sim" --out "$work/logs" --from 2014-03-01 --days 3 --kind csv >/dev/null
"$VX_BIN_DIR/Verdo_Vavud" --data "$work/logs" >"$work/log" 2>&1 &
pid=$!
id=$(vx_wait_window "Verdo Driving Analysis" 30) || { cat "$work/log"; fail "no window"; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$id")"
echo "window at ${X},${Y} size ${WIDTH}x${HEIGHT} on ${sw}x${sh}"
[ "$WIDTH" -le "$sw" ] && [ "$HEIGHT" -le "$sh" ] || fail "the window (${WIDTH}x${HEIGHT}) is larger than the screen"
[ "$((X + WIDTH))" -le "$sw" ] && [ "$((Y + HEIGHT))" -le "$sh" ] || fail "the window reaches past the screen"
[ "$WIDTH" -ge 900 ] && [ "$HEIGHT" -ge 600 ] || fail "the window is needlessly small: ${WIDTH}x${HEIGHT}"
vx_screenshot "$id" "$shots/analyser-1366x768.png"
# Only the height is short of the designed 992 x 802: the page scrolls up and
# down, never sideways (its bar has room of its own).
[ "$WIDTH" -gt 992 ] || fail "no room beside the page for its scroll bar: ${WIDTH}"
# Larger: the window takes it (the lists and maps grow with it).
xdotool windowsize "$id" 1360 760
sleep 1
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" -ge 1300 ] && [ "$HEIGHT" -ge 740 ] || fail "the window did not grow: ${WIDTH}x${HEIGHT}"
vx_screenshot "$id" "$shots/analyser-1366x768-larger.png"
echo "small screen: ok"
