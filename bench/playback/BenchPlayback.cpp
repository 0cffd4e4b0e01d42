// bench_playback open FILE [MS]
//                            – opens FILE once with headless surfaces and
//                              prints the time until both surfaces hold their
//                              first frame; with MS, the open comes MS
//                              milliseconds after the engine was made, as in
//                              the player, whose engine exists before the
//                              user opens a recording.
// bench_playback play FILE   – opens FILE, plays it to the end at 1.0× and
//                              prints the frames each surface received, the
//                              wall time, and the process's own CPU time and
//                              context switches per second while playing (in
//                              the process: from the first Play to the end,
//                              without the open and the teardown).
// bench_playback pause FILE [S]
//                            – opens FILE, plays 1 s, pauses, and prints the
//                              process's CPU time and context switches over
//                              the next S seconds (10 when not given).
// bench_playback drag FILE coalesced|blocking
//                            – a scripted 5 s drag of the time slider under a
//                              Qt event loop: 60 times a second SeekTo with an
//                              advancing position, the window's 100 ms timer
//                              (GetPosition, and RefreshStill as its paint
//                              while not running), first while stopped, then
//                              while playing. Prints the longest stall of the
//                              event loop (wall time) and the most CPU the
//                              thread used in one stall. "blocking" waits after each SeekTo
//                              until the picture has landed, as seeks did
//                              when SeekTo waited for the paused picture.
// bench/playback/run.sh runs these as whole processes beside gst-launch-1.0.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"

using namespace playback;
using Clock = std::chrono::steady_clock;

namespace {

// The whole process's CPU seconds and context switches (every thread) so far.
struct Usage {
  double cpuS = 0;
  long switches = 0;  // voluntary and involuntary
  static Usage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    Usage r;
    r.cpuS = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.switches = u.ru_nvcsw + u.ru_nivcsw;
    return r;
  }
};

struct DragFigures {
  double maxStallMs = 0;     // longest time the event loop did not come round
  double maxBusyMs = 0;      // most CPU the UI thread used between two turns
  double maxSeekCallMs = 0;  // longest single SeekTo (with its wait when blocking)
  double maxTimerMs = 0;     // longest update-timer tick (GetPosition, RefreshStill)
  int seeksAsked = 0;
  int framesLanded = 0;  // front frames that arrived during the drag
  bool finalLanded = false;
};

