#!/usr/bin/env bash
# Playing in real windows under Xvfb: playrec (front and rear as two 480 × 270
# pictures, audio into silence) beside two `mpv --vo=x11` windows of 480 × 270
# playing the same two streams (the front one with its audio into a null
# output), 60 s at 1.0×, both on the same cores with the same decoder
# threads, in one run. Figures: CPU seconds of the whole processes (the X
# server is left out for both), peak memory, and the frames each side
# received and drew (none may be lost at 1.0×). Target: CPU ≤ 1.0×.
# Run on its own (bash bench/playback/windows.sh) or from run.sh; needs the
# bench build (bash bench/run playback makes it) and the recording run.sh makes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
playrec="${VX_BENCH_PLAYREC:-$bin/playrec}"  # another build of it can be compared
data="$root/build-bench/bench-data"
rec="${VX_BENCH_REC:-$data/drive-baseline.mp4}"
cores=${VX_BENCH_CORES:-0,1}
[ -s "$rec" ] || { echo "windows: no recording (run bench/playback/run.sh first)"; exit 1; }
command -v mpv >/dev/null || { echo "windows: mpv is not installed (scripts/setup)"; exit 1; }

if [ -z "${VX_BENCH_IN_XVFB:-}" ]; then
  VX_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "${BASH_SOURCE[0]}" "$@"
fi

ncores=$(taskset -c "$cores" nproc)
t1080=$(( 4 < ncores ? 4 : ncores )); t720=$(( 2 < ncores ? 2 : ncores ))
ratio() { printf "%.2f" "$(echo "scale=4; $1 / $2" | bc -l)"; }
cat "$rec" >/dev/null  # warm cache

# Ours: one process, two surfaces; it quits at the end and prints its frames.
VX_AUDIO_OUTPUT=none /usr/bin/time -f '%e %U %S %M' -o "$data/win-ours-time.txt" \
  taskset -c "$cores" "$playrec" --play --exit-at-end "$rec" >"$data/win-ours.txt" 2>"$data/win-ours.err"
read -r ow ou os om <"$data/win-ours-time.txt"
read -r _ _ _ ofr _ ofd _ _ orr _ ord <<<"$(grep '^frames' "$data/win-ours.txt")"

# The peer: one mpv per stream, each printing at the end the frames its window
# showed and the frames it dropped.
lua="$root/bench/playback/mpv-frames.lua"
mpv_common=(--no-config --vo=x11 --hwdec=no --no-osc --no-input-default-bindings --no-terminal
  --script="$lua" --force-window=yes --no-border --keep-open=no "$rec")
/usr/bin/time -f '%e %U %S %M' -o "$data/win-mpv1-time.txt" taskset -c "$cores" \
  mpv --vid=1 --aid=1 --ao=null --vd-lavc-threads="$t1080" --geometry=480x270+0+0 "${mpv_common[@]}" \
  >"$data/win-mpv1.txt" 2>&1 &
p1=$!
/usr/bin/time -f '%e %U %S %M' -o "$data/win-mpv2-time.txt" taskset -c "$cores" \
  mpv --vid=2 --no-audio --vd-lavc-threads="$t720" --geometry=480x270+490+0 "${mpv_common[@]}" \
  >"$data/win-mpv2.txt" 2>&1 &
p2=$!
wait "$p1" "$p2"
read -r m1w m1u m1s m1m <"$data/win-mpv1-time.txt"
read -r m2w m2u m2s m2m <"$data/win-mpv2-time.txt"
oc=$(echo "$ou + $os" | bc -l); pc=$(echo "$m1u + $m1s + $m2u + $m2s" | bc -l)
printf 'windows under Xvfb (two 480x270 pictures, 60 s at 1.0x, cores %s): ours %.2f CPU-s (wall %.1f s), two mpv --vo=x11 %.2f CPU-s (wall %.1f/%.1f s), ratio %s (target ≤ 1.0)\n' \
  "$cores" "$oc" "$ow" "$pc" "$m1w" "$m2w" "$(ratio "$oc" "$pc")"
printf 'windows: frames ours front received %s drawn %s, rear received %s drawn %s of 1800 each; mpv front %s, rear %s\n' \
  "${ofr:-?}" "${ofd:-?}" "${orr:-?}" "${ord:-?}" "$(grep -h '^shown' "$data/win-mpv1.txt" | tail -1)" \
  "$(grep -h '^shown' "$data/win-mpv2.txt" | tail -1)"
printf 'windows: peak memory ours %d MB, mpv %d + %d MB\n' $((om / 1024)) $((m1m / 1024)) $((m2m / 1024))
