#!/usr/bin/env bash
# Playback benchmarks, each beside gst-launch-1.0 measured in the same run:
#  1. open until the first frame of both surfaces (whole process, warm cache)
#     vs gst-launch-1.0 prerolling the same file's two video streams into fake
#     sinks (each sink ends after its first frame), on the bench's cores and on
#     every core;                                                  target ≤ 1.0×
#  2. CPU seconds to play the 60 s recording at 1.0× (headless surfaces, real
#     decoding, audio into silence) vs gst-launch-1.0 decoding the same two
#     video streams with clock sync into fake sinks, both on 2 cores;
#     target ≤ 1.3×, no dropped frame.
#  3. peak memory playing on every core, beside gst-launch-1.0 with the
#     engine's decoder threads (and with the decoders' default); the open in
#     1 and the play in 2 give the peer the engine's decoder threads too;
#  4. the longest stall of the user-interface thread during a scripted 5 s
#     drag of the time slider (SeekTo 60 times a second, the window's 100 ms
#     timer polling), while stopped and while playing, beside the same drag
#     with blocking seeks (each SeekTo waits for its picture, as SeekTo did
#     before); target ≤ 16 ms.
# The recording (60 s, front 1080p30 + rear 720p30 H.264 4:2:0 8-bit as the
# camera writes it, AAC audio) is made once
# into build-bench/bench-data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${VX_BENCH_BIN:-$root/build-bench/bin}"
data="$root/build-bench/bench-data"
mkdir -p "$data"
rec="$data/drive-1080p-720p-420.mp4"
runs=${VX_BENCH_RUNS:-15}
cores=${VX_BENCH_CORES:-0,1}

if [ ! -s "$rec" ]; then
  echo "making the 60 s 1080p30 + 720p30 recording (once) ..."
  n=$((60 * 30))
  gst-launch-1.0 -q mp4mux name=m ! filesink location="$rec.part" \
    videotestsrc num-buffers=$n pattern=smpte ! video/x-raw,width=1920,height=1080,framerate=30/1,format=I420 ! \
      x264enc speed-preset=veryfast bitrate=8000 key-int-max=30 ! h264parse ! queue ! m.video_0 \
    videotestsrc num-buffers=$n pattern=ball ! video/x-raw,width=1280,height=720,framerate=30/1,format=I420 ! \
      x264enc speed-preset=veryfast bitrate=4000 key-int-max=30 ! h264parse ! queue ! m.video_1 \
    audiotestsrc num-buffers=$((60 * 44100 / 1024)) samplesperbuffer=1024 ! audioconvert ! avenc_aac ! aacparse ! queue ! m.audio_0 \
    >/dev/null
  mv "$rec.part" "$rec"
fi
cat "$rec" >/dev/null  # warm cache

# The decoder threads the engine gives each stream (2 up to 720p, 4 above,
# never more than the CPUs allowed); the peers get the same.
threads() { local n; n=$(nproc); echo $(( $1 < n ? $1 : n )); }
t1080=$(threads 4); t720=$(threads 2)
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

