// The stall when a trip goes from one recording to the next: three
// consecutive recordings played through review::TripPlayer on a surface
// without a window, the wall time between frames arriving, polled every
// millisecond. Prints the median frame interval, the longest interval at
// each hand-over, and the same figures for one recording of the trip's
// length played alone (the peer: a plain frame interval, same run).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"
#include "player/review/TripPlayer.h"

namespace {

struct Gaps {
  std::vector<double> all;    // ms between frames
  std::vector<double> hands;  // the longest gap around each hand-over
};

Gaps Play(const std::vector<QString>& files) {
  std::vector<recordings::RecordingSpan> spans;
  for (const QString& f : files) {
    recordings::RecordingSpan s;
    if (recordings::ExamineRecording(f, &s)) spans.push_back(s);
  }
  const auto trips = recordings::GroupTrips(spans);
  Gaps g;
  if (trips.empty()) return g;
  playback::HeadlessSurface front(QSize(320, 180)), rear(QSize(320, 180));
  review::TripPlayer player(&front, &rear, {"fakesink"});
  if (!player.Load(trips.front())) return g;
  player.Play();
  QElapsedTimer t;
  t.start();
  int frames = front.FrameCount();
  double last = -1;
  int index = 0;
  bool handing = false;
  double handGap = 0;
  while (t.elapsed() < (player.Duration() + 5) * 1000) {
    QCoreApplication::processEvents();
    if (player.Tick()) {
      handing = true;
      handGap = 0;
      ++index;
    }
    const int now = front.FrameCount();
    if (now != frames) {
      const double at = t.nsecsElapsed() / 1e6;
      // A new recording's engine counts its frames from its open.
      if (last >= 0) {
        g.all.push_back(at - last);
        if (handing) {
          handGap = std::max(handGap, at - last);
          if (g.all.size() > 3) {
            g.hands.push_back(handGap);
            handing = false;
          }
        }
      }
      last = at;
      frames = now;
    }
    if (index == int(trips.front().recordings.size()) - 1 &&
        player.Position() >= player.Duration() - 0.1)
      break;
    QThread::usleep(500);
  }
  return g;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_handover SINGLE TRIP_RECORDING...\n");
    return 2;
  }
  const Gaps single = Play({QString::fromLocal8Bit(argv[1])});
  std::vector<QString> trip;
  for (int i = 2; i < argc; ++i) trip.push_back(QString::fromLocal8Bit(argv[i]));
  const Gaps joined = Play(trip);
  std::printf("single median %.1f max %.1f\n", Median(single.all),
              single.all.empty() ? 0.0 : *std::max_element(single.all.begin(), single.all.end()));
  std::printf("trip median %.1f", Median(joined.all));
  for (double h : joined.hands) std::printf(" handover %.1f", h);
  std::printf("\n");
  return 0;
}
