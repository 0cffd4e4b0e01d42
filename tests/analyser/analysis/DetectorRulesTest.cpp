// The detectors on their own, without a run or files: the sudden-change rule
// on a plain (time, speed) series as the player uses it, and the parking and
// over-speed detectors on sample pairs. The series form must find what the
// analyser finds in a drive log.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/Detectors.h"
#include "analyser/analysis/EventFiles.h"
#include "analyser/analysis/TextRules.h"
#include "platform/TextFile8.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysis;

namespace {

// One sample a second from `start` on, at the speeds given.
std::vector<SpeedSample> Series(int64_t start, const std::vector<double>& kmh) {
  std::vector<SpeedSample> out;
  for (size_t i = 0; i < kmh.size(); ++i) out.push_back({start + int64_t(i), kmh[i]});
  return out;
}

}  // namespace

TEST(SuddenChangeSeries, ChangesBandsAndLimitsInBothDirections) {
  struct Case {
    double from, to;
    bool found;
    SpeedChange kind;
    int64_t change;
    int band;
  };
  // Default thresholds: acceleration above 5 km/h, braking above 10 km/h,
  // neither above 30; bands of five from the threshold on.
  const Case cases[] = {
      {40, 45, false, SpeedChange::Acceleration, 0, 0},
      {40, 46, true, SpeedChange::Acceleration, 6, 0},
      {40, 46.9, true, SpeedChange::Acceleration, 6, 0},  // truncated, not rounded
      {40, 50, true, SpeedChange::Acceleration, 10, 1},
      {40, 55, true, SpeedChange::Acceleration, 15, 2},
      {40, 60, true, SpeedChange::Acceleration, 20, 3},
      {40, 70, true, SpeedChange::Acceleration, 30, 3},
      {40, 71, false, SpeedChange::Acceleration, 0, 0},  // a measurement fault
      {50, 40, false, SpeedChange::Braking, 0, 0},
      {51, 40, true, SpeedChange::Braking, 11, 0},
      {60, 40, true, SpeedChange::Braking, 20, 2},
      {70, 40, true, SpeedChange::Braking, 30, 3},
      {71, 40, false, SpeedChange::Braking, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    const std::vector<SuddenChangeEvent> events = FindSuddenChanges(Series(36000, {c.from, c.to}));
    if (!c.found) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].index, 0u);  // the pair's earlier sample
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].changeKmh, c.change);
    EXPECT_EQ(events[0].band, c.band);
  }
}

TEST(SuddenChangeSeries, ThresholdsAreTheCallersAndExclusive) {
  SuddenChangeThresholds t;
  t.accelerationKmh = 8;
  t.brakingKmh = 3;
  EXPECT_TRUE(FindSuddenChanges(Series(0, {10, 18}), t).empty());
  ASSERT_EQ(FindSuddenChanges(Series(0, {10, 19}), t).size(), 1u);
  const auto braking = FindSuddenChanges(Series(0, {10, 6}), t);
  ASSERT_EQ(braking.size(), 1u);
  EXPECT_EQ(braking[0].kind, SpeedChange::Braking);
  EXPECT_EQ(braking[0].band, 0);
  EXPECT_EQ(FindSuddenChanges(Series(0, {30, 6}), t)[0].band, 3);  // 24 ≥ 3 + 15
}

TEST(SuddenChangeSeries, OnlyPairsWhoseSecondsUnitsDigitsFollowOnAreCompared) {
  struct Case {
    int64_t first, second;
    bool compared;
  };
  const Case cases[] = {
      {36000, 36001, true},                          // …0 → …1
      {36008, 36009, true},  {36009, 36010, false},  // a ten-second boundary
      {36000, 36002, false},                         // two seconds apart
      {36001, 36010, true},                          // nine seconds apart, units digits 1 → 0
      {36000, 36011, true},                          // eleven seconds apart, 0 → 1
      {36000, 36000, false},                         // the same second
      {-1, 0, false},                                // 9 → 0 before the epoch too
      {-2, -1, true},                                // 8 → 9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " -> " + std::to_string(c.second));
    const std::vector<SpeedSample> s = {{c.first, 40}, {c.second, 60}};
    EXPECT_EQ(FindSuddenChanges(s).size(), c.compared ? 1u : 0u);
  }
}