# 1. Open → both first frames, median of $runs each (15: a start-up figure
#    wanders by a few per cent from run to run), alternating, on the
#    bench's cores (as the machines the player runs on) and on every core:
#    from the start of the process until it says it has both first frames
#    (ours: the line it prints as soon as both surfaces hold one; the peer:
#    gst-launch-1.0's "Pipeline is PREROLLED"), and the whole process with
#    its teardown and exit. Then the in-process figure as the player sees
#    it: the engine exists (and has loaded its decoders) before a recording
#    is opened.
until_line() { # PATTERN COMMAND... → "seconds-until-the-line whole-seconds"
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
  echo "$start ${mark:-$end} $end" | awk '{printf "%.4f %.4f\n", $2 - $1, $3 - $1}'
}
open_pair() { # [CPU-LIST] → "ours-first peer-first ours-whole peer-whole" medians (s)
  local pre=() t1080 t720 n
  if [ -n "${1:-}" ]; then pre=(taskset -c "$1"); n=$(taskset -c "$1" nproc); else n=$(nproc); fi
  t1080=$(( 4 < n ? 4 : n )); t720=$(( 2 < n ? 2 : n ))
  local peer=("${pre[@]}" gst-launch-1.0 filesrc location="$rec" ! qtdemux name=d
    d.video_0 ! queue ! h264parse ! avdec_h264 max-threads=$t1080 ! fakesink num-buffers=1 sync=false
    d.video_1 ! queue ! h264parse ! avdec_h264 max-threads=$t720 ! fakesink num-buffers=1 sync=false)
  local ours=("${pre[@]}" "$bin/bench_playback" open "$rec")
  "${ours[@]}" >/dev/null; "${peer[@]}" >/dev/null  # warm both
  local of=() pf=() ow=() pw=() f w
  for _ in $(seq "$runs"); do
    read -r f w <<<"$(until_line open_ms "${ours[@]}")"; of+=("$f"); ow+=("$w")
    read -r f w <<<"$(until_line "Pipeline is PREROLLED" "${peer[@]}")"; pf+=("$f"); pw+=("$w")
  done
  m() { printf '%s\n' "$@" | median; }
  echo "$(m "${of[@]}") $(m "${pf[@]}") $(m "${ow[@]}") $(m "${pw[@]}")"
}
for where in "$cores" ""; do
  read -r of pf ow pw <<<"$(open_pair "$where")"
  printf 'open → first frame of both surfaces (median of %d, %s): ours %.3f s, gst-launch-1.0 preroll %.3f s, ratio %s (target ≤ 1.0); whole processes with teardown and exit %.3f s and %.3f s, ratio %s\n' \
    "$runs" "$(if [ -n "$where" ]; then echo "cores $where"; else echo "every core ($(nproc))"; fi)" \
    "$of" "$pf" "$(ratio "$of" "$pf")" "$ow" "$pw" "$(ratio "$ow" "$pw")"
done
cold=$("$bin/bench_playback" open "$rec" | awk '{print $2}')
warm=$("$bin/bench_playback" open "$rec" 1000 | awk '{print $2}')
printf 'open in the process: %s ms right after the engine is made, %s ms when it was made a second before (as in the player)\n' \
  "$cold" "$warm"

ncores=$(taskset -c "$cores" nproc)
p1080=$(( 4 < ncores ? 4 : ncores )); p720=$(( 2 < ncores ? 2 : ncores ))
play_peer=(taskset -c "$cores" gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d
  d.video_0 ! queue ! h264parse ! avdec_h264 max-threads=$p1080 ! fakesink sync=true
  d.video_1 ! queue ! h264parse ! avdec_h264 max-threads=$p720 ! fakesink sync=true)
TIMEFORMAT='%R %U %S'
ours_t=$( { time taskset -c "$cores" "$bin/bench_playback" play "$rec" >"$data/ours-play.txt"; } 2>&1 )
peer_t=$( { time "${play_peer[@]}" >/dev/null; } 2>&1 )
read -r or ou os <<<"$ours_t"; read -r pr pu ps <<<"$peer_t"
oc=$(echo "$ou + $os" | bc -l); pc=$(echo "$pu + $ps" | bc -l)
printf 'play 60 s at 1.0x on cores %s: ours %.2f CPU-s (wall %.1f s), gst-launch-1.0 %.2f CPU-s (wall %.1f s), ratio %s (target ≤ 1.3)\n' \
  "$cores" "$oc" "$or" "$pc" "$pr" "$(ratio "$oc" "$pc")"
read -r _ _ _ ff _ fr _ ab _ silent <"$data/ours-play.txt"
printf 'frames delivered: front %s, rear %s of %d each (dropped: %d, %d); audio buffers %s (silent output: %s)\n' \
  "$ff" "$fr" 1800 $((1800 - ff > 0 ? 1800 - ff : 0)) $((1800 - fr > 0 ? 1800 - fr : 0)) "$ab" "$silent"

