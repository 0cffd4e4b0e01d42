// The stall when a trip goes from one recording to the next, as a window
// meets it: the recordings played through review::TripPlayer onto surfaces
// that, like the player's video view, take each picture on the streaming
// thread and ask the user-interface thread to paint it; Tick is called on a
// 100 ms timer, as the main window's update timer calls it. For every
// picture the bench keeps the time it arrived and the time the
// user-interface thread painted it, so a hand-over that blocks that thread
// shows as a late paint even when the pictures arrived in time.
//
// Prints, for one recording played alone (the peer: a plain frame interval,
// same run) and for the trip: the median interval between pictures and the
// longest one; for each hand-over the interval from the last picture of one
// recording to the first of the next, as arrived and as painted, and how
// many pictures of each recording were shown (once each: a picture lost or
// shown twice is counted).
//
// usage: bench_handover SINGLE TRIP_RECORDING...
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"
#include "player/review/TripPlayer.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Shown {
  int64_t stamp;  // the picture's time in its recording, 100-ns
  double arrived;
  double painted = -1;
};

// A surface as the window's video view: keeps the picture and posts its
// paint to the user-interface thread.
class PaintingSurface : public playback::VideoSurface {
 public:
  void PresentFrame(const playback::VideoFrame& frame) override {
    size_t at;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      at = shown_.size();
      shown_.push_back({frame.Timestamp(), NowMs()});
    }
    QMetaObject::invokeMethod(
        qApp,
        [this, at] {
          std::lock_guard<std::mutex> lock(mutex_);
          shown_[at].painted = NowMs();
        },
        Qt::QueuedConnection);
  }
  void Repaint() override {}
  QSize SurfaceSize() const override { return QSize(320, 180); }
  std::vector<Shown> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

struct Run {
  std::vector<double> intervals;  // ms between pictures arriving
  std::vector<double> paints;     // ms between their paints
  struct Hand {
    double arrived, painted;
  };
  std::vector<Hand> hands;
  std::vector<int> perRecording;  // pictures shown of each recording
  int repeats = 0;                // a picture shown again right after itself
  double longestTick = 0;         // ms, the longest Tick call
};

Run Play(const std::vector<QString>& files) {
  std::vector<recordings::RecordingSpan> spans;
  for (const QString& f : files) {
    recordings::RecordingSpan s;
    if (recordings::ExamineRecording(f, &s)) spans.push_back(s);
  }
  const auto trips = recordings::GroupTrips(spans);
  Run run;
  if (trips.empty()) return run;
  PaintingSurface front, rear;
  std::vector<Shown> shown;
  {
    review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
    if (!player.Load(trips.front())) return run;
    player.Play();
    QTimer tick;
    QElapsedTimer wall;
    wall.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const double before = NowMs();
      player.Tick();
      run.longestTick = std::max(run.longestTick, NowMs() - before);
      const bool last = player.CurrentIndex() == int(trips.front().recordings.size()) - 1;
      if ((last && player.Current().State() == playback::PlayState::kRunning &&
           player.Position() >= player.Duration() - 0.05) ||
          wall.elapsed() > (player.Duration() + 10) * 1000)
        QCoreApplication::quit();
    });
    tick.start(100);
    QCoreApplication::exec();
    player.Pause();
    QCoreApplication::processEvents();
    shown = front.Take();
  }
  // The cued picture of the first recording arrives at its open; intervals
  // are counted from the first picture of playing on.
  if (shown.size() < 2) return run;
  run.perRecording.push_back(1);
  for (size_t i = 1; i < shown.size(); ++i) {
    const Shown& a = shown[i - 1];
    const Shown& b = shown[i];
    if (b.stamp < a.stamp) {  // the next recording's first picture
      run.hands.push_back({b.arrived - a.arrived, b.painted - a.painted});
      run.perRecording.push_back(1);
    } else {
      // The first recording's cued picture comes again as the first one
      // played; any other repeat is a picture shown twice.
      if (b.stamp == a.stamp && i >= 2) ++run.repeats;
      ++run.perRecording.back();
    }
    if (i >= 2 && b.stamp >= a.stamp) {
      run.intervals.push_back(b.arrived - a.arrived);
      run.paints.push_back(b.painted - a.painted);
    }
  }
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value below which 95 % of them lie.
double Upper(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_handover SINGLE TRIP_RECORDING...\n");
    return 2;
  }
  playback::PlaybackEngine::PrepareDecoders();
  const Run single = Play({QString::fromLocal8Bit(argv[1])});
  std::vector<QString> files;
  for (int i = 2; i < argc; ++i) files.push_back(QString::fromLocal8Bit(argv[i]));
  const Run trip = Play(files);
  std::printf("single interval %.2f max %.2f painted %.2f p95 %.2f max %.2f\n",
              Median(single.intervals), Max(single.intervals), Median(single.paints),
              Upper(single.paints), Max(single.paints));
  std::printf("trip interval %.2f max %.2f longest-tick %.2f repeats %d pictures",
              Median(trip.intervals), Max(trip.intervals), trip.longestTick, trip.repeats);
  for (int n : trip.perRecording) std::printf(" %d", n);
  std::printf("\n");
  for (const Run::Hand& h : trip.hands)
    std::printf("handover arrived %.2f painted %.2f\n", h.arrived, h.painted);
  std::printf("handovers %zu of %zu\n", trip.hands.size(), files.size() - 1);
  return 0;
}
