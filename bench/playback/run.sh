#!/usr/bin/env bash
# Playback benchmarks on footage that costs what a camera's costs. Every
# figure is min/median/max of VX_BENCH_RUNS (at least 5) runs taken in turns,
# each beside peers measured in the same run:
#  1. open until both surfaces hold their first frame (whole process, warm
#     cache) vs gst-launch-1.0 prerolling the same two video streams into
#     zero-copy fakevideosinks that end after one frame; target ≤ 0.8×.
#  2. the single-thread floor: `ffmpeg -threads 1 -i F -map 0:v -map 0:a? -f
#     null -`, both video streams and the sound decoded as fast as one thread
#     goes (ours decodes the sound too), nothing paced, nothing shown (the
#     least any player can spend).
#  3. CPU seconds to play the 60 s at 1.0× (headless surfaces that ask for no
#     picture, real decoding, audio decoded into silence) beside
#     gst-launch-1.0 (both video streams into zero-copy fakevideosinks with
#     clock sync, the audio decoded into a fakesink) and two mpv (one per
#     stream, --vo=null, audio decoded into --ao=null on the front one).
#     Nobody scales or shows a picture. Targets ≤ 1.2× the floor and ≤ 0.9×
#     gst-launch-1.0 (median), every frame of both streams delivered. The
#     three play at once, each on its own pair of cores, the pairs taken in
#     turn, so that each run of ours has its peers beside it under the same
#     load. Whole-process figures (time(1): CPU, peak memory, context
#     switches) beside the in-process ones (from Play to the end).
#  4. paused: the process's CPU over 10 s paused (target < 1 % of a core) and
#     its context switches per second.
#  5. the longest stall of the user-interface thread in a scripted drag of
#     the time slider, and the real-window bench (windows.sh).
# The recordings (60 s, front 1080p30 + rear 720p30, AAC audio) are made once
# into build-bench/bench-data:
#   baseline – road scene with moving noise, Constrained Baseline as the
#              camera writes it, front about 12 Mbit/s, rear about 5.5 Mbit/s;
#   high     – the same pictures in High profile with CABAC and 3 B-frames,
#              at the same rates, as other cameras write;
#   light    – the test pattern the bench used before (it decodes far cheaper
#              and flatters every ratio), kept for comparison: add it with
#              VX_BENCH_VARIANTS="baseline high light".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data"
mkdir -p "$data"
runs=${VX_BENCH_RUNS:-5}
((runs >= 5)) || runs=5
variants=${VX_BENCH_VARIANTS:-baseline high}
# Core pairs the three players use at once (taken in turn); the first is the
# one the open and the floor use.
read -r -a pairs <<<"${VX_BENCH_CORE_PAIRS:-0,1 2,3 4,5}"
((${#pairs[@]} >= 3)) || { echo "playback: VX_BENCH_CORE_PAIRS needs three core lists"; exit 1; }
export VX_AUDIO_OUTPUT=none
# Each run's own scratch files (two runs may share the recordings).
work=$(mktemp -d "$data/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_light() {
  local out=$1 n=$((60 * 30))
  gst-launch-1.0 -q mp4mux name=m ! filesink location="$out.part" \
    videotestsrc num-buffers=$n pattern=smpte ! video/x-raw,width=1920,height=1080,framerate=30/1,format=I420 ! \
      x264enc speed-preset=veryfast bitrate=8000 key-int-max=30 ! h264parse ! queue ! m.video_0 \
    videotestsrc num-buffers=$n pattern=ball ! video/x-raw,width=1280,height=720,framerate=30/1,format=I420 ! \
      x264enc speed-preset=veryfast bitrate=4000 key-int-max=30 ! h264parse ! queue ! m.video_1 \
    audiotestsrc num-buffers=$((60 * 44100 / 1024)) samplesperbuffer=1024 ! audioconvert ! avenc_aac ! aacparse ! queue ! m.audio_0 \
    >/dev/null
  mv "$out.part" "$out"
}
make_baseline() {
  "$bin/make-recording" -o "$1.part.mp4" --pattern 1920x1080 --rear-pattern 1280x720 --style road \
    --noise --bitrate 15000 --audio tone --duration 60 --fps 30 >/dev/null
  mv "$1.part.mp4" "$1"
}
make_high() { # from the baseline pictures: same scene, High profile, CABAC, 3 B-frames
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1.src" -map 0:v:0 -map 0:v:1 -map 0:a:0 \
    -c:a copy -c:v libx264 -preset veryfast -profile:v high -x264-params bframes=3:cabac=1 -g 30 \
    -b:v:0 14M -maxrate:v:0 14M -bufsize:v:0 14M -b:v:1 6M -maxrate:v:1 6M -bufsize:v:1 6M \
    -f mp4 "$1.part"
  mv "$1.part" "$1"
}
recording() { # VARIANT → path, made once
  local f="$data/drive-$1.mp4"
  if [ ! -s "$f" ]; then
    echo "making the 60 s $1 recording (once) ..." >&2
    case $1 in
      light) make_light "$f" ;;
      baseline) make_baseline "$f" ;;
      high) [ -s "$data/drive-baseline.mp4" ] || make_baseline "$data/drive-baseline.mp4"
        ln -sf "$data/drive-baseline.mp4" "$f.src"; make_high "$f"; rm -f "$f.src" ;;
      *) echo "playback: unknown variant $1" >&2; exit 1 ;;
    esac
  fi
  echo "$f"
}