# 3. Peak memory while playing the 60 s at 1.0x on every core: ours beside
#    gst-launch-1.0 with the same decoder threads, and gst-launch-1.0 with
#    the decoders' own default (one thread per core) as the engine had it;
#    the three run side by side.
mem_peer_same=(gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d
  d.video_0 ! queue ! h264parse ! avdec_h264 max-threads=$t1080 ! fakesink sync=true
  d.video_1 ! queue ! h264parse ! avdec_h264 max-threads=$t720 ! fakesink sync=true)
mem_peer_default=(gst-launch-1.0 -q filesrc location="$rec" ! qtdemux name=d
  d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true
  d.video_1 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true)
/usr/bin/time -f '%M' -o "$data/mem-ours.txt" "$bin/bench_playback" play "$rec" >/dev/null &
/usr/bin/time -f '%M' -o "$data/mem-same.txt" "${mem_peer_same[@]}" >/dev/null &
/usr/bin/time -f '%M' -o "$data/mem-default.txt" "${mem_peer_default[@]}" >/dev/null &
# One mpv per stream, decoding with the same threads into no picture (and the
# front one's sound into no output), as ours plays with surfaces that show
# nothing.
mpv_null=(mpv --no-config --vo=null --hwdec=no --no-terminal --keep-open=no "$rec")
/usr/bin/time -f '%M' -o "$data/mem-mpv1.txt" "${mpv_null[@]}" --vid=1 --aid=1 --ao=null \
  --vd-lavc-threads="$t1080" >/dev/null 2>&1 &
/usr/bin/time -f '%M' -o "$data/mem-mpv2.txt" "${mpv_null[@]}" --vid=2 --no-audio \
  --vd-lavc-threads="$t720" >/dev/null 2>&1 &
wait
mo=$(tail -1 "$data/mem-ours.txt"); ms=$(tail -1 "$data/mem-same.txt"); md=$(tail -1 "$data/mem-default.txt")
m1=$(tail -1 "$data/mem-mpv1.txt"); m2=$(tail -1 "$data/mem-mpv2.txt")
printf 'peak memory playing 60 s at 1.0x (%d cores allowed; decoder threads 1080p %d, 720p %d): ours %d MB, gst-launch-1.0 same threads %d MB, ratio %s; gst-launch-1.0 default threads %d MB\n' \
  "$(nproc)" "$t1080" "$t720" $((mo / 1024)) $((ms / 1024)) "$(ratio "$mo" "$ms")" $((md / 1024))
printf 'peak memory headless beside mpv --vo=null (one per stream, same threads): ours %d MB, mpv %d + %d = %d MB, ratio %s (target ≤ 1.0)\n' \
  $((mo / 1024)) $((m1 / 1024)) $((m2 / 1024)) $(((m1 + m2) / 1024)) "$(ratio "$mo" "$((m1 + m2))")"

# 4. The time-slider drag, ours and blocking, in this one run.
drag_out="$data/drag.txt"
VX_AUDIO_OUTPUT=none "$bin/bench_playback" drag "$rec" coalesced >"$drag_out"
VX_AUDIO_OUTPUT=none "$bin/bench_playback" drag "$rec" blocking >>"$drag_out"
for state in stopped playing; do
  read -r _ _ _ _ os _ ob _ oc _ ot _ oseeks _ oframes _ oland <<<"$(grep "coalesced $state" "$drag_out")"
  read -r _ _ _ _ bs _ bb _ bc _ bt _ bseeks _ bframes _ bland <<<"$(grep "blocking $state" "$drag_out")"
  printf 'drag of the time slider (5 s at 60 Hz, %s): longest UI stall ours %s ms (UI-thread CPU in it %s ms; longest SeekTo %s ms, timer tick %s ms; %s seeks asked, %s front pictures, last position landed: %s), blocking seeks %s ms (CPU %s ms; %s seeks, %s pictures, landed: %s), ratio %s (target ≤ 16 ms)\n' \
    "$state" "$os" "$ob" "$oc" "$ot" "$oseeks" "$oframes" "$oland" "$bs" "$bb" "$bseeks" "$bframes" "$bland" "$(ratio "$os" "$bs")"
done
echo "(stalls are wall time: on a loaded machine they include the time the UI thread waits for a core; load now: $(cut -d' ' -f1-3 /proc/loadavg))"
bash "$root/bench/playback/windows.sh"
