#!/usr/bin/env bash
# A session bus with the accessibility bus on it (started on demand by D-Bus
# activation), then the AT-SPI check of the notice dialog.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export VX_TEST_DIR="$PWD"
# The system interpreter: pyatspi is a Debian package.
exec dbus-run-session -- /usr/bin/python3 "$here/notify_a11y.py"
