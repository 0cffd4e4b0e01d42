#!/usr/bin/env bash
# The real player window's memory at its normal size on a 1920 × 1080 X screen
# (Xvfb), playing the playback benchmark's camera-like recording (front
# 1080p30 + rear 720p30 Constrained Baseline H.264, AAC) for VX_BENCH_SECONDS
# (default 20) at 1.0×, audio into silence, beside two mpv playing the same
# streams in the same windows (each video view on screen an `mpv --vo=x11`
# window of the view's size at its place, a hidden view an mpv that decodes
# and shows nothing, --vo=null; the front one with the audio into a null
# output). Three cases of ours, each beside its own mpv pair, in turns, in
# each of VX_BENCH_RUNS runs (at least 5):
#   nomap     the recording without positions: the map is never needed;
#   gps       the same pictures with positions (online), the map never shown:
#             its browser engine is readied for a map that may come;
#   map       the recording with positions, the map shown in the rear
#             picture's area (as the user clicks it) 2 s after the recording
#             was opened: mpv shows the rear stream nowhere then.
# Figures: peak resident memory of our process (the map's renderer and helper
# processes given beside it, "+ helpers"), the sum of the two mpv's peaks,
# min/median/max and the ratio of the medians; and the time from showing the
# map until its page has loaded. Target: nomap ≤ 1.0× two mpv.
# Called by run.sh; on its own: bash bench/mainwnd/window-memory.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data"
rec="$data/drive-baseline.mp4"
cores=${VX_BENCH_CORES:-0,1}
runs=${VX_BENCH_RUNS:-5}
((runs >= 5)) || runs=5
secs=${VX_BENCH_SECONDS:-20}
[ -s "$rec" ] || { echo "window-memory: no recording (run 'bash bench/run playback' once first)"; exit 1; }
command -v mpv >/dev/null || { echo "window-memory: mpv is not installed (scripts/setup)"; exit 1; }

if [ -z "${VX_BENCH_IN_XVFB:-}" ]; then
  VX_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "${BASH_SOURCE[0]}" "$@"
fi

# The same recording with a drive's positions (one fix a second), made once.
gps="$data/drive-baseline-gps.mp4"
if [ ! -s "$gps" ]; then
  echo "making the 60 s recording with positions (once) ..." >&2
  python3 - "$data/drive.nmea" <<'EOF'
import sys
def ck(s):
    c = 0
    for ch in s:
        c ^= ord(ch)
    return "%02X" % c
def dm(v, w):
    d = int(v)
    return "%0*d%07.4f" % (w, d, (v - d) * 60)
with open(sys.argv[1], "w") as f:
    for i in range(61):
        body = "GPRMC,0830%02d.00,A,%s,N,%s,E,32.4,45.0,050514,,,A" % (
            i, dm(35.681236 + i * 0.00012, 2), dm(139.767125 + i * 0.00015, 3))
        f.write("$%s*%s\r\n" % (body, ck(body)))
EOF
  "$bin/make-recording" -o "$gps.part.mp4" --pattern 1920x1080 --rear-pattern 1280x720 --style road \
    --noise --bitrate 15000 --audio tone --duration 60 --fps 30 --nmea "$data/drive.nmea" >/dev/null
  mv "$gps.part.mp4" "$gps"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The map counts as online (its page is local; tiles stay blank).
export VX_INTERNET=on VX_AUDIO_OUTPUT=none
# The map's browser engine runs as root only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cputree() { python3 "$root/bench/mainwnd/cputree.py" "$@"; }
# Each recording alone in its folder, under a name the player lists.
mkdir -p "$data/mainwnd" "$data/mainwnd-gps"
ln -sf "$rec" "$data/mainwnd/NORM140503_083000.mp4"
ln -sf "$gps" "$data/mainwnd-gps/NORM140503_083000.mp4"

ncores=$(taskset -c "$cores" nproc)
t1080=$(( 4 < ncores ? 4 : ncores )); t720=$(( 2 < ncores ? 2 : ncores ))
cat "$rec" "$gps" >/dev/null  # warm cache
lua="$root/bench/playback/mpv-frames.lua"
mpv_output() { # "x y w h shown" → the view's video output options
  if [ "$5" = 1 ]; then echo "--vo=x11 --force-window=yes --geometry=${3}x${4}+${1}+${2}"; else echo "--vo=null"; fi
}

