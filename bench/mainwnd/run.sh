#!/usr/bin/env bash
# Main-window benchmarks on the playback benchmark's camera-like recording (60 s,
# road scene with noise, front 1080p30 + rear 720p30 Constrained Baseline H.264,
# AAC), offscreen with real decoding:
#  1. the UI-thread cost of one update tick while both streams play
#     (read-outs, time slider, map call, G-sensor); target p99 < 1 ms;
#  2. double-click → first frame of both video views in the main window,
#     beside the engine's own open → first frame of both surfaces measured in
#     the same process; target ≤ 1.2×;
#  3. the first map: how long the map's browser engine and page take when made
#     with the control (as the window did at its start, when the engine was
#     linked into the player), when made on the map's first showing with
#     nothing readied, and when made on its first showing once the engine's
#     module was readied (as the window readies it while a recording with
#     positions plays online); target: the last no slower than the first;
#  4. the maximised window on a 1920 × 1080 X screen playing the recording
#     beside mpv windows of the same pictures (maximised.sh); target ≤ 1.1×;
#  5. a trip's hand-over through the window's trip engine and its poll
#     period (trip-handover.sh); target ≤ one frame interval.
#     The recording has no positions: the map is never shown, and its browser
#     engine never loaded;
#  5. the window's memory at its normal size beside two mpv, with the map
#     never needed, never shown and shown (window-memory.sh); target ≤ 1.0×
#     with the map never needed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
rec="$root/build-bench/bench-data/drive-baseline.mp4"
if [ ! -s "$rec" ]; then
  echo "bench/mainwnd: run 'bash bench/run playback' once first: it makes $rec" >&2
  exit 1
fi
# The recording alone in its folder, as the main window lists a folder.
dir="$root/build-bench/bench-data/mainwnd"
mkdir -p "$dir"
ln -sf "$rec" "$dir/NORM140503_083000.mp4"
cores=${VX_BENCH_CORES:-0,1}
# The window's map browser engine runs as root only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

read -r _ n _ p50 _ p99 _ max < <(taskset -c "$cores" "$bin/bench_mainwnd" tick "$dir/NORM140503_083000.mp4" 20)
printf 'update tick while 1080p + 720p play (2 cores, %s ticks): p50 %s µs, p99 %s µs, max %s µs (target p99 < 1000 µs)\n' \
  "$n" "$p50" "$p99" "$max"

read -r _ _ w _ e < <(taskset -c "$cores" "$bin/bench_mainwnd" open "$dir/NORM140503_083000.mp4" 7)
printf 'double-click → both first frames (median of 7): main window %s ms, engine alone %s ms, ratio %s (target ≤ 1.2)\n' \
  "$w" "$e" "$(echo "scale=2; $w / $e" | bc -l)"

# The first map: the engine and page made with the control (as the window
# did at its start) against made when the map is first shown (now), 5 runs
# each in turns, offscreen, the player's own map page with no tiles.
page="$bin/web/map.html"
ahead=(); shown=(); prepared=(); amem=(); smem=(); pmem=()
for _ in 1 2 3 4 5; do
  read -r _ ms _ mb < <(taskset -c "$cores" "$bin/bench_map_first" "$page" ahead 2>/dev/null); ahead+=("$ms"); amem+=("$mb")
  read -r _ ms _ mb < <(taskset -c "$cores" "$bin/bench_map_first" "$page" shown 2>/dev/null); shown+=("$ms"); smem+=("$mb")
  read -r _ ms _ mb < <(taskset -c "$cores" "$bin/bench_map_first" "$page" prepared 2>/dev/null); prepared+=("$ms"); pmem+=("$mb")
done
mmm() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%s/%s/%s", a[1], a[3], a[5]}'; }
med() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[3]}'; }
printf 'first map (min/median/max of 5, ms): engine and page made with the control %s (what the start paid when the engine was made there); shown, nothing readied, then made %s; shown once the engine was readied %s (what a user waits on first showing the map of a recording with positions), ratio to made with the control %s (target ≤ 1.0); the process with the map loaded, peak %s / %s / %s MB (the page'"'"'s renderer process not counted)\n' \
  "$(mmm "${ahead[@]}")" "$(mmm "${shown[@]}")" "$(mmm "${prepared[@]}")" \
  "$(echo "scale=2; $(med "${prepared[@]}") / $(med "${ahead[@]}")" | bc -l)" \
  "$(mmm "${amem[@]}")" "$(mmm "${smem[@]}")" "$(mmm "${pmem[@]}")"

bash "$root/bench/mainwnd/maximised.sh"
bash "$root/bench/mainwnd/window-memory.sh"
bash "$root/bench/mainwnd/trip-handover.sh"
