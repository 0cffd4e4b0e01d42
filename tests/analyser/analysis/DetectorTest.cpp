// The per-sample processing, fed line by line as the run does: parking and
// stopping, sudden acceleration and braking, over-speed runs, ignition-off gaps.
#include <gtest/gtest.h>

#include <memory>

#include "analyser/analysis/AnalysisRun.h"
#include "platform/TextFile8.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"

using namespace analysis;
using testlogs::CsvRow;
using testlogs::GpsRow;

namespace {

// Feeds generated samples to an AnalysisEngine and checks the event lines it writes under Temp,
// its counters and its rows. Harness starts the run in its own temporary folder; File then wraps
// the lines of one log in BeginFile and EndFile, and can be called again to add another log to the
// same run. The order matters, because EndFile closes a parking event that is still open. Drive
// builds lines one second apart, so a test can describe a trip as a list of speeds.
struct Harness {
  explicit Harness(AnalysisSettings s = {}, LogKind kind = LogKind::Csv)
      : settings(s), engine(std::make_unique<AnalysisEngine>(settings, kind, dir.path(), bridge)) {
    engine->StartRun();
  }
  // One log file made of the lines.
  void File(const std::vector<std::string>& lines) {
    engine->BeginFile();
    for (const auto& l : lines)
      if (l.size() >= 12) engine->ParseLogLine(l);
    engine->EndFile();
  }
  // Reads back one event file, one element per line; the tests take an empty result to mean that
  // no event was written.
  std::vector<std::string> Lines(const char* name) const {
    std::vector<std::string> out;
    platform::ReadLines8(dir.file(QStringLiteral("Temp/") + QLatin1String(name)), out);
    return out;
  }
  vxtest::TempDir dir;
  testlogs::RecordingBridge bridge;
  AnalysisSettings settings;
  // Declared last because its initialiser uses settings, dir and bridge, which must be constructed
  // before it; it is also destroyed before them.
  std::unique_ptr<AnalysisEngine> engine;
};

// Speeds (km/h) one a second from secs on, 5 March 2014.
std::vector<std::string> Drive(int secs, const std::vector<int>& speeds,
                               const std::vector<int>& codes = {}) {
  // The index is also the position step: sample 4 lies at 37.5854,127.0254, so the coordinates in
  // an event line tell which sample it was taken from. Samples beyond the end of codes get code 0.
  std::vector<std::string> out;
  for (size_t i = 0; i < speeds.size(); ++i)
    out.push_back(CsvRow("2014-03-05", secs + int(i), std::to_string(speeds[i]),
                         i < codes.size() ? codes[i] : 0, int(i)));
  return out;
}

std::vector<int> Repeat(int value, int n) { return std::vector<int>(size_t(n), value); }
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(ParkingDetector, StopOfExactlyTIsNotRecordedOneSecondLongerIs) {
  // Moving at 40, then slow samples; the event spans from the last fast sample
  // to the last slow one.
  const int start = 10 * 3600;
  // The default stop time is 300 seconds and the span must exceed it, so the three values sit just
  // below, on and just above the limit.
  for (int slow : {299, 300, 301}) {
    SCOPED_TRACE(slow);
    Harness h;
    h.File(Drive(start - 5, Join({Repeat(40, 5), Repeat(3, slow), Repeat(40, 5)})));
    // last fast sample at start - 1, last slow sample at start + slow - 1: span slow seconds
    if (slow <= 300) {
      EXPECT_TRUE(h.Lines("Park.txt").empty());
      EXPECT_EQ(h.engine->Counters().parkingCount, 0);
    } else {
      ASSERT_EQ(h.Lines("Park.txt").size(), 1u);
      // Start time and position both come from the last fast sample, index 4, not from the first
      // slow one.
      EXPECT_EQ(h.Lines("Park.txt")[0],
                "20140305,20140305,095959.00,100500.00,00:05:01,37.5854,127.0254");
      EXPECT_EQ(h.engine->Counters().parkingSeconds, 301);
    }
  }
}

TEST(ParkingDetector, SpeedOfExactlyParkingSpeedCountsAsMoving) {
  Harness h;
  // The default parking speed is 10 and the comparison is strict: 400 seconds at 10 km/h are
  // driving, while 9 km/h makes a stop.
  h.File(Drive(36000, Join({Repeat(40, 3), Repeat(10, 400), Repeat(40, 3)})));
  EXPECT_TRUE(h.Lines("Park.txt").empty());
  Harness h2;
  h2.File(Drive(36000, Join({Repeat(40, 3), Repeat(9, 400), Repeat(40, 3)})));
  EXPECT_EQ(h2.Lines("Park.txt").size(), 1u);
}

TEST(ParkingDetector, FileBeginningSlowOpensAtItsFirstSampleAndEndOfFileForcesTheEnd) {
  Harness h;
  // No fast sample comes before or after. The event therefore starts at sample 0 and EndFile
  // closes it at the last one, 36000 + 399 = 10:06:39; without that forced end nothing would be
  // written.
  h.File(Drive(36000, Repeat(0, 400)));
  ASSERT_EQ(h.Lines("Park.txt").size(), 1u);
  EXPECT_EQ(h.Lines("Park.txt")[0],
            "20140305,20140305,100000.00,100639.00,00:06:39,37.5850,127.0250");
}

TEST(ParkingDetector, StopAcrossMidnight) {
  Harness h;
  std::vector<std::string> lines;
  // Moving until 23:55:00, stopped until 00:05:00 the next day, then moving.
  int step = 0;
  // 23:55:00 is still at 40 km/h and is step 60, hence the start position 37.5910,127.0310 in the
  // event line.
  for (int t = 23 * 3600 + 54 * 60; t < 86400; ++t)
    lines.push_back(CsvRow("2014-03-05", t, t <= 23 * 3600 + 55 * 60 ? "40" : "0", 0, step++));
  for (int t = 0; t <= 6 * 60; ++t)
    lines.push_back(CsvRow("2014-03-06", t, t <= 5 * 60 ? "0" : "40", 0, step++));
  h.File(lines);
  ASSERT_EQ(h.Lines("Park.txt").size(), 1u);
  // (23:59:59 − 23:55:00) + 00:05:00 = 299 + 300 seconds
  EXPECT_EQ(h.Lines("Park.txt")[0],
            "20140305,20140306,235500.00,000500.00,00:09:59,37.5910,127.0310");
  EXPECT_EQ(h.engine->Counters().parkingSeconds, 599);
}

TEST(ParkingDetector, GapSkipsTheDetectorsAndAParkingEventGoesOn) {
  Harness h;
  // Stopped from 10:00:00, ignition off for 20 minutes, then still stopped a
  // minute, then moving: one event from 09:59:59 to the last slow sample.
  auto lines = Drive(35990, Join({Repeat(40, 10), Repeat(0, 60)}));
  // The last sample before the break is at 36059 and this starts at 37260: 1201 seconds apart,
  // more than the stop time, so the pair is a gap.
  auto after = Drive(36060 + 1200, Join({Repeat(0, 60), Repeat(40, 5)}));
  lines.insert(lines.end(), after.begin(), after.end());
  h.File(lines);
  ASSERT_EQ(h.Lines("Park.txt").size(), 1u);
  EXPECT_EQ(h.Lines("Park.txt")[0].substr(0, 38), "20140305,20140305,095959.00,102159.00,");
  // Segments count from 0, so the single gap leaves the number at 1.
  EXPECT_EQ(h.engine->SegmentNumber(), 1);
}

TEST(ParkingDetector, ZeroStopTimeMakesEveryPairAGap) {
  AnalysisSettings s;
  s.ParkingMinute = 0;
  s.ParkingSecond = 0;
  Harness h(s);
  // With a stop time of 0 even one second between samples is a gap, and the detectors are skipped
  // for the pair. The 408 samples form 407 pairs, hence segment 407, and the +20 and -20 changes
  // at the end go unnoticed.
  h.File(Drive(36000, Join({Repeat(40, 5), Repeat(0, 400), {60, 40, 60}})));
  EXPECT_TRUE(h.Lines("Park.txt").empty());
  EXPECT_TRUE(h.Lines("Accel.txt").empty());
  EXPECT_TRUE(h.Lines("Decel.txt").empty());
  EXPECT_EQ(h.engine->SegmentNumber(), 407);
}

TEST(SuddenChange, AccelerationBandsAndThe30KmhLimit) {
  struct Case {
    int diff;
    int band;  // 0: no event
  };
  // With the default limit of 5 a change must be greater than 5; bands start at 6, 10, 15 and 20.
  // The last band ends at 30, and 31 is discarded rather than counted in it.
  const Case cases[] = {{5, 0},  {6, 1},  {9, 1},  {10, 2}, {14, 2},
                        {15, 3}, {19, 3}, {20, 4}, {30, 4}, {31, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    Harness h;
    h.File(Drive(36000, {40, 40 + c.diff}));  // 10:00:00 → 10:00:01
    const auto& counters = h.engine->Counters();
    if (c.band == 0) {
      EXPECT_TRUE(h.Lines("Accel.txt").empty());
      EXPECT_EQ(counters.accelerationCount, 0);
      continue;
    }
    ASSERT_EQ(h.Lines("Accel.txt").size(), 1u);
    // The event carries the time and position of the earlier sample of the pair, here sample 0.
    EXPECT_EQ(h.Lines("Accel.txt")[0],
              "20140305,100000.00," + std::to_string(c.diff) + ",37.5850,127.0250");
    // Bands are numbered from 1 in the cases but stored from index 0.
    EXPECT_EQ(counters.accelerationBands[size_t(c.band - 1)], 1);
    EXPECT_EQ(counters.accelerationCount, 1);
    EXPECT_EQ(h.engine->Rows().at(0).accelerations, "1");
  }
}

TEST(SuddenChange, BrakingBands) {
  struct Case {
    int diff, band;
  };
  // Braking has a higher limit than acceleration: 10 gives nothing, and the bands start at 11, 15,
  // 20 and 25. The upper limit of 30 is the same.
  const Case cases[] = {{10, 0}, {11, 1}, {15, 2}, {20, 3}, {25, 4}, {30, 4}, {31, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    Harness h;
    h.File(Drive(36000, {80, 80 - c.diff}));
    if (c.band == 0) {
      EXPECT_TRUE(h.Lines("Decel.txt").empty());
      continue;
    }
    ASSERT_EQ(h.Lines("Decel.txt").size(), 1u);
    // The drop is written as a positive number; the file, not a sign, tells braking from
    // acceleration.
    EXPECT_EQ(h.Lines("Decel.txt")[0],
              "20140305,100000.00," + std::to_string(c.diff) + ",37.5850,127.0250");
    EXPECT_EQ(h.engine->Counters().brakingBands[size_t(c.band - 1)], 1);
    EXPECT_EQ(h.engine->Rows().at(0).brakings, "1");
  }
}

TEST(SuddenChange, OnlyPairsWhoseSecondsUnitsDigitsFollowEachOtherAreCompared) {
  Harness h;
  // 12:00:09 → 12:00:10 with +20 is never an event; 12:00:05 → 12:00:06 is.
  h.File({CsvRow("2014-03-05", 43209, "40"), CsvRow("2014-03-05", 43210, "60"),
          CsvRow("2014-03-05", 43215, "60"), CsvRow("2014-03-05", 43216, "80"),
          CsvRow("2014-03-05", 43218, "100")});
  // Three pairs rise by 20, but only digits 5 to 6 qualify; 9 to 0 and 6 to 8 do not.
  ASSERT_EQ(h.Lines("Accel.txt").size(), 1u);
  EXPECT_EQ(h.Lines("Accel.txt")[0].substr(0, 21), "20140305,120015.00,20");
}

TEST(SuddenChange, TheDigitRuleLooksAtTheDigitsInEitherDirection) {
  Harness h;
  // 12:00:06 → 12:00:15: the units digits 6 and 5 differ by one, so the pair
  // is compared although nine seconds lie between; 12:00:15 → 12:00:17 is not.
  h.File({CsvRow("2014-03-05", 43206, "40"), CsvRow("2014-03-05", 43215, "60"),
          CsvRow("2014-03-05", 43217, "80")});
  ASSERT_EQ(h.Lines("Accel.txt").size(), 1u);
  EXPECT_EQ(h.Lines("Accel.txt")[0].substr(0, 21), "20140305,120006.00,20");
}

TEST(SuddenChange, GpsSpeedsAreKnots) {
  Harness h({}, LogKind::Gps);
  // 20 knots → 30 knots: 18.52 km/h, truncated 18, band 3 for UpSpeed 5.
  h.File({GpsRow("050314", 36000, "20.0"), GpsRow("050314", 36001, "30.0")});
  ASSERT_EQ(h.Lines("Accel.txt").size(), 1u);
  EXPECT_EQ(h.Lines("Accel.txt")[0], "20140305,100000.000,18,37.5850,127.0250");
  EXPECT_EQ(h.engine->Counters().accelerationBands[2], 1);
}

TEST(SuddenChange, AccelerationAcrossAGapIsNotFound) {
  Harness h;
  // The 301 seconds exceed the stop time. Seconds 00 and 01 would satisfy the digit rule and +25
  // is within the bands, so only the gap keeps this pair from becoming an event.
  h.File({CsvRow("2014-03-05", 36000, "20"), CsvRow("2014-03-05", 36301, "45")});
  EXPECT_TRUE(h.Lines("Accel.txt").empty());
}

TEST(OverspeedDetector, CodeSequenceGivesStartAndEndLines) {
  Harness h;
  // A run lasts while the code stays the same. Going from 2 to 3 ends one run at the previous
  // sample and starts another at the current one; the lone 2 at 10:00:05 is both start and end of
  // its run.
  h.File(Drive(36000, {50, 51, 52, 53, 54, 55, 56}, {0, 2, 2, 3, 3, 2, 0}));
  const std::vector<std::string> expected = {
      "S20140305,100001.00,51,37.5851,127.0251", "E20140305,100002.00,52,37.5852,127.0252",
      "S20140305,100003.00,53,37.5853,127.0253", "E20140305,100004.00,54,37.5854,127.0254",
      "S20140305,100005.00,55,37.5855,127.0255", "E20140305,100005.00,55,37.5855,127.0255"};
  EXPECT_EQ(h.Lines("Overspeed.txt"), expected);
  // Six lines but four calls: the two direct changes between codes 2 and 3 each write an end and a
  // start in one call.
  EXPECT_EQ(h.engine->Counters().overspeedLines, 4);  // one per call that wrote
}

TEST(OverspeedDetector, RunOpenAtTheEndOfTheFileGetsNoEndLine) {
  Harness h;
  h.File(Drive(36000, {50, 51, 52}, {0, 3, 3}));
  // Code 0 at the start of the next file does not close the earlier run, so over-speed runs,
  // unlike parking events, are not completed at a file's end.
  h.File(Drive(37000, {50, 51}, {0, 0}));
  EXPECT_EQ(h.Lines("Overspeed.txt"),
            std::vector<std::string>{"S20140305,100001.00,51,37.5851,127.0251"});
}

TEST(SampleOrder, EqualTimesAreProcessedEarlierOnesDropped) {
  Harness h;
  // The comma operator makes BeginFile run before the first line is parsed. ParseLogLine returns 1
  // for a processed sample and 0 for one it drops.
  EXPECT_EQ((h.engine->BeginFile(), h.engine->ParseLogLine(CsvRow("2014-03-05", 36000, "40"))), 1);
  EXPECT_EQ(h.engine->ParseLogLine(CsvRow("2014-03-05", 36001, "40")), 1);
  EXPECT_EQ(h.engine->ParseLogLine(CsvRow("2014-03-05", 36000, "90")), 0);  // one second earlier
  // A dropped sample must not replace the previous one, or the next comparison would start from
  // its 90 km/h.
  EXPECT_EQ(h.engine->Previous().time, "100001.00");
  // the same second again is processed: 40 → 40 gives nothing, then → 60 at :02
  EXPECT_EQ(h.engine->ParseLogLine(CsvRow("2014-03-05", 36001, "40")), 1);
  EXPECT_EQ(h.engine->ParseLogLine(CsvRow("2014-03-05", 36002, "60")), 1);
  h.engine->EndFile();
  EXPECT_EQ(h.Lines("Accel.txt").size(), 1u);
  // A heading line is not a sample and is turned down with 0 as well.
  EXPECT_EQ(h.engine->ParseLogLine("Car ID,Valid,Time"), 0);
}

TEST(DailyAverage, CountsSpeedChangesOnly) {
  Harness h;
  // first sample 10, then 10 (same: not counted), 20, 20, 30 → (10+20+30)/3
  h.File(Drive(36000, {10, 10, 20, 20, 30}));
  // A mean over all five samples would be 90 / 5 = 18, so 20 shows that repeated speeds are left
  // out.
  EXPECT_EQ(h.engine->Rows().at(0).averageSpeed, "20");
}

TEST(EventText, KeptLinesAreTheFilesBytesAcrossMidFileBatches) {
  Harness h;
  h.engine->SetKeepEventText(true);
  // An over-speed code that flips every second: a start or an end line per
  // sample, so one file's lines pass the engine's batch size and land in
  // the file before the file ends; speed jumps make the other kinds.
  std::vector<int> speeds, codes;
  for (int i = 0; i < 5000; ++i) {
    speeds.push_back((i + 5) % 40 < 20 ? 30 : 60);  // changes between units digits 4 and 5
    codes.push_back(i % 2 == 0 ? 2 : 0);
  }
  h.engine->BeginFile();
  const std::vector<std::string> lines = Drive(36000, speeds, codes);
  for (size_t i = 0; i < lines.size() / 2; ++i) h.engine->ParseLogLine(lines[i]);
  // Half-way: what landed so far (whole batches), no more than the file has.
  EventText part = h.engine->TakeEventText();
  const std::string overSoFar =
      vxtest::ReadFileBytes(h.dir.file(QStringLiteral("Temp/Overspeed.txt")));
  ASSERT_FALSE(part.overspeed.empty());
  EXPECT_EQ(part.overspeed, overSoFar);
  for (size_t i = lines.size() / 2; i < lines.size(); ++i) h.engine->ParseLogLine(lines[i]);
  h.engine->EndFile();
  EventText rest = h.engine->TakeEventText();
  const struct {
    const char* file;
    std::string kept;
  } cases[] = {{"Overspeed.txt", part.overspeed + rest.overspeed},
               {"Accel.txt", part.accel + rest.accel},
               {"Decel.txt", part.decel + rest.decel},
               {"Park.txt", part.park + rest.park}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.kept, vxtest::ReadFileBytes(h.dir.file(QStringLiteral("Temp/") + c.file)));
  }
  EXPECT_FALSE(cases[1].kept.empty());
  EXPECT_FALSE(cases[2].kept.empty());
  // Taken once: nothing is handed over twice.
  EXPECT_TRUE(h.engine->TakeEventText().overspeed.empty());
  // Not asked for: nothing is kept.
  Harness off;
  off.File(Drive(36000, speeds, codes));
  EXPECT_TRUE(off.engine->TakeEventText().overspeed.empty());
}
