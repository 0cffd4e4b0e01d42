// A trip of three recordings made at test time played on one clock: a seek
// across a file boundary opens the right recording and lands on the picture
// of that time; playing on moves into the next recording.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>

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
  review::TripPlayer player(&front, &rear, {"fakesink"});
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
