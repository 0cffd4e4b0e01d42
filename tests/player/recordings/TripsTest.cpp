// Trips: the recordings of one drive joined by their name times or their
// telemetry, on synthetic spans, on the demo card and on one-minute
// recordings written by ffmpeg.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "player/recordings/Trips.h"
#include "tests/support/TestSupport.h"

namespace {

using recordings::GroupTrips;
using recordings::LocateInTrip;
using recordings::RecordingSpan;
using recordings::Trip;

// The trailing Z makes a UTC QDateTime, yet its digits are the camera clock's reading: the
// telemetry test below expects a fix at 01:00:12 UTC, 2 s into the file, to give 10:00:10Z.
// Expected values must be written the same way or the comparisons are nine hours off.
QDateTime At(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A null start leaves s.start invalid, which is how a recording of unknown time is given to
// GroupTrips.
RecordingSpan Span(const char* name, const char* start, double seconds, double km = 0.0) {
  RecordingSpan s;
  s.path = QString::fromLatin1(name);
  if (start) s.start = At(start);
  s.durationSeconds = seconds;
  s.distanceKm = km;
  return s;
}

TEST(Trips, NameTimes) {
  struct Case {
    const char* name;
    const char* time;  // nullptr: none
  };
  // 246015 has both an hour and a minute out of range (24:60:15), and 1405_0830 has too few digits
  // in both halves.
  for (const Case& c : {Case{"NORM140503_083015.mp4", "2014-05-03T08:30:15Z"},
                        Case{"EVNT260323_235959.mkv", "2026-03-23T23:59:59Z"},
                        Case{"NORM140230_083015.mp4", nullptr},  // no 30 February
                        Case{"NORM140503_246015.mp4", nullptr}, Case{"NORM1405_0830.mp4", nullptr},
                        Case{"clip.mp4", nullptr}}) {
    SCOPED_TRACE(c.name);
    const auto t = recordings::NameTime(QString::fromLatin1(c.name));
    // Fatal on a mismatch, so a null c.time never reaches At below.
    ASSERT_EQ(t.has_value(), c.time != nullptr);
    if (t) {
      EXPECT_EQ(*t, At(c.time));
    }
  }
}

TEST(Trips, ConsecutiveRecordingsFormATripAndTimesMapIntoThem) {
  // Listed out of time order on purpose: the trips must come out sorted by start, with the undated
  // x at the end.
  const std::vector<RecordingSpan> spans = {
      Span("c", "2026-03-23T10:01:05Z", 60, 1.5),  // 5 s after b's end: joins
      Span("a", "2026-03-23T10:00:00Z", 30, 0.5),
      Span("b", "2026-03-23T10:00:30Z", 35, 1.0),  // starts as a ends
      Span("d", "2026-03-23T10:02:10.500Z", 20),   // 5.5 s after c's end: a new trip
      Span("x", nullptr, 40),                      // no start: a trip of its own, last
      Span("e", "2026-03-23T10:02:25Z", 10),       // starts 5.5 s before d ends (overlap)
  };
  // The default allowance has to lie below the 5.5 s between c's end (10:02:05) and d's start; the
  // optional second argument sets it in seconds.
  const std::vector<Trip> trips = GroupTrips(spans);
  ASSERT_EQ(trips.size(), 3u);
  ASSERT_EQ(trips[0].recordings.size(), 3u);
  EXPECT_EQ(trips[0].recordings[0].path, QStringLiteral("a"));
  EXPECT_EQ(trips[0].recordings[2].path, QStringLiteral("c"));
  EXPECT_EQ(trips[0].start, At("2026-03-23T10:00:00Z"));
  EXPECT_EQ(trips[0].end, At("2026-03-23T10:02:05Z"));
  EXPECT_DOUBLE_EQ(trips[0].durationSeconds, 125.0);
  EXPECT_DOUBLE_EQ(trips[0].distanceKm, 3.0);
  // Each offset is a recording's start counted from the trip's start: b at 10:00:30 gives 30, c at
  // 10:01:05 gives 65.
  EXPECT_EQ(trips[0].offsets, (std::vector<double>{0.0, 30.0, 65.0}));
  ASSERT_EQ(trips[1].recordings.size(), 2u);
  EXPECT_EQ(trips[1].recordings[1].path, QStringLiteral("e"));
  // Measured from first start to last end, 10:02:10.5 to 10:02:35, so the overlap counts once;
  // adding the lengths would give 30.
  EXPECT_DOUBLE_EQ(trips[1].durationSeconds, 24.5);
  ASSERT_EQ(trips[2].recordings.size(), 1u);
  EXPECT_EQ(trips[2].recordings[0].path, QStringLiteral("x"));
  EXPECT_FALSE(trips[2].start.isValid());
  // A wider allowance joins all that have a start.
  EXPECT_EQ(GroupTrips(spans, 6.0).size(), 2u);

  struct Case {
    double at;
    int index;
    double seconds;
  };
  // A boundary belongs to the later recording: 30 is the start of b, while 64.9 is still 34.9 s
  // into b. Past the end the position stays at the last recording's end, so 500 gives 60 s into c.
  for (const Case& c : {Case{0, 0, 0}, Case{29.9, 0, 29.9}, Case{30, 1, 0}, Case{64.9, 1, 34.9},
                        Case{65, 2, 0}, Case{100, 2, 35}, Case{125, 2, 60}, Case{500, 2, 60}}) {
    SCOPED_TRACE(c.at);
    const auto p = LocateInTrip(trips[0], c.at);
    EXPECT_EQ(p.index, c.index);
    EXPECT_NEAR(p.seconds, c.seconds, 1e-9);
  }
  // In the gap between b's end (10:01:05 - 5 s) and c: c's start.
  const Trip gap =
      GroupTrips({Span("a", "2026-03-23T10:00:00Z", 30), Span("b", "2026-03-23T10:00:33Z", 30)})
          .front();
  // The first recording covers 0 to 30 s and the second starts at 33 s, near enough to share its
  // trip; 31.5 s falls between them and moves forward to the second's start.
  EXPECT_EQ(LocateInTrip(gap, 31.5).index, 1);
  EXPECT_DOUBLE_EQ(LocateInTrip(gap, 31.5).seconds, 0.0);
  // A trip without recordings has no place to point at, so the index must be checked before it is
  // used on recordings.
  EXPECT_EQ(LocateInTrip(Trip{}, 1).index, -1);
}

// Uses EXPECT because ASSERT needs a function returning void; a failed examination fails the test,
// but its span is still added.
std::vector<RecordingSpan> Examine(const QString& folder) {
  std::vector<RecordingSpan> spans;
  for (const QString& n : QDir(folder).entryList({"*.mp4"}, QDir::Files, QDir::Name)) {
    RecordingSpan s;
    EXPECT_TRUE(recordings::ExamineRecording(folder + u'/' + n, &s)) << n.toStdString();
    spans.push_back(s);
  }
  return spans;
}

TEST(Trips, TheDemoCardsDriveIsOneTripAndTheExpresswayAnother) {
  vxtest::TempDir tmp;
  const QString card = tmp.file("card");
  // The command goes through a shell, so the quotes keep paths with spaces whole. The temporary
  // byte array lives until the full expression ends, which covers the call.
  ASSERT_EQ(std::system(QString("'%1/make-demo-card' '%2' --jobs 4 --fps 5 >/dev/null 2>&1")
                            .arg(vxtest::BinDir(), card)
                            .toLocal8Bit()
                            .constData()),
            0);
  const std::vector<Trip> trips = GroupTrips(Examine(card + "/NORMAL"));
  ASSERT_EQ(trips.size(), 2u);
  // Six recordings of 30, 30, 30, 35, 25 and 30 s from 10:30:00.
  ASSERT_EQ(trips[0].recordings.size(), 6u);
  EXPECT_EQ(trips[0].start, At("2014-05-03T10:30:00Z"));
  EXPECT_NEAR(trips[0].durationSeconds, 180.0, 0.5);
  EXPECT_GT(trips[0].distanceKm, 0.1);
  EXPECT_TRUE(trips[0].hasPositions);
  // The four recordings before it: 30 + 30 + 30 + 35 s.
  EXPECT_NEAR(trips[0].offsets[4], 125.0, 1e-9);
  // It starts at 11:12:00, long after the first drive's end at about 10:33:00.
  ASSERT_EQ(trips[1].recordings.size(), 1u);
  EXPECT_TRUE(trips[1].recordings[0].path.endsWith(QLatin1String("NORM140503_111200.mp4")));
}

// Returns -1 if ffmpeg cannot be started, runs past two minutes or crashes, since an exit code
// means something only after a normal exit.
int Ffmpeg(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
  if (!p.waitForFinished(120000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(Trips, ThreeOneMinuteRecordingsWrittenByFfmpegAreOneTripOfThreeMinutes) {
  vxtest::TempDir tmp;
  // The four files have the same content, so the names alone decide the grouping.
  for (const char* name : {"NORM260323_100000.mp4", "NORM260323_100100.mp4",
                           "NORM260323_100200.mp4", "NORM260323_100310.mp4"}) {
    ASSERT_EQ(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=5", "-t", "60", "-c:v",
                      "libx264", "-preset", "ultrafast", tmp.file(QString::fromLatin1(name))}),
              0);
  }
  const std::vector<Trip> trips = GroupTrips(Examine(tmp.path()));
  // The fourth starts 10 s after the third ends: a trip of its own.
  ASSERT_EQ(trips.size(), 2u);
  ASSERT_EQ(trips[0].recordings.size(), 3u);
  EXPECT_NEAR(trips[0].durationSeconds, 180.0, 0.25);
  EXPECT_EQ(trips[0].distanceKm, 0.0);  // no telemetry
  EXPECT_FALSE(trips[0].hasPositions);  // so its distance is not known
  // The third recording starts at 120 s, which leaves 5 s into it.
  const auto p = LocateInTrip(trips[0], 125.0);
  EXPECT_EQ(p.index, 2);
  EXPECT_NEAR(p.seconds, 5.0, 0.25);
  EXPECT_TRUE(trips[0].recordings[2].path.endsWith(QLatin1String("NORM260323_100200.mp4")));
  ASSERT_EQ(trips[1].recordings.size(), 1u);
}

TEST(Trips, ANameWithoutItsTimeTakesTheStartFromTheTelemetry) {
  vxtest::TempDir tmp;
  // A fix at 2 s into the recording dated 2026-03-23 01:00:12 UTC: the
  // recording started at 10:00:10 on the camera's clock.
  vxtest::WriteFileBytes(
      tmp.file("lines.txt"),
      "2000\tGPRMC,010012.000,A,4807.038,N,01131.000,E,022.4,084.4,230326,,*00\n"
      "3000\tGPRMC,010013.000,A,4807.538,N,01131.000,E,022.4,084.4,230326,,*00\n");
  // This name holds no time, so the start has to come from the fixes.
  const QString rec = tmp.file("drive.mp4");
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern --duration 4 --lines '%3' "
                                ">/dev/null 2>&1")
                            .arg(vxtest::BinDir(), rec, tmp.file("lines.txt"))
                            .toLocal8Bit()
                            .constData()),
            0);
  RecordingSpan s;
  ASSERT_TRUE(recordings::ExamineRecording(rec, &s));
  EXPECT_TRUE(s.startFromTelemetry);
  EXPECT_EQ(s.start, At("2026-03-23T10:00:10Z"));
  EXPECT_NEAR(s.durationSeconds, 4.0, 0.1);
  // Half a minute of arc of latitude: 0.926 km.
  EXPECT_NEAR(s.distanceKm, 0.9266, 0.002);
  // The distance above follows from the two positions, not the speed field: 22.4 knots for one
  // second would be only about 0.012 km.
  EXPECT_TRUE(s.hasPositions);
  EXPECT_FALSE(recordings::ExamineRecording(tmp.file("lines.txt"), &s));
}

}  // namespace
