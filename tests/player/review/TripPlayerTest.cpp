// A trip of three recordings made at test time played on one clock: a seek
// across a file boundary opens the right recording and lands on the picture
// of that time; playing on moves into the next recording, every picture of
// each shown once and in order, with the next one started on the clock
// before the current one ends; a pause or a seek while that start is set
// takes it back without letting a picture of the next recording through.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"
#include "player/review/TripPlayer.h"
#include "tests/support/TestSupport.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

// Every picture a surface gets, in order: its time in its recording.
class LoggingSurface : public playback::VideoSurface {
 public:
  void PresentFrame(const playback::VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_.push_back(frame.Timestamp());
  }
  void Repaint() override {}
  QSize SurfaceSize() const override { return QSize(160, 90); }
  std::vector<int64_t> Stamps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stamps_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int64_t> stamps_;
};

// The frame number of a picture time at 30 pictures a second.
int FrameOf(int64_t stamp) { return int(std::lround(double(stamp) * 30 / 1e7)); }

// The pictures shown, split where the time starts again (a new recording),
// as frame numbers.
std::vector<std::vector<int>> ByRecording(const std::vector<int64_t>& stamps) {
  std::vector<std::vector<int>> runs;
  for (size_t i = 0; i < stamps.size(); ++i) {
    if (i == 0 || stamps[i] < stamps[i - 1]) runs.emplace_back();
    runs.back().push_back(FrameOf(stamps[i]));
  }
  return runs;
}

std::vector<int> Frames(int from, int to) {
  std::vector<int> v;
  for (int f = from; f < to; ++f) v.push_back(f);
  return v;
}

// Three consecutive 2 s recordings at 30 pictures a second, front, rear and
// sound, named as the camera names them.
class TripPlayerHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<recordings::RecordingSpan> spans;
    for (const char* name :
         {"NORM260323_100000.mp4", "NORM260323_100002.mp4", "NORM260323_100004.mp4"}) {
      QProcess p;
      p.start(QStringLiteral(VX_BIN_DIR "/make-recording"),
              {"-o", dir_.file(QLatin1String(name)), "--pattern", "160x90", "--rear-pattern",
               "160x90", "--audio", "tone", "--duration", "2", "--fps", "30"});
      ASSERT_TRUE(p.waitForFinished(60000));
      ASSERT_EQ(p.exitCode(), 0);
      recordings::RecordingSpan s;
      ASSERT_TRUE(recordings::ExamineRecording(dir_.file(QLatin1String(name)), &s));
      spans.push_back(s);
    }
    const std::vector<recordings::Trip> trips = recordings::GroupTrips(spans);
    ASSERT_EQ(trips.size(), 1u);
    trip_ = trips.front();
    ASSERT_EQ(trip_.recordings.size(), 3u);
  }

  // Ticks as the window's update timer does (every 100 ms) until `done`;
  // notes whether a hand-over was seen started before the current ended.
  bool TickUntil(review::TripPlayer& player, const std::function<bool()>& done, int ms) {
    QElapsedTimer t, tick;
    t.start();
    tick.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      if (tick.elapsed() >= 100) {
        tick.restart();
        const int before = player.CurrentIndex();
        player.Tick();
        if (player.HandingOver() && player.CurrentIndex() == before) startedEarly_.insert(before);
      }
      QCoreApplication::processEvents();
      QThread::msleep(2);
    }
    return true;
  }

  vxtest::TempDir dir_;
  recordings::Trip trip_;
  std::set<int> startedEarly_;  // recordings whose successor was started before their end
};

TEST_F(TripPlayerHandOver, PlayingThroughShowsEveryPictureOnceAndInOrder) {
  LoggingSurface front, rear;
  review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
  ASSERT_TRUE(player.Load(trip_));
  ASSERT_TRUE(player.Play());
  double lastPosition = 0;
  bool forward = true;
  ASSERT_TRUE(TickUntil(
      player,
      [&] {
        const double p = player.Position();
        if (std::getenv("VX_TRACE_TRIP"))
          std::fprintf(stderr, "pos %d %.4f eng %.4f dur %.4f state %d ho %d\n",
                       player.CurrentIndex(), p, player.Current().GetPosition().count() / 1e7,
                       player.Current().GetDuration().count() / 1e7, int(player.Current().State()),
                       int(player.HandingOver()));
        forward &= p >= lastPosition - 1e-3;
        lastPosition = p;
        return player.CurrentIndex() == 2 && p >= player.Duration() - 1e-3;
      },
      20000))
      << player.CurrentIndex() << " " << player.Position();
  player.Pause();
  EXPECT_TRUE(forward) << "the trip's clock went back";
  // The next recording was started on the clock ahead of each end, not
  // after it.
  EXPECT_EQ(startedEarly_, (std::set<int>{0, 1}));

  for (LoggingSurface* surface : {&front, &rear}) {
    SCOPED_TRACE(surface == &front ? "front" : "rear");
    std::vector<std::vector<int>> runs = ByRecording(surface->Stamps());
    ASSERT_EQ(runs.size(), 3u);
    // The first recording's cued picture comes before playing, and again as
    // the first picture played.
    ASSERT_GE(runs[0].size(), 2u);
    EXPECT_EQ(runs[0][0], 0);
    runs[0].erase(runs[0].begin());
    for (const auto& run : runs) EXPECT_EQ(run, Frames(0, 60));
  }
}

