#!/usr/bin/env bash
# Each program answers --version and --help without a display, refuses an
# unknown option with its usage and code 2, opens its window with its caption
# under a real X server, and exits with code 0 when the window is closed the
# way a window manager closes it. The player's start is quiet (no browser
# engine diagnostics) and leaves no codec settings file behind.
set -euo pipefail
export VX_BUILD_TESTS_DIR="$PWD"
source "$VX_SOURCE_DIR/tests/support/xwindow.sh"
shots="$PWD/screenshots"
mkdir -p "$shots"
# A single-instance socket and settings of this test's own, so players that
# other tests run at the same time are not taken for a first instance.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
export XDG_RUNTIME_DIR="$private/run" XDG_CONFIG_HOME="$private/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The player's map is a browser engine, whose sandbox cannot run as root.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

check() { # program caption
  local prog=$1 caption=$2
  local bin="$VX_BIN_DIR/$prog"
  out=$(DISPLAY= "$bin" --version)
  [[ "$out" == "$prog "[0-9]* ]] || { echo "FAIL: $prog --version printed '$out'"; return 1; }
  DISPLAY= "$bin" --help | grep -q -- "--version" || { echo "FAIL: $prog --help"; return 1; }
  if [ "$prog" != Verdo_Vavud ]; then
    local code=0
    DISPLAY= "$bin" --bogus >"$private/bogus.out" 2>"$private/bogus.err" || code=$?
    [ "$code" = 2 ] || { echo "FAIL: $prog --bogus exited with $code, not 2"; return 1; }
    grep -q "unknown option '--bogus'" "$private/bogus.err" && grep -q "^Usage: $prog" "$private/bogus.err" ||
      { echo "FAIL: $prog --bogus did not print the usage:"; cat "$private/bogus.err"; return 1; }
    [ ! -s "$private/bogus.out" ] || { echo "FAIL: $prog --bogus wrote to standard output"; return 1; }
  fi

  "$bin" 2>"$private/$prog.err" &
  local pid=$!
  local id
  # The player asks for its login password (the default at a first start).
  if [ "$prog" = Torvane ]; then vx_login || { kill "$pid" 2>/dev/null; return 1; }; fi
  id=$(vx_wait_window "$caption" 30) || { kill "$pid" 2>/dev/null; return 1; }
  sleep 0.5
  vx_screenshot "$id" "$shots/$prog.png"
  [ -s "$shots/$prog.png" ] || { echo "FAIL: no screenshot of $prog"; return 1; }
  vx_close_window "$id"
  local code=0
  vx_wait_exit "$pid" 15 || code=$?
  [ "$code" = 0 ] || { echo "FAIL: $prog exited with $code after its window was closed"; return 1; }
  echo "ok: $prog (window '$caption', screenshot $shots/$prog.png)"
}

# The player's help: the usage once, then the keys, the environment values
# and the settings files.
help=$(DISPLAY= "$VX_BIN_DIR/Torvane" --help)
[ "$(grep -c '^Usage:' <<<"$help")" = 1 ] || { echo "FAIL: Torvane --help usage count"; exit 1; }
for want in "PageUp / PageDown" "N / Shift+N" "F11" "F1 " "Ctrl+E" "QT_LOGGING_RULES" "VX_INTERNET" "VX_SIMULATED_VOLUMES" \
  "VOZeriv Viewer/Torvane.ini" "/etc/xdg/VOZeriv Viewer/Torvane.ini"; do
  grep -qF -- "$want" <<<"$help" || { echo "FAIL: Torvane --help lacks '$want'"; exit 1; }
done
echo "ok: Torvane --help gives its usage once, the keys, the environment and the settings"

# As root without the browser's sandbox switch the player says what to do in
# one line instead of ending without a word.
if [ "$(id -u)" = 0 ]; then
  code=0
  err=$(env -u QTWEBENGINE_DISABLE_SANDBOX timeout 20 "$VX_BIN_DIR/Torvane" 2>&1 >/dev/null) || code=$?
  [ "$code" = 1 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -q "QTWEBENGINE_DISABLE_SANDBOX=1" <<<"$err" ||
    { echo "FAIL: as root without the sandbox switch: code $code, '$err'"; exit 1; }
  echo "ok: as root without the sandbox switch the player says what to do"
fi

check Torvane Torvane
# Nothing of the browser engine's set-up reached the terminal, and no codec
# settings file was written (nothing on this platform would read it).
if grep -E "qt\.webengine|Init Parameters|GL Type|^js:" "$private/Torvane.err"; then
  echo "FAIL: the player's start printed browser engine diagnostics"; exit 1
fi
[ ! -e "$XDG_CONFIG_HOME/GNU" ] || { echo "FAIL: $XDG_CONFIG_HOME/GNU was written"; exit 1; }
echo "ok: Torvane started quietly and wrote no codec settings"
# The analyser's map pages run in an embedded browser, which runs as root only
# without its sandbox (tests only).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
check Verdo_Vavud "Verdo Driving Analysis"
check Setting_2CH_k7qx "設定"

# A second player start ends with code 0 while the first keeps running.
"$VX_BIN_DIR/Torvane" &
first=$!
vx_login
id=$(vx_wait_window Torvane 30)
code=0
timeout 20 "$VX_BIN_DIR/Torvane" || code=$?
[ "$code" = 0 ] || { echo "FAIL: second Torvane start exited with $code"; kill $first; exit 1; }
kill -0 "$first" || { echo "FAIL: the first Torvane ended"; exit 1; }
vx_close_window "$id"
code=0
vx_wait_exit "$first" 15 || code=$?
[ "$code" = 0 ] || { echo "FAIL: first Torvane exited with $code"; exit 1; }
echo "ok: second Torvane start exited 0, the first went on"