TEST(SuddenChangeSeries, GapsAndSamplesOutOfOrder) {
  // A pair across an ignition-off gap is not looked at; the gap is the
  // caller's.
  std::vector<SpeedSample> gap = {{0, 40}, {301, 60}};
  EXPECT_TRUE(FindSuddenChanges(gap).empty());
  SuddenChangeThresholds longGap;
  longGap.gapSeconds = 400;
  EXPECT_EQ(FindSuddenChanges(gap, longGap).size(), 1u);

  // A sample earlier than the one before is dropped and the one before stays
  // the pair's earlier sample: 40 at 10 s, (dropped 90 at 5 s), 60 at 11 s.
  const std::vector<SpeedSample> late = {{10, 40}, {5, 90}, {11, 60}};
  const auto events = FindSuddenChanges(late);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].index, 0u);
  EXPECT_EQ(events[0].changeKmh, 20);

  // Events come in sample order; the index is each pair's earlier sample.
  const auto drive = FindSuddenChanges(Series(100, {40, 50, 50, 30, 30, 40}));
  ASSERT_EQ(drive.size(), 3u);
  EXPECT_EQ(drive[0].index, 0u);
  EXPECT_EQ(drive[0].kind, SpeedChange::Acceleration);
  EXPECT_EQ(drive[1].index, 2u);
  EXPECT_EQ(drive[1].kind, SpeedChange::Braking);
  EXPECT_EQ(drive[2].index, 4u);
  EXPECT_EQ(drive[2].kind, SpeedChange::Acceleration);

  EXPECT_TRUE(FindSuddenChanges({}).empty());
  EXPECT_TRUE(FindSuddenChanges({{0, 50}}).empty());
}

// The series form finds exactly the events the analyser writes for a
// simulated month of CSV logs (whose speeds are km/h already): same times,
// same changes, in the same order.
TEST(SuddenChangeSeries, FindsWhatTheAnalyserFindsInASimulatedMonth) {
  vxtest::TempDir dir;
  const QString logs = dir.file(QStringLiteral("logs"));
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  o.days = 31;
  o.seed = 11;
  QString error;
  ASSERT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();

  AnalysisSettings s;
  s.DataPath = logs;
  s.CSV_File = 1;
  NativeMapBridge bridge;
  const AnalysisResult run = RunAnalysis(s, QDate(2014, 3, 1), QDate(2014, 3, 31), bridge,
                                         dir.file(QStringLiteral("work")));
  ASSERT_TRUE(run.hadData);
  std::vector<PointEvent> accel, decel;
  ReadPointEvents(run.TempFolder(), TempFiles::kAccel, accel);
  ReadPointEvents(run.TempFolder(), TempFiles::kDecel, decel);
  ASSERT_GT(accel.size(), 100u);
  ASSERT_GT(decel.size(), 100u);

  std::vector<std::string> seriesAccel, seriesDecel;
  SuddenChangeThresholds t;
  t.accelerationKmh = s.UpSpeed;
  t.brakingKmh = s.DownSpeed;
  t.gapSeconds = s.StopSeconds();
  for (const QString& name :
       QDir(logs).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
    std::vector<std::string> lines;
    ASSERT_TRUE(platform::ReadLines8(logs + u'/' + name, lines));
    std::vector<VavudSample> samples;
    std::vector<SpeedSample> series;
    for (const std::string& line : lines) {
      VavudSample v;
      if (line.size() < 12 || !ParseSampleLine(LogKind::Csv, line, v)) continue;
      const QDate day =
          QDate::fromString(QString::fromStdString(v.date), QStringLiteral("yyyyMMdd"));
      series.push_back({day.toJulianDay() * 86400 + SecondsOfDay(v.time), ParseNumber(v.speed)});
      samples.push_back(v);
    }
    for (const SuddenChangeEvent& e : FindSuddenChanges(series, t)) {
      const VavudSample& at = samples[e.index];
      (e.kind == SpeedChange::Acceleration ? seriesAccel : seriesDecel)
          .push_back(at.date + ',' + at.time + ',' + FormatInt(e.changeKmh));
    }
  }
  auto texts = [](const std::vector<PointEvent>& events) {
    std::vector<std::string> out;
    for (const PointEvent& e : events) out.push_back(e.date + ',' + e.time + ',' + e.value);
    return out;
  };
  EXPECT_EQ(seriesAccel, texts(accel));
  EXPECT_EQ(seriesDecel, texts(decel));
}

