// bench_playback open FILE   – opens FILE once with headless surfaces and
//                              prints the time until both surfaces hold their
//                              first frame.
// bench_playback play FILE   – opens FILE, plays it to the end at 1.0× and
//                              prints the frames each surface received, the
//                              frames the streams hold and the wall time.
// bench/playback/run.sh runs these as whole processes beside gst-launch-1.0.

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"

using namespace playback;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "open") != 0 && std::strcmp(argv[1], "play") != 0)) {
    std::fprintf(stderr, "usage: bench_playback open|play FILE\n");
    return 2;
  }
  const bool play = std::strcmp(argv[1], "play") == 0;
  HeadlessSurface front, rear;
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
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
  if (!play) {
    std::printf("open_ms %.1f\n", openMs);
    return 0;
  }
  const std::int64_t duration = engine.GetDuration();
  const int cuedFront = front.FrameCount(), cuedRear = rear.FrameCount();
  auto t1 = Clock::now();
  engine.Play();
  while (engine.GetPosition() < duration) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the main window's timer
    if (Clock::now() - t1 > std::chrono::milliseconds(duration / 10000 * 2 + 10000)) {
      std::fprintf(stderr, "bench_playback: playback did not reach the end\n");
      return 1;
    }
  }
  double playS = std::chrono::duration<double>(Clock::now() - t1).count();
  std::printf("play_s %.2f frames_front %d frames_rear %d audio_buffers %llu silent %d\n", playS,
              front.FrameCount() - cuedFront, rear.FrameCount() - cuedRear,
              static_cast<unsigned long long>(engine.Stats().audioBuffers),
              engine.Stats().audioSilent ? 1 : 0);
  return 0;
}