# one CASE FILE MAP: ours, then its mpv pair; appends "ours helpers mpv map_ms"
# to $work/CASE.txt.
one() {
  local name=$1 file=$2 map=$3
  cputree "$work/ours-cpu.txt" -- taskset -c "$cores" "$bin/bench_mainwnd" window "$file" "$map" "$secs" \
    >"$work/ours.txt" 2>"$work/ours.err" || { echo "window-memory: our $name run failed:"; tail -5 "$work/ours.err"; exit 1; }
  local om oh
  read -r _ _ _ _ _ _ _ _ _ om _ oh <"$work/ours-cpu.txt"
  local fx fy fw fh fs rx ry rw rh rs ms
  read -r _ _ _ fx _ fy _ fw _ fh _ fs _ <<<"$(grep '^view front' "$work/ours.txt")"
  read -r _ _ _ rx _ ry _ rw _ rh _ rs _ <<<"$(grep '^view rear' "$work/ours.txt")"
  ms=$(awk '/^map loaded/ {print $5}' "$work/ours.txt")
  grep -q "^engine loaded $([ "$name" = nomap ] && echo 0 || echo 1)" "$work/ours.txt" ||
    { echo "window-memory: $name: the engine's state is not as expected: $(grep '^engine' "$work/ours.txt")"; exit 1; }
  local mpv_common=(--no-config --hwdec=no --no-osc --no-input-default-bindings --no-terminal
    --script="$lua" --no-border --keep-open=no --length="$secs" "$file")
  # shellcheck disable=SC2046
  cputree "$work/mpv1-cpu.txt" -- taskset -c "$cores" \
    mpv --vid=1 --aid=1 --ao=null --vd-lavc-threads="$t1080" $(mpv_output "$fx" "$fy" "$fw" "$fh" "$fs") \
    "${mpv_common[@]}" >"$work/mpv1.txt" 2>&1 &
  local p1=$!
  # shellcheck disable=SC2046
  cputree "$work/mpv2-cpu.txt" -- taskset -c "$cores" \
    mpv --vid=2 --no-audio --vd-lavc-threads="$t720" $(mpv_output "$rx" "$ry" "$rw" "$rh" "$rs") \
    "${mpv_common[@]}" >"$work/mpv2.txt" 2>&1 &
  local p2=$!
  wait "$p1" "$p2"
  local m1 m2
  read -r _ _ _ _ _ _ _ _ _ m1 _ <"$work/mpv1-cpu.txt"
  read -r _ _ _ _ _ _ _ _ _ m2 _ <"$work/mpv2-cpu.txt"
  echo "$om $oh $((m1 + m2)) ${ms:-0}" >>"$work/$name.txt"
  if [ ! -e "$work/$name.views" ]; then
    printf 'window %s: front view %sx%s+%s+%s (shown %s), rear view %sx%s+%s+%s (shown %s); the mpv pair gets the same windows\n' \
      "$name" "$fw" "$fh" "$fx" "$fy" "$fs" "$rw" "$rh" "$rx" "$ry" "$rs" >"$work/$name.views"
  fi
}

for _ in $(seq "$runs"); do
  one nomap "$data/mainwnd/NORM140503_083000.mp4" nomap
  one gps "$data/mainwnd-gps/NORM140503_083000.mp4" nomap
  one map "$data/mainwnd-gps/NORM140503_083000.mp4" map
done

mmm() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%s/%s/%s", a[1], m, a[NR]}'; }
med() { sort -g | awk '{a[NR]=$1} END {print (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}'; }
for name in nomap gps map; do
  cat "$work/$name.views"
  ours=$(cut -d' ' -f1 "$work/$name.txt" | mmm); helpers=$(cut -d' ' -f2 "$work/$name.txt" | mmm)
  peer=$(cut -d' ' -f3 "$work/$name.txt" | mmm)
  r=$(awk -v a="$(cut -d' ' -f1 "$work/$name.txt" | med)" -v b="$(cut -d' ' -f3 "$work/$name.txt" | med)" 'BEGIN {printf "%.2f", a / b}')
  case $name in
    nomap) what="recording without positions, map never needed (target ≤ 1.0)" ;;
    gps) what="recording with positions online, map never shown (engine readied)" ;;
    map) what="recording with positions, map shown in the rear area" ;;
  esac
  printf 'window memory, %s, %d runs of %d s (min/median/max MB): ours %s (+ helpers %s), two mpv %s, ratio of medians %s\n' \
    "$what" "$runs" "$secs" "$ours" "$helpers" "$peer" "$r"
done
printf 'first map in the window (showing it → its page loaded, engine readied while the recording played; min/median/max ms): %s\n' \
  "$(cut -d' ' -f4 "$work/map.txt" | mmm)"
echo "(ours is one process; with the map its page's renderer and the engine's helpers are separate processes, given as + helpers; mpv is two processes, their peaks added; load now: $(cut -d' ' -f1-3 /proc/loadavg))"
