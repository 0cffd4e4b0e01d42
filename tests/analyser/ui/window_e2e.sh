#!/usr/bin/env bash
# The real Verdo_Vavud under Xvfb: choose a generated log folder and a period,
# run, click through the seven tabs taking a screenshot of each, and read the
# travel log's rows the way a screen reader does (AT-SPI).
set -euo pipefail
bin="$VX_BIN_DIR"
mkdir -p "${VX_TEST_TMP:-/tmp}"
tmp="$(mktemp -d "${VX_TEST_TMP:-/tmp}/window-e2e.XXXXXX")"
shots="$(dirname "$VX_TEST_TMP")/tests/screenshots"
mkdir -p "$shots"
cleanup() {
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  [ -n "${atspi_pid:-}" ] && kill "$atspi_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
"$bin/drive-log-sim" --out "$tmp/logs" --from 2014-03-01 --days 7 >/dev/null

# A session bus and the accessibility bus, as a desktop session has them.
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
atspi_pid=$!
sleep 0.5

export XDG_DATA_HOME="$tmp/xdg" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/cfg" \
  XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# The embedded browser runs as root only without its sandbox (tests only).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
/usr/bin/python3 "$VX_SOURCE_DIR/tests/analyser/ui/window_e2e.py" \
  "$bin/Verdo_Vavud" "$tmp/logs" "$shots" "$tmp/logs/expected"