// One 5 s drag over the first `spanMs` of the recording.
DragFigures Drag(PlaybackEngine& engine, HeadlessSurface& front, bool blocking, bool playing,
                 int64_t spanMs) {
  DragFigures f;
  if (playing)
    engine.Play();
  else
    engine.Stop();
  engine.SeekTo(std::chrono::milliseconds(0));
  while (engine.SeekPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int framesBefore = front.FrameCount();

  QElapsedTimer clock;
  clock.start();
  qint64 lastTurn = clock.nsecsElapsed();
  // The thread's own CPU time: a wall gap can also be a wait for a core on a
  // loaded machine; the CPU used in it is the work done on this thread.
  auto threadCpuNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  qint64 lastCpu = threadCpuNs();
  // Comes round whenever the loop is idle: the gap between two turns is the
  // longest the user-interface thread was busy.
  QTimer loopTurn;
  loopTurn.setInterval(0);
  QObject::connect(&loopTurn, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNs();
    f.maxStallMs = std::max(f.maxStallMs, (now - lastTurn) / 1e6);
    f.maxBusyMs = std::max(f.maxBusyMs, (cpu - lastCpu) / 1e6);
    lastTurn = now;
    lastCpu = cpu;
  });
  QTimer window;  // the main window's update timer and its paint
  window.setInterval(100);
  QObject::connect(&window, &QTimer::timeout, [&] {
    const qint64 t0 = clock.nsecsElapsed();
    engine.GetPosition();
    if (engine.State() != PlayState::kRunning) engine.RefreshStill();
    f.maxTimerMs = std::max(f.maxTimerMs, (clock.nsecsElapsed() - t0) / 1e6);
  });
  int32_t target = 0;
  QTimer slider;
  slider.setTimerType(Qt::PreciseTimer);
  slider.setInterval(16);
  const qint64 dragNs = 5'000'000'000LL;
  QObject::connect(&slider, &QTimer::timeout, [&] {
    const qint64 t = clock.nsecsElapsed();
    if (t >= dragNs) {
      slider.stop();
      loopTurn.stop();
      window.stop();
      QCoreApplication::quit();
      return;
    }
    target = static_cast<int32_t>(spanMs * t / dragNs);
    const qint64 s0 = clock.nsecsElapsed();
    engine.SeekTo(std::chrono::milliseconds(target));
    if (blocking) {
      while (engine.SeekPending()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    f.maxSeekCallMs = std::max(f.maxSeekCallMs, (clock.nsecsElapsed() - s0) / 1e6);
    ++f.seeksAsked;
  });
  loopTurn.start();
  window.start();
  slider.start();
  QCoreApplication::exec();
  f.framesLanded = front.FrameCount() - framesBefore;
  // The last position asked for lands (while stopped the frame is exactly it).
  for (int i = 0; i < 3000 && engine.SeekPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int64_t shown = front.LastFrame().Timestamp();
  f.finalLanded =
      playing ? shown >= target * 10000LL : std::llabs(shown - target * 10000LL) <= 10000000 / 30;
  return f;
}

int DragBench(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool blocking = std::strcmp(argv[3], "blocking") == 0;
  // Nothing is shown (as the peer's fake sinks): the surfaces ask for no
  // pictures, so the figures are decoding and the engine itself.
  HeadlessSurface front{QSize()}, rear{QSize()};
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  if (!engine.Open(QString::fromLocal8Bit(argv[2])) || engine.GetStreamCount() != 2) {
    std::fprintf(stderr, "bench_playback: cannot open %s as a two-stream recording\n", argv[2]);
    return 1;
  }
  const int64_t span =
      std::chrono::duration_cast<std::chrono::milliseconds>(engine.GetDuration()).count() * 9 / 10;
  for (bool playing : {false, true}) {
    DragFigures f = Drag(engine, front, blocking, playing, span);
    std::printf(
        "drag %s %s max_stall_ms %.1f max_busy_ms %.1f max_seek_call_ms %.1f max_timer_ms %.1f "
        "seeks %d frames %d final_landed %d\n",
        blocking ? "blocking" : "coalesced", playing ? "playing" : "stopped", f.maxStallMs,
        f.maxBusyMs, f.maxSeekCallMs, f.maxTimerMs, f.seeksAsked, f.framesLanded,
        f.finalLanded ? 1 : 0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "drag") == 0) return DragBench(argc, argv);
  const bool play = argc == 3 && std::strcmp(argv[1], "play") == 0;
  const bool pause = (argc == 3 || argc == 4) && std::strcmp(argv[1], "pause") == 0;
  const bool open = (argc == 3 || argc == 4) && std::strcmp(argv[1], "open") == 0;
  if (!play && !open && !pause) {
    std::fprintf(stderr,
                 "usage: bench_playback open FILE [MS]\n       bench_playback play FILE\n"
                 "       bench_playback pause FILE [SECONDS]\n"
                 "       bench_playback drag FILE coalesced|blocking\n");
    return 2;
  }
  // Nothing is shown (as the peer's fake sinks): the surfaces ask for no
  // pictures, so the figures are decoding and the engine itself.
  HeadlessSurface front{QSize()}, rear{QSize()};
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  if (open && argc == 4) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
  auto t0 = Clock::now();
  if (!engine.Open(QString::fromLocal8Bit(argv[2])) || engine.GetStreamCount() != 2) {
    std::fprintf(stderr, "bench_playback: cannot open %s as a two-stream recording\n", argv[2]);
    return 1;
  }
  if (front.FrameCount() < 1 || rear.FrameCount() < 1) {
    std::fprintf(stderr, "bench_playback: no first frame\n");
    return 1;
  }
  double openMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (pause) {
    const int seconds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 10;
    engine.Play();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine.Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the pause settle
    const Usage u0 = Usage::Now();
    const auto p0 = Clock::now();
    // The window's 100 ms timer keeps asking for the position while paused.
    while (Clock::now() - p0 < std::chrono::seconds(seconds)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      engine.GetPosition();
    }
    const Usage u1 = Usage::Now();
    const double wall = std::chrono::duration<double>(Clock::now() - p0).count();
    std::printf("paused_s %.2f cpu_s %.4f core_share %.4f switches_per_s %.1f\n", wall,
                u1.cpuS - u0.cpuS, (u1.cpuS - u0.cpuS) / wall,
                static_cast<double>(u1.switches - u0.switches) / wall);
    return 0;
  }
  if (!play) {
    // Out at once: the bench takes the line's arrival as the first frame's
    // moment, before the teardown.
    std::printf("open_ms %.1f\n", openMs);
    std::fflush(stdout);
    return 0;
  }
  const int64_t duration = engine.GetDuration().count();
  // The cued first frame is delivered again when playing starts from it.
  const int cuedFront = front.FrameCount(), cuedRear = rear.FrameCount();
  const Usage u0 = Usage::Now();
  auto t1 = Clock::now();
  engine.Play();
  while (engine.GetPosition().count() < duration) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the main window's timer
    if (Clock::now() - t1 > std::chrono::milliseconds(duration / 10000 * 2 + 10000)) {
      std::fprintf(stderr, "bench_playback: playback did not reach the end\n");
      return 1;
    }
  }
  double playS = std::chrono::duration<double>(Clock::now() - t1).count();
  const Usage u1 = Usage::Now();
  std::printf(
      "play_s %.2f frames_front %d frames_rear %d audio_buffers %llu silent %d cpu_s %.3f "
      "switches_per_s %.1f\n",
      playS, front.FrameCount() - cuedFront, rear.FrameCount() - cuedRear,
      static_cast<unsigned long long>(engine.Stats().audioBuffers),
      engine.Stats().audioSilent ? 1 : 0, u1.cpuS - u0.cpuS,
      static_cast<double>(u1.switches - u0.switches) / playS);
  return 0;
}
