#!/usr/bin/env bash
# The player's maximised main window on a 1920 × 1080 X screen (Xvfb): the real
# window maximised with F11, the playback benchmark's recording (60 s, front
# 1080p30 + rear 720p30 H.264, AAC) dropped onto it and played to the end at
# 1.0×, audio into silence, beside mpv playing the same two streams the way
# the window shows them: each video view on screen becomes an `mpv --vo=x11`
# window of the view's size at the view's place (--geometry from what the
# window printed), a view the layout hides (the maximised layout shows one
# camera at a time) an mpv that decodes the stream and shows it nowhere
# (--vo=null); the front one plays the audio into a null output. Both sides
# on the same cores with the same decoder threads, one after the other, in
# each of VX_BENCH_RUNS runs (default 3).
# Figures: CPU seconds of the whole process trees (the X server left out for
# both), peak memory, the frames each view received and drew beside the
# frames mpv showed and dropped, the ratio per run and its min/median/max.
# Target: CPU ≤ 1.1×, no frame dropped at 1.0×. The first run leaves a
# screenshot of each side at 10 s in build-bench/bench-data/.
# Called by run.sh; on its own: bash bench/mainwnd/maximised.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data"
rec="$data/drive-baseline.mp4"
cores=${VX_BENCH_CORES:-0,1}
runs=${VX_BENCH_RUNS:-3}
[ -s "$rec" ] || { echo "maximised: no recording (run 'bash bench/run playback' once first)"; exit 1; }
command -v mpv >/dev/null || { echo "maximised: mpv is not installed (scripts/setup)"; exit 1; }

if [ -z "${VX_BENCH_IN_XVFB:-}" ]; then
  VX_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "${BASH_SOURCE[0]}" "$@"
fi

# The recording alone in its folder, under a name the player lists.
dir="$data/mainwnd"
mkdir -p "$dir"
ln -sf "$rec" "$dir/NORM140503_083000.mp4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The map's browser engine runs as root only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cputree() { python3 "$root/bench/mainwnd/cputree.py" "$@"; }

ncores=$(taskset -c "$cores" nproc)
t1080=$(( 4 < ncores ? 4 : ncores )); t720=$(( 2 < ncores ? 2 : ncores ))
cat "$rec" >/dev/null  # warm cache

lua="$root/bench/playback/mpv-frames.lua"
mpv_common=(--no-config --hwdec=no --no-osc --no-input-default-bindings --no-terminal
  --script="$lua" --no-border --keep-open=no "$rec")
# mpv for one view: "x y w h shown" → its video output options.
mpv_output() {
  if [ "$5" = 1 ]; then echo "--vo=x11 --force-window=yes --geometry=${3}x${4}+${1}+${2}"; else echo "--vo=null"; fi
}

ratios=()
for run in $(seq "$runs"); do
  shot_ours=(); shot_mpv=()
  if [ "$run" = 1 ]; then
    shot_ours=(--shot 10 "$data/maximised-ours-10s.png")
    shot_mpv=(--shot 10 "$data/maximised-mpv-10s.png")
  fi
  # Ours: the whole player window in one process; it quits at the end.
  VX_AUDIO_OUTPUT=none cputree "$work/ours-cpu.txt" "${shot_ours[@]}" -- \
    taskset -c "$cores" "$bin/bench_mainwnd" maximised "$dir/NORM140503_083000.mp4" \
    >"$work/ours.txt" 2>"$work/ours.err" || { echo "maximised: our run failed:"; tail -5 "$work/ours.err"; exit 1; }
  read -r _ ow _ oc _ _ _ oh _ om _ <"$work/ours-cpu.txt"
  read -r _ _ _ fx _ fy _ fw _ fh _ fs _ <<<"$(grep '^view front' "$work/ours.txt")"
  read -r _ _ _ rx _ ry _ rw _ rh _ rs _ <<<"$(grep '^view rear' "$work/ours.txt")"
  read -r _ _ _ ofr _ ofd _ _ _ _ orr _ ord _ _ <<<"$(grep '^frames' "$work/ours.txt")"

  # The peer: one mpv per stream, side by side on the same cores.
  # shellcheck disable=SC2046
  cputree "$work/mpv1-cpu.txt" "${shot_mpv[@]}" -- taskset -c "$cores" \
    mpv --vid=1 --aid=1 --ao=null --vd-lavc-threads="$t1080" $(mpv_output "$fx" "$fy" "$fw" "$fh" "$fs") \
    "${mpv_common[@]}" >"$work/mpv1.txt" 2>&1 &
  p1=$!
  # shellcheck disable=SC2046
  cputree "$work/mpv2-cpu.txt" -- taskset -c "$cores" \
    mpv --vid=2 --no-audio --vd-lavc-threads="$t720" $(mpv_output "$rx" "$ry" "$rw" "$rh" "$rs") \
    "${mpv_common[@]}" >"$work/mpv2.txt" 2>&1 &
  p2=$!
  wait "$p1" "$p2"
  read -r _ m1w _ m1c _ _ _ _ _ m1m _ <"$work/mpv1-cpu.txt"
  read -r _ m2w _ m2c _ _ _ _ _ m2m _ <"$work/mpv2-cpu.txt"
  pc=$(echo "$m1c + $m2c" | bc -l)
  r=$(printf '%.2f' "$(echo "scale=4; $oc / $pc" | bc -l)")
  ratios+=("$r")
  if [ "$run" = 1 ]; then
    printf 'maximised window: front view %sx%s+%s+%s (shown %s), rear view %sx%s+%s+%s (shown %s); mpv gets the same windows (--vo=null for a hidden view)\n' \
      "$fw" "$fh" "$fx" "$fy" "$fs" "$rw" "$rh" "$rx" "$ry" "$rs"
  fi
  printf 'maximised run %d (60 s at 1.0x, cores %s): ours %.2f CPU-s (wall %.1f s; browser helpers %.2f), two mpv %.2f CPU-s (wall %.1f/%.1f s), ratio %s (target ≤ 1.1); frames ours front received %s drawn %s, rear received %s drawn %s; mpv front %s, rear %s; peak memory ours %d MB, mpv %d + %d MB\n' \
    "$run" "$cores" "$oc" "$ow" "$oh" "$pc" "$m1w" "$m2w" "$r" "${ofr:-?}" "${ofd:-?}" "${orr:-?}" "${ord:-?}" \
    "$(grep -h '^shown' "$work/mpv1.txt" | tail -1)" "$(grep -h '^shown' "$work/mpv2.txt" | tail -1)" \
    "$om" "$m1m" "$m2m"
done
read -r rmin rmed rmax < <(printf '%s\n' "${ratios[@]}" | sort -g |
  awk '{a[NR]=$1} END {m = (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2; printf "%s %.2f %s\n", a[1], m, a[NR]}')
printf 'maximised window vs two mpv --vo=x11, %d runs: ratio min %s, median %s, max %s (target ≤ 1.1)\n' \
  "$runs" "$rmin" "$rmed" "$rmax"
echo "(received counts the cued first frame too: 1801 is every frame of the recording plus the still shown at the open; a hidden view draws nothing; load now: $(cut -d' ' -f1-3 /proc/loadavg))"