stats() { # values… → "min/median/max"
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3g/%.3g/%.3g", a[1], m, a[NR]}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
cpu_of() { awk '{printf "%.3f", $2 + $3}' "$1"; }       # time file: wall user sys rss vcs ics
rss_of() { awk '{printf "%d", $4 / 1024}' "$1"; }
cs_of() { awk '{printf "%.0f", ($5 + $6) / $1}' "$1"; }  # context switches per wall second
TIMEF='%e %U %S %M %w %c'

until_line() { # PATTERN COMMAND... → seconds from the start until the line
  local pattern=$1 start mark="" end
  shift
  start=$EPOCHREALTIME
  mark=$("$@" 2>/dev/null | {
    while IFS= read -r line; do
      if [[ $line == *"$pattern"* ]]; then echo "$EPOCHREALTIME"; break; fi
    done
    cat >/dev/null
  })
  end=$EPOCHREALTIME
  awk -v s="$start" -v m="${mark:-$end}" 'BEGIN {printf "%.4f", m - s}'
}

echo "peers: gst-launch-1.0 (qtdemux ! h264parse ! avdec_h264 ! fakevideosink: the decoder lends its pictures without a copy; decoder threads its own default); mpv --vo=null --hwdec=no, one process per stream (decoder threads its own default); ffmpeg -threads 1 -map 0:v -map 0:a -f null (both video streams and the sound decoded back to back in one thread: no pacing, no output). Nobody scales or shows a picture; audio is decoded by ours, gst-launch-1.0 and the front mpv. load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for variant in $variants; do
  rec=$(recording "$variant")
  cat "$rec" >/dev/null  # warm cache
  kbps=$(ffprobe -v error -select_streams v -show_entries stream=bit_rate,profile -of csv=p=0 "$rec" |
    awk -F, '{printf "%s%s %.1f Mbit/s", (NR > 1 ? ", " : ""), $1, $2 / 1e6}')
  echo "-- $variant: $(basename "$rec") ($kbps)"
  core=${pairs[0]}

  # 1. Open → both first frames.
  peer_open=(taskset -c "$core" gst-launch-1.0 filesrc location="$rec" ! qtdemux name=d
    d.video_0 ! queue ! h264parse ! avdec_h264 ! fakevideosink num-buffers=1 sync=false
    d.video_1 ! queue ! h264parse ! avdec_h264 ! fakevideosink num-buffers=1 sync=false)
  ours_open=(taskset -c "$core" "$bin/bench_playback" open "$rec")
  "${ours_open[@]}" >/dev/null; "${peer_open[@]}" >/dev/null  # warm both
  of=(); pf=()
  for _ in $(seq "$runs"); do
    of+=("$(until_line open_ms "${ours_open[@]}")")
    pf+=("$(until_line "Pipeline is PREROLLED" "${peer_open[@]}")")
  done
  printf '  open → first frame of both streams, whole process (cores %s, s): ours %s, gst-launch-1.0 preroll %s, ratio %s (target ≤ 0.8)\n' \
    "$core" "$(stats "${of[@]}")" "$(stats "${pf[@]}")" "$(ratio "$(median "${of[@]}")" "$(median "${pf[@]}")")"

  # 2. The floor.
  fl=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "$TIMEF" -o "$work/floor.time" taskset -c "$core" \
      ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i "$rec" -map 0:v -map '0:a?' -f null -
    fl+=("$(cpu_of "$work/floor.time")")
  done

  # 3 and 4. Playing at 1.0× (three at once, pairs in turn) and paused.
  oc=(); oi=(); om=(); ocs=(); oics=(); gc=(); gm=(); gcs=(); mc=(); mm=(); frames=(); mpvframes=()
  pc=(); pcs=()
  for i in $(seq 0 $((runs - 1))); do
    a=${pairs[$((i % 3))]}; b=${pairs[$(((i + 1) % 3))]}; c=${pairs[$(((i + 2) % 3))]}
    /usr/bin/time -f "$TIMEF" -o "$work/ours.time" taskset -c "$a" \
      "$bin/bench_playback" play "$rec" >"$work/ours-play.txt" 2>"$work/ours-play.err" &
    /usr/bin/time -f "$TIMEF" -o "$work/gst.time" taskset -c "$b" gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d \
      d.video_0 ! queue ! h264parse ! avdec_h264 ! fakevideosink sync=true \
      d.video_1 ! queue ! h264parse ! avdec_h264 ! fakevideosink sync=true \
      d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink sync=true >/dev/null &
    mpv_null=(--no-config --vo=null --hwdec=no --no-terminal --keep-open=no --script="$root/bench/playback/mpv-frames.lua" "$rec")
    /usr/bin/time -f "$TIMEF" -o "$work/mpv1.time" taskset -c "$c" \
      mpv --vid=1 --aid=1 --ao=null "${mpv_null[@]}" >"$work/mpv1.txt" 2>&1 &
    /usr/bin/time -f "$TIMEF" -o "$work/mpv2.time" taskset -c "$c" \
      mpv --vid=2 --no-audio "${mpv_null[@]}" >"$work/mpv2.txt" 2>&1 &
    wait
    oc+=("$(cpu_of "$work/ours.time")"); om+=("$(rss_of "$work/ours.time")"); ocs+=("$(cs_of "$work/ours.time")")
    read -r _ _ _ ff _ fr _ _ _ _ _ icpu _ ics <"$work/ours-play.txt"
    oi+=("$icpu"); oics+=("$ics"); frames+=("$ff/$fr")
    gc+=("$(cpu_of "$work/gst.time")"); gm+=("$(rss_of "$work/gst.time")"); gcs+=("$(cs_of "$work/gst.time")")
    mc+=("$(awk -v a="$(cpu_of "$work/mpv1.time")" -v b="$(cpu_of "$work/mpv2.time")" 'BEGIN {printf "%.3f", a + b}')")
    mm+=($(($(rss_of "$work/mpv1.time") + $(rss_of "$work/mpv2.time"))))
    mpvframes+=("$(awk '/^shown/ {print $2}' "$work/mpv1.txt")/$(awk '/^shown/ {print $2}' "$work/mpv2.txt")")
    # Paused, on the pair that played ours.
    taskset -c "$a" "$bin/bench_playback" pause "$rec" 10 >"$work/ours-pause.txt" 2>/dev/null
    read -r _ _ _ _ _ share _ sw <"$work/ours-pause.txt"
    pc+=("$(awk -v s="$share" 'BEGIN {printf "%.3f", s * 100}')"); pcs+=("$sw")
  done
  omed=$(median "${oc[@]}"); gmed=$(median "${gc[@]}"); mmed=$(median "${mc[@]}"); fmed=$(median "${fl[@]}")
  printf '  CPU-s, 60 s at 1.0x on 2 cores (whole processes): ours %s, gst-launch-1.0 zero-copy %s, two mpv %s; floor ffmpeg -threads 1 %s\n' \
    "$(stats "${oc[@]}")" "$(stats "${gc[@]}")" "$(stats "${mc[@]}")" "$(stats "${fl[@]}")"
  printf '  ratios of medians: ours / floor %s (target ≤ 1.2), ours / gst-launch-1.0 %s (target ≤ 0.9), ours / two mpv %s\n' \
    "$(ratio "$omed" "$fmed")" "$(ratio "$omed" "$gmed")" "$(ratio "$omed" "$mmed")"
  printf '  in the process, Play to the end: CPU-s %s, context switches/s %s (whole processes: ours %s, gst-launch-1.0 %s)\n' \
    "$(stats "${oi[@]}")" "$(stats "${oics[@]}")" "$(stats "${ocs[@]}")" "$(stats "${gcs[@]}")"
  printf '  frames delivered front/rear of 1800/1800, ours: %s; mpv shown: %s (gst-launch-1.0 not counted)\n' \
    "${frames[*]}" "${mpvframes[*]}"
  printf '  peak memory (MB, whole processes): ours %s, gst-launch-1.0 %s, two mpv %s, ours / two mpv %s (target ≤ 0.5)\n' \
    "$(stats "${om[@]}")" "$(stats "${gm[@]}")" "$(stats "${mm[@]}")" "$(ratio "$(median "${om[@]}")" "$(median "${mm[@]}")")"
  printf '  paused 10 s, in the process: %% of one core %s (target < 1), context switches/s %s\n' \
    "$(stats "${pc[@]}")" "$(stats "${pcs[@]}")"
done

# 5. The time-slider drag and the windows, on the baseline recording.
rec=$(recording baseline)
drag_out="$work/drag.txt"
"$bin/bench_playback" drag "$rec" coalesced >"$drag_out"
"$bin/bench_playback" drag "$rec" blocking >>"$drag_out"
for state in stopped playing; do
  read -r _ _ _ _ os _ ob _ oc _ ot _ oseeks _ oframes _ oland <<<"$(grep "coalesced $state" "$drag_out")"
  read -r _ _ _ _ bs _ bb _ bc _ bt _ bseeks _ bframes _ bland <<<"$(grep "blocking $state" "$drag_out")"
  printf 'drag of the time slider (5 s at 60 Hz, %s, one run): longest UI stall ours %s ms (UI-thread CPU in it %s ms; longest SeekTo %s ms, timer tick %s ms; %s seeks asked, %s front pictures, last position landed: %s), blocking seeks %s ms (CPU %s ms; %s seeks, %s pictures, landed: %s), ratio %s (target ≤ 16 ms)\n' \
    "$state" "$os" "$ob" "$oc" "$ot" "$oseeks" "$oframes" "$oland" "$bs" "$bb" "$bseeks" "$bframes" "$bland" "$(ratio "$os" "$bs")"
done
echo "(wall-time figures include waits for a core on a loaded machine; load now: $(cut -d' ' -f1-3 /proc/loadavg))"
VX_BENCH_REC="$rec" bash "$root/bench/playback/windows.sh"