// At another rate the next recording takes the rate while it waits, so its
// start still keeps to the clock: every picture once and in order.
TEST_F(TripPlayerHandOver, AtDoubleRateTheNextKeepsToTheClockWithTheRate) {
  LoggingSurface front, rear;
  review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
  ASSERT_TRUE(player.Load(trip_));
  player.SetLook(0, 2.0f, 0xFFFFFFFFu);
  ASSERT_TRUE(player.Current().SetRate(2.0f));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(TickUntil(
      player, [&] { return player.CurrentIndex() == 1; }, 10000));
  EXPECT_EQ(startedEarly_, std::set<int>{0});
  EXPECT_FLOAT_EQ(player.Current().Stats().rate, 2.0f);
  ASSERT_TRUE(TickUntil(
      player, [&] { return player.Position() > trip_.offsets[1] + 1.0; }, 5000));
  player.Pause();
  std::vector<std::vector<int>> runs = ByRecording(front.Stamps());
  ASSERT_EQ(runs.size(), 2u);
  // The first recording's first picture comes at its cue and again when the
  // rate's seek has landed (the engine's own start at another rate); the
  // next one's comes once, at its turn.
  while (runs[0].size() > 1 && runs[0][1] == 0) runs[0].erase(runs[0].begin());
  EXPECT_EQ(runs[0], Frames(0, 60));
  EXPECT_EQ(runs[1], Frames(0, int(runs[1].size())));
}