namespace {

VavudSample At(const std::string& date, const std::string& time) {
  VavudSample s;
  s.date = date;
  s.time = time;
  s.latitude = "37.5000";
  s.longitude = "127.0000";
  return s;
}

}  // namespace

TEST(ParkingDetectorAlone, OpensBelowTheParkingSpeedAndCountsOnlyStopsLongerThanTheStopTime) {
  // Parking speed 10 km/h, stop time 60 s; one pair a second.
  struct Case {
    int slowSeconds;  // how long the speed stays below the parking speed
    bool counts;
  };
  for (const Case c : {Case{59, false}, Case{60, false}, Case{61, true}}) {
    SCOPED_TRACE(c.slowSeconds);
    ParkingDetector d(10, 60);
    // 10:00:00 at 40, then slow samples from 10:00:01, then 40 again.
    auto clock = [](int s) { return testlogs::Clock(36000 + s, false); };
    int found = 0;
    VavudSample prev = At("20140305", clock(0) + ".00");
    for (int s = 1; s <= c.slowSeconds + 1; ++s) {
      VavudSample cur = At("20140305", clock(s) + ".00");
      const int64_t kmh = s <= c.slowSeconds ? 3 : 40;
      if (d.Step(prev, cur, kmh)) {
        ++found;
        EXPECT_EQ(d.Event().startTime, "100000.00");
        EXPECT_EQ(d.Event().endTime, clock(c.slowSeconds) + ".00");
        EXPECT_EQ(d.Event().seconds, c.slowSeconds);
        EXPECT_EQ(d.Event().latitude, "37.5000");
      }
      prev = cur;
    }
    EXPECT_EQ(found, c.counts ? 1 : 0);
    EXPECT_FALSE(d.InParking());
  }
}

TEST(ParkingDetectorAlone, TheEndOfTheFileClosesAnOpenStopAndResetForgetsIt) {
  ParkingDetector d(10, 60);
  VavudSample a = At("20140305", "100000.00"), b = At("20140305", "100001.00");
  EXPECT_FALSE(d.Step(a, b, 0));
  EXPECT_TRUE(d.InParking());
  VavudSample last = At("20140305", "100500.00");
  EXPECT_TRUE(d.End(last, b));
  EXPECT_EQ(d.Event().seconds, 300);
  EXPECT_FALSE(d.InParking());

  EXPECT_FALSE(d.Step(a, b, 0));
  d.Reset();
  EXPECT_FALSE(d.InParking());
}

TEST(OverspeedDetectorAlone, RunsOfCodesTwoAndThree) {
  OverspeedDetector d;
  struct Step {
    int code;
    bool end, start;
  };
  // 0 0 2 2 3 3 0 1 3 (end of file: the last run stays open)
  const Step steps[] = {{0, false, false}, {2, false, true}, {2, false, false}, {3, true, true},
                        {3, false, false}, {0, true, false}, {1, false, false}, {3, false, true}};
  for (const Step& s : steps) {
    const OverspeedDetector::Lines l = d.Step(s.code);
    EXPECT_EQ(l.endAtPrevious, s.end) << s.code;
    EXPECT_EQ(l.startAtCurrent, s.start) << s.code;
  }
  d.Reset();
  EXPECT_FALSE(d.Step(0).Any());  // the open run was forgotten
}
