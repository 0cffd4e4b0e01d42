// The trip as the window's commands see it, over real recordings and the
// real engines: times on the trip's clock, a cued recording paused to the
// commands, the user's rate and level kept over a hand-over, and the current
// recording on its own clock for the commands that act on one recording.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

#include "player/mainwnd/TripEngine.h"
#include "player/playback/VideoSurface.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

bool Until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
  return true;
}

// Three consecutive two-second recordings in `dir` (with a tone when
// `sound`), examined, and the one trip they make.
void MakeTrip(const vxtest::TempDir& dir, bool sound, std::vector<recordings::RecordingSpan>* spans,
              std::vector<recordings::Trip>* trips) {
  for (const char* name :
       {"NORM260323_100000.mp4", "NORM260323_100002.mp4", "NORM260323_100004.mp4"}) {
    ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 160x90 --duration 2 %3"
                                  ">/dev/null 2>&1")
                              .arg(vxtest::BinDir(), dir.file(QLatin1String(name)),
                                   sound ? "--audio tone " : "")
                              .toLocal8Bit()
                              .constData()),
              0);
    recordings::RecordingSpan s;
    ASSERT_TRUE(recordings::ExamineRecording(dir.file(QLatin1String(name)), &s));
    spans->push_back(s);
  }
  *trips = recordings::GroupTrips(*spans);
  ASSERT_EQ(trips->size(), 1u);
}

TEST(TripEngine, ATripOnOneClockKeepsTheUsersRateAndLevelOverAHandOver) {
  vxtest::TempDir dir;
  std::vector<recordings::RecordingSpan> spans;
  std::vector<recordings::Trip> trips;
  ASSERT_NO_FATAL_FAILURE(MakeTrip(dir, /*sound=*/true, &spans, &trips));

  playback::HeadlessSurface front, rear;
  TripEngine trip(&front, &rear, {"fakesink"});
  EXPECT_EQ(trip.State(), playback::PlayState::kNone);
  EXPECT_EQ(trip.Duration(), milliseconds(0));
  ASSERT_TRUE(trip.Load(trips.front()));
  EXPECT_FALSE(trip.Open(spans[0].path));  // a trip plays no single file
  EXPECT_NEAR(double(trip.Duration().count()), 6000, 100);
  // Opened and cued at its start: paused, to the commands.
  EXPECT_EQ(trip.State(), playback::PlayState::kPaused);

  trip.SetRate(1.25f);
  trip.SetOutputLevel(0);
  trip.SeekTo(milliseconds(1500));
  ASSERT_TRUE(Until([&] { return !trip.Current().SeekPending(); }, 5000));
  EXPECT_NEAR(double(trip.Position().count()), 1500, 50);
  trip.Play();
  ASSERT_TRUE(Until(
      [&] {
        trip.Follow();
        return trip.CurrentIndex() == 1 && trip.RecordingPosition() > milliseconds(200);
      },
      8000));
  EXPECT_EQ(trip.State(), playback::PlayState::kRunning);
  EXPECT_FLOAT_EQ(trip.Current().Stats().rate, 1.25f);
  EXPECT_EQ(trip.Current().OutputLevel(), 0u);
  EXPECT_NEAR(double(trip.Position().count()), 2000.0 + double(trip.RecordingPosition().count()),
              40);

  // The current recording on its own clock: a seek there is a seek into it.
  trip.Pause();
  IEngine& one = trip.CurrentRecording();
  EXPECT_EQ(one.State(), playback::PlayState::kPaused);
  EXPECT_NEAR(double(one.Duration().count()), 2000, 100);
  one.SeekTo(milliseconds(500));
  ASSERT_TRUE(Until([&] { return !trip.Current().SeekPending(); }, 5000));
  EXPECT_EQ(trip.CurrentIndex(), 1);
  EXPECT_NEAR(double(one.Position().count()), 500, 50);
  EXPECT_NEAR(double(trip.Position().count()), 2500, 50);

  // A skip back over the boundary goes into the recording before.
  trip.SkipBack(milliseconds(1000));
  ASSERT_TRUE(Until([&] { return !trip.Current().SeekPending(); }, 5000));
  EXPECT_EQ(trip.CurrentIndex(), 0);
  EXPECT_NEAR(double(trip.Position().count()), 1500, 50);

  // The window's stop closes the trip.
  trip.Stop();
  EXPECT_FALSE(trip.Loaded());
  EXPECT_EQ(trip.State(), playback::PlayState::kNone);
  EXPECT_EQ(trip.CurrentIndex(), -1);
}

// A recording that went bad after the listing: the trip stands at the end of
// the one before and says so, and a seek past the bad one plays on.
TEST(TripEngine, ARecordingThatCannotBeOpenedAtItsTurnIsToldNotWaitedFor) {
  vxtest::TempDir dir;
  std::vector<recordings::RecordingSpan> spans;
  std::vector<recordings::Trip> trips;
  ASSERT_NO_FATAL_FAILURE(MakeTrip(dir, /*sound=*/false, &spans, &trips));
  ASSERT_TRUE(vxtest::WriteFileBytes(spans[1].path, "no longer a recording"));

  playback::HeadlessSurface front, rear;
  TripEngine trip(&front, &rear, {"fakesink"});
  int changes = 0;
  trip.SetRecordingChanged([&] { ++changes; });
  ASSERT_TRUE(trip.Load(trips.front()));
  trip.SeekTo(milliseconds(1500));
  trip.Play();
  ASSERT_TRUE(Until(
      [&] {
        trip.Follow();
        return trip.HandOverFailed();
      },
      8000));
  EXPECT_EQ(trip.CurrentIndex(), 0);
  EXPECT_EQ(changes, 0);
  trip.Pause();
  EXPECT_FALSE(trip.HandOverFailed());
  QString reason;
  EXPECT_FALSE(trip.TakeSeekFailure(&reason));
  // A seek into the bad recording leaves the trip where it was, said once.
  trip.SeekTo(milliseconds(3000));
  EXPECT_TRUE(trip.TakeSeekFailure(&reason));
  EXPECT_FALSE(trip.TakeSeekFailure(&reason));
  EXPECT_EQ(trip.CurrentIndex(), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(trip.State(), playback::PlayState::kPaused);
  ASSERT_TRUE(Until([&] { return !trip.Current().SeekPending(); }, 5000));
  EXPECT_NEAR(double(trip.Position().count()), 2000, 100);
  // Past the bad recording the trip goes on, told as a change of recording.
  trip.SeekTo(milliseconds(4500));
  EXPECT_EQ(trip.CurrentIndex(), 2);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(Until([&] { return !trip.Current().SeekPending(); }, 5000));
  EXPECT_NEAR(double(trip.Position().count()), 4500, 50);
}

}  // namespace

}  // namespace mainwnd
