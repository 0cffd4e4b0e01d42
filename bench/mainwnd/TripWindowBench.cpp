// The trip's hand-over as the main window drives it: the commands' engine in
// trip mode (mainwnd::TripEngine) asked for its hand-over by a timer of the
// window's period (kHandoverPollMs) in a running event loop, three
// consecutive recordings on surfaces without a window. The wall time between
// pictures arriving is sampled every half millisecond; prints the median
// frame interval and the longest interval at each hand-over.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "player/mainwnd/TorvaneDlgParts.h"
#include "player/mainwnd/TripEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_trip_window TRIP_RECORDING...\n");
    return 2;
  }
  std::vector<recordings::RecordingSpan> spans;
  for (int i = 1; i < argc; ++i) {
    recordings::RecordingSpan s;
    if (recordings::ExamineRecording(QString::fromLocal8Bit(argv[i]), &s)) spans.push_back(s);
  }
  const auto trips = recordings::GroupTrips(spans);
  if (trips.size() != 1) {
    std::fprintf(stderr, "bench_trip_window: the recordings are not one trip\n");
    return 1;
  }
  playback::HeadlessSurface front(QSize(320, 180)), rear(QSize(320, 180));
  mainwnd::TripEngine trip(&front, &rear, {"fakesink"});
  bool handing = false;
  double handGap = 0;
  trip.SetRecordingChanged([&] {
    handing = true;
    handGap = 0;
  });
  if (!trip.Load(trips.front())) return 1;
  QTimer poll;
  poll.setInterval(mainwnd::kHandoverPollMs);
  QObject::connect(&poll, &QTimer::timeout, [&] { trip.Follow(); });
  poll.start();
  trip.Play();
  std::vector<double> all, hands;
  QElapsedTimer t;
  t.start();
  int frames = front.FrameCount();
  double last = -1;
  const int lastIndex = int(trips.front().recordings.size()) - 1;
  while (t.elapsed() < trip.Duration().count() + 5000) {
    QCoreApplication::processEvents();
    const int now = front.FrameCount();
    if (now != frames) {
      const double at = double(t.nsecsElapsed()) / 1e6;
      if (last >= 0) {
        all.push_back(at - last);
        if (handing) {
          handGap = std::max(handGap, at - last);
          // The gap around the hand-over, settled after a few pictures.
          if (all.size() > 3) {
            hands.push_back(handGap);
            handing = false;
          }
        }
      }
      last = at;
      frames = now;
    }
    if (trip.CurrentIndex() == lastIndex && trip.AtEnd()) break;
    QThread::usleep(500);
  }
  std::printf("window median %.1f", Median(all));
  for (double h : hands) std::printf(" handover %.1f", h);
  std::printf("\n");
  return 0;
}