TEST_F(TripPlayerHandOver, APauseOrASeekWhileTheNextIsStartedTakesTheStartBack) {
  LoggingSurface front, rear;
  review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
  ASSERT_TRUE(player.Load(trip_));
  // Near the end of the first recording, then playing until the next one is
  // started on the clock.
  struct Case {
    const char* what;
    std::function<void()> interrupt;
    double landsAt;  // on the trip's clock, -1: where it paused
    int index;       // the recording it stays in
  };
  const Case cases[] = {
      {"pause", [&] { player.Pause(); }, -1, 0},
      {"seek back in the current", [&] { player.SeekTo(0.5); }, 0.5, 0},
      {"seek into the next", [&] { player.SeekTo(2.5); }, 2.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player.Pause();
    ASSERT_TRUE(player.SeekTo(1.6));
    ASSERT_TRUE(TickUntil(
        player, [&] { return !player.Current().SeekPending(); }, 5000));
    front.Clear();
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(TickUntil(
        player, [&] { return player.HandingOver(); }, 5000));
    ASSERT_EQ(player.CurrentIndex(), 0);
    c.interrupt();
    EXPECT_FALSE(player.HandingOver());
    const double at = player.Position();
    // Long past the first recording's end: still where it was sent, and no
    // picture from a recording's start came through (the first's shown here
    // are from 1.6 s on, or from 0.5 s after a seek; the second's from 0.5 s
    // after the seek into it).
    QThread::msleep(700);
    QCoreApplication::processEvents();
    EXPECT_EQ(player.CurrentIndex(), c.index);
    for (int64_t stamp : front.Stamps()) EXPECT_GE(FrameOf(stamp), 15);
    if (c.landsAt >= 0) {
      EXPECT_NEAR(at, c.landsAt, 0.05);
    } else {
      EXPECT_LT(at, trip_.offsets[1]);
    }
  }

  // Playing on afterwards still hands over to the second recording from its
  // first picture, each shown once.
  player.Pause();
  ASSERT_TRUE(player.SeekTo(1.5));
  ASSERT_TRUE(TickUntil(
      player, [&] { return !player.Current().SeekPending(); }, 5000));
  front.Clear();
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(TickUntil(
      player, [&] { return player.Position() > 3.0; }, 8000));
  player.Pause();
  const std::vector<std::vector<int>> runs = ByRecording(front.Stamps());
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_FALSE(runs[1].empty());
  EXPECT_EQ(runs[1], Frames(0, int(runs[1].size())));
  EXPECT_EQ(runs[0].back(), 59);
}

TEST_F(TripPlayerHandOver, PausedAtTheEndOfARecordingPlayingGoesOnToTheNext) {
  LoggingSurface front, rear;
  review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
  ASSERT_TRUE(player.Load(trip_));
  // The end of the first recording, reached by a seek (no hand-over set).
  ASSERT_TRUE(player.SeekTo(trip_.offsets[1] - 1e-4));
  ASSERT_EQ(player.CurrentIndex(), 0);
  ASSERT_TRUE(TickUntil(
      player, [&] { return !player.Current().SeekPending(); }, 5000));
  front.Clear();
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(TickUntil(
      player, [&] { return player.Position() > trip_.offsets[1] + 0.5; }, 8000));
  player.Pause();
  EXPECT_EQ(player.CurrentIndex(), 1);
  // The first recording's last picture, then the second's from its first:
  // not the first recording again from its start.
  const std::vector<std::vector<int>> runs = ByRecording(front.Stamps());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GE(runs[0].front(), 59);
  EXPECT_EQ(runs[1], Frames(0, int(runs[1].size())));
}

TEST(TripPlayer, ASeekAcrossAFileBoundaryLandsOnThatTimesPicture) {
  vxtest::TempDir dir;
  // Three consecutive 3 s recordings from 10:00:00, 10:00:03, 10:00:06.
  std::vector<recordings::RecordingSpan> spans;
  for (const char* name :
       {"NORM260323_100000.mp4", "NORM260323_100003.mp4", "NORM260323_100006.mp4"}) {
    QProcess p;
    p.start(QStringLiteral(VX_BIN_DIR "/make-recording"),
            {"-o", dir.file(QLatin1String(name)), "--pattern", "160x90", "--duration", "3"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    recordings::RecordingSpan s;
    ASSERT_TRUE(recordings::ExamineRecording(dir.file(QLatin1String(name)), &s));
    spans.push_back(s);
  }
  const std::vector<recordings::Trip> trips = recordings::GroupTrips(spans);
  ASSERT_EQ(trips.size(), 1u);

  playback::HeadlessSurface front, rear;
  review::TripPlayer player(&front, &rear, {"fakeaudiosink"});
  ASSERT_TRUE(player.Load(trips.front()));
  EXPECT_EQ(player.CurrentIndex(), 0);
  EXPECT_NEAR(player.Duration(), 9.0, 0.1);

  // 7.5 s on the trip's clock is 1.5 s into the third recording.
  struct Case {
    double at;
    int index;
  };
  for (const Case& c : {Case{7.5, 2}, Case{4.2, 1}, Case{1.0, 0}, Case{6.0, 2}}) {
    SCOPED_TRACE(c.at);
    ASSERT_TRUE(player.SeekTo(c.at));
    EXPECT_EQ(player.CurrentIndex(), c.index);
    const double local = c.at - trips.front().offsets[size_t(c.index)];
    ASSERT_TRUE(WaitFor(
        [&] {
          return !player.Current().SeekPending() &&
                 std::abs(front.LastFrame().Timestamp() / 1e7 - local) < 1.0 / 30 + 0.005;
        },
        5000))
        << front.LastFrame().Timestamp() / 1e7;
    EXPECT_NEAR(player.Position(), c.at, 0.05);
  }

  // Playing from 2.5 s goes on into the second recording.
  ASSERT_TRUE(player.SeekTo(2.5));
  ASSERT_TRUE(WaitFor([&] { return !player.Current().SeekPending(); }, 5000));
  player.Play();
  // Every picture the surface gets lies on the trip's clock after the one
  // before: the recording cued behind shows none of its own before its turn.
  double last = -1.0;
  int frames = front.FrameCount();
  bool ordered = true;
  ASSERT_TRUE(WaitFor(
      [&] {
        player.Tick();
        if (front.FrameCount() != frames) {
          frames = front.FrameCount();
          const double at = trips.front().offsets[size_t(player.CurrentIndex())] +
                            front.LastFrame().Timestamp() / 1e7;
          ordered &= at >= last - 1e-3;
          last = at;
        }
        return player.CurrentIndex() == 1 && player.Position() > 3.5;
      },
      8000));
  EXPECT_TRUE(ordered);
  EXPECT_GT(last, 3.2);
  player.Pause();
}

}  // namespace
