# Helpers for end-to-end scripts that drive real windows under Xvfb.
# Source this file; it needs DISPLAY (tests run under tests/support/run-xvfb).

# vx_wait_window NAME [SECONDS]: prints the id of the first visible window whose
# title is exactly NAME, waiting for it to appear.
vx_wait_window() {
  local name=$1 limit=${2:-20} id=""
  local end=$((SECONDS + limit))
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  echo "window '$name' did not appear within ${limit}s" >&2
  return 1
}

# vx_screenshot ID OUT.png: saves the window's contents as a PNG. A window
# that has gone fails the call: import, given an id it cannot find, would
# otherwise wait for a click choosing another window, and the test would hang.
vx_screenshot() {
  xdotool getwindowgeometry "$1" >/dev/null 2>&1 || {
    echo "vx_screenshot: window $1 is gone" >&2
    return 1
  }
  timeout 30 import -window "$1" "$2"
}

# vx_close_window ID: asks the window to close, as a window manager's close button does.
vx_close_window() {
  "$VX_BUILD_TESTS_DIR/vx-xclose" "$1"
}

# vx_wait_exit PID [SECONDS]: waits for the process to end; prints its exit code.
vx_wait_exit() {
  local pid=$1 limit=${2:-10}
  local end=$((SECONDS + limit))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then echo "process $pid did not exit within ${limit}s" >&2; return 1; fi
    sleep 0.1
  done
  wait "$pid"
}

# vx_login [PASSWORD] [SECONDS]: answers the player's login dialog (window
# "パスワード"): clicks into its entry field, types the password (default: the
# build's default login password 000000) and presses Enter.
vx_login() {
  local pw=${1:-000000} limit=${2:-30} dlg
  dlg=$(vx_wait_window "パスワード" "$limit") || return 1
  sleep 0.3
  xdotool mousemove --window "$dlg" 200 90 click 1
  sleep 0.2
  xdotool type --delay 20 "$pw"
  xdotool key Return
}
