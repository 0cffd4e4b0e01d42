#!/usr/bin/env bash
# GStreamer starts in one place only, the media layer's EnsureGStreamer, which
# also registers the engine's own decoders: a second start elsewhere in the
# programs (another EnsureGStreamer, a bare gst_init) would let the graphs it
# serves decode with the installed decoders instead. Checks the program
# sources under ROOT (default: this checkout); the tests may start GStreamer
# themselves.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}"
cd "$root"
dirs=(platform player analyser settingstool tools web skin)
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
# Definitions: the name, its parameter list and the opening brace of a body.
defs=$(grep -rnE --include='*.cpp' --include='*.h' \
  '^[[:space:]]*(static[[:space:]]+|inline[[:space:]]+)*bool[[:space:]]+([A-Za-z_:]*::)?EnsureGStreamer[[:space:]]*\([[:space:]]*\)[[:space:]]*\{' \
  "${existing[@]}" || true)
starts=$(grep -rnE --include='*.cpp' --include='*.h' '\bgst_init(_check)?[[:space:]]*\(' "${existing[@]}" || true)
fail=0
n=$(printf '%s' "$defs" | grep -c . || true)
if [ "$n" -ne 1 ] || [[ "$defs" != player/media/GStreamerStart.cpp:* ]]; then
  echo "one-gstreamer-start: want exactly one EnsureGStreamer, in player/media/GStreamerStart.cpp; found $n:" >&2
  printf '%s\n' "$defs" >&2
  fail=1
fi
others=$(printf '%s\n' "$starts" | grep -v '^player/media/GStreamerStart.cpp:' | grep . || true)
if [ -n "$others" ] || [ -z "$starts" ]; then
  echo "one-gstreamer-start: GStreamer must start only in player/media/GStreamerStart.cpp; found:" >&2
  printf '%s\n' "${starts:-(no start at all)}" >&2
  fail=1
fi
[ "$fail" -eq 0 ] && echo "one-gstreamer-start: one start, in player/media/GStreamerStart.cpp"
exit "$fail"
