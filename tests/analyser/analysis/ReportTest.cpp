// Report statistics, eco score and grade, driving time, display time offset.
#include <gtest/gtest.h>

#include "analyser/analysis/Report.h"

using namespace analysis;

namespace {
// Sets only what the score is worked out from. The other counters keep their defaults, so a test
// that needs parkingCount sets it itself.
EventCounters Bands(std::array<int64_t, 4> a, std::array<int64_t, 4> b,
                    int64_t parkingSeconds = 0) {
  EventCounters c;
  c.accelerationBands = a;
  c.brakingBands = b;
  c.parkingSeconds = parkingSeconds;
  return c;
}
ReportStatistics Distance(double d) {
  ReportStatistics s;
  s.totalDistance = d;
  return s;
}
}  // namespace

// An event in the first band costs 2.5 points, in the second 5 and in the fourth 10; a parking
// unit costs 2.5. The sums are divided by 250 / 100 = 2.5. Acceleration: (3 * 2.5 + 5) / 2.5 = 5.
// Braking: (2 * 2.5 + 10) / 2.5 = 6. Parking: 2000 / 300 gives 6 whole units, and 6 * 2.5 / 2.5 =
// 6. That leaves 100 - 17 = 83.
TEST(ComputeScore, WorkedExample) {
  AnalysisSettings s;  // U 100, T 300, StopingFlag 1
  const ScoreResult r = ComputeScore(s, Distance(250), Bands({3, 1, 0, 0}, {2, 0, 0, 1}, 2000));
  EXPECT_DOUBLE_EQ(r.accelerationPenalty, 5.0);
  EXPECT_DOUBLE_EQ(r.brakingPenalty, 6.0);
  EXPECT_EQ(r.parkingUnits, 6);
  EXPECT_DOUBLE_EQ(r.parkingPenalty, 6.0);
  EXPECT_EQ(r.score, 83);
  EXPECT_EQ(r.grade, 'B');
}

// Each grade is tested at both of its ends: 91, 81, 71 and 61 are the lowest scores that still
// earn A, B, C and D.
TEST(ComputeScore, GradeLimits) {
  const std::pair<int, char> cases[] = {{100, 'A'}, {91, 'A'}, {90, 'B'}, {81, 'B'}, {80, 'C'},
                                        {71, 'C'},  {70, 'D'}, {61, 'D'}, {60, 'F'}, {0, 'F'}};
  for (auto [score, grade] : cases) EXPECT_EQ(GradeOf(score), grade) << score;
}

TEST(ComputeScore, Cases) {
  // minute and second together form T, so 5 and 0 mean 300 seconds. k is the expected number of
  // parking units, which stays 0 whenever parking is not charged.
  struct Case {
    const char* name;
    int unit, minute, second, flag;
    double distance;
    EventCounters counters;
    int score;
    int64_t k;
  };
  // A distance below the unit does not scale penalties up: three first-band events over 10 km cost
  // 7.5, and 92.5 is cut to 92. Only longer distances divide, as 100 points over 1000 km become
  // 10. In the last case the parking units stay uncapped, 1073741824 / 300 = 3579139, although the
  // penalty is capped.
  const Case cases[] = {
      {"no events, no parking charge", 100, 5, 0, 0, 80, Bands({0, 0, 0, 0}, {0, 0, 0, 0}, 5000),
       100, 0},
      {"penalty over 100 is capped", 100, 5, 0, 0, 50, Bands({41, 0, 0, 0}, {0, 0, 0, 0}), 0, 0},
      {"fraction is truncated", 100, 5, 0, 0, 10, Bands({3, 0, 0, 0}, {0, 0, 0, 0}), 92, 0},
      {"P just below T charges nothing", 100, 5, 0, 1, 10, Bands({0, 0, 0, 0}, {0, 0, 0, 0}, 299),
       100, 0},
      {"P = 2T charges two units", 100, 5, 0, 1, 10, Bands({0, 0, 0, 0}, {0, 0, 0, 0}, 600), 95, 2},
      {"T = 0 charges no parking", 100, 0, 0, 1, 10, Bands({0, 0, 0, 0}, {0, 0, 0, 0}, 600), 100,
       0},
      {"UnitOfDistance 0 is no normalisation", 0, 5, 0, 0, 1000, Bands({0, 0, 0, 1}, {0, 0, 0, 0}),
       90, 0},
      {"long distance divides", 100, 5, 0, 0, 1000, Bands({0, 0, 0, 10}, {0, 0, 0, 0}), 90, 0},
      {"negative unit is no normalisation", -100, 5, 0, 0, 1000, Bands({0, 0, 0, 1}, {0, 0, 0, 0}),
       90, 0},
      {"every penalty capped gives 0, not below", 100, 5, 0, 1, 0,
       Bands({50, 0, 0, 0}, {50, 0, 0, 0}, 1 << 30), 0, 3579139},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisSettings s;
    s.UnitOfDistance = c.unit;
    s.ParkingMinute = c.minute;
    s.ParkingSecond = c.second;
    s.StopingFlag = c.flag;
    const ScoreResult r = ComputeScore(s, Distance(c.distance), c.counters);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.parkingUnits, c.k);
  }
}

// The figures arrive as text. The average is a whole number, (60 + 41) / 2 = 50.5 giving 50, and
// an empty list gives 0 instead of dividing by zero.
TEST(ReportStatistics, SumsAndIntegerAverage) {
  std::vector<ReportRow> rows(2);
  rows[0].distance = "12.34";
  rows[0].averageSpeed = "60";
  rows[0].accelerations = "3";
  rows[0].brakings = "1";
  rows[1].distance = "0.66";
  rows[1].averageSpeed = "41";
  rows[1].accelerations = "0";
  rows[1].brakings = "2";
  const ReportStatistics s = ComputeReportStatistics(rows);
  EXPECT_DOUBLE_EQ(s.totalDistance, 13.0);
  EXPECT_EQ(s.averageSpeed, 50);
  EXPECT_EQ(s.totalAccelerations, 3);
  EXPECT_EQ(s.totalBrakings, 3);
  EXPECT_EQ(ComputeReportStatistics({}).averageSpeed, 0);
}

// The end date counts, so 23:00 to 01:00 on the next day is two hours. The sum is 10:21:45 +
// 2:00:00 + 23:59:59 = 36:21:44; hours run on past 24 and may take three digits.
TEST(DrivingTime, SpansOfEachDaySummed) {
  std::vector<ReportRow> rows(3);
  rows[0] = {"20140305", "081002.00", "20140305", "183147.00", "", "", "", ""};  // 10:21:45
  rows[1] = {"20140306", "230000.00", "20140307", "010000.00",
             "",         "",          "",         ""};  // 2:00:00 over midnight
  rows[2] = {"20140308", "000000.00", "20140308", "235959.00", "", "", "", ""};  // 23:59:59
  EXPECT_EQ(DrivingTime(rows), "36:21:44");
  EXPECT_EQ(DrivingTime({}), "00:00:00");
  std::vector<ReportRow> many(5, rows[2]);
  EXPECT_EQ(DrivingTime(many), "119:59:55");
}

TEST(DisplayOffset, GpsTimesAreShownFourHoursEarlier) {
  struct Case {
    const char *date, *time, *movedDate, *movedTime;
  };
  // Going back across 1 March needs the leap year rule: 2012 and 2000 have a 29 February, 1900 has
  // not. The time keeps its form, with or without a fraction.
  const Case cases[] = {
      {"20120301", "023000.000", "20120229", "223000.000"},
      {"20150101", "035959.000", "20141231", "235959.000"},
      {"20130301", "010000.000", "20130228", "210000.000"},
      {"19000301", "000000.000", "19000228", "200000.000"},
      {"20000301", "000000.000", "20000229", "200000.000"},
      {"20140305", "120000.000", "20140305", "080000.000"},
      {"20140501", "033000", "20140430", "233000"},
      {"2014030", "010000", "2014030", "010000"},    // not a date: left alone
      {"20141305", "010000", "20141305", "010000"},  // month 13: left alone
      {"20140305", "xx0000", "20140305", "xx0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    // ShiftDateTime changes both strings in place, and the date moves along when the time passes
    // midnight.
    std::string d = c.date, t = c.time;
    ShiftDateTime(d, t, DisplayOffsetHours(LogKind::Gps));
    EXPECT_EQ(d, c.movedDate);
    EXPECT_EQ(t, c.movedTime);
  }
  std::string d = "20141231", t = "220000";
  // A positive offset moves forward, here over the end of the year; the GPS offset is therefore
  // negative.
  ShiftDateTime(d, t, 4);
  EXPECT_EQ(d + t, "20150101020000");
  EXPECT_EQ(DisplayOffsetHours(LogKind::Csv), 0);
}

TEST(DisplayOffset, MovesTripTableAndReportRowsOnce) {
  AnalysisResult r;
  r.kind = LogKind::Gps;
  Trip t;
  t.startDate = "20120301";
  t.startTime = "023000.000";
  t.endDate = "20120301";
  t.endTime = "053000.000";
  r.trips = {t};
  r.rows = {{"20120301", "023000.000", "20120301", "053000.000", "1.00", "10", "0", "0"}};
  ApplyDisplayOffset(r);
  EXPECT_EQ(r.trips[0].startDate + r.trips[0].startTime, "20120229223000.000");
  EXPECT_EQ(r.trips[0].endDate + r.trips[0].endTime, "20120301013000.000");
  EXPECT_EQ(r.rows[0].startDate + r.rows[0].startTime, "20120229223000.000");
  // the span now crosses midnight: 22:30 → 01:30 is 3 hours
  EXPECT_EQ(DrivingTime(r.rows), "03:00:00");
  // The copy holds times that were already moved and differs only in its kind, so any further
  // change would come from the CSV call.
  AnalysisResult csv = r;
  csv.kind = LogKind::Csv;
  ApplyDisplayOffset(csv);
  EXPECT_EQ(csv.rows[0].startTime, r.rows[0].startTime);
}

// The event pages move their own copies by the same offset: both ends of a
// parking, the one time of a point event, nothing for CSV logs.
TEST(DisplayOffset, MovesEventCopiesLikeTheTables) {
  // The fields are filled by position: both dates come first, then both times, unlike a report
  // row, where each date is followed by its time. All of them are strings, so a swap would still
  // compile.
  ParkEvent park{"20120301", "20120301", "023000", "053000", "03:00:00", "37.5", "127.0"};
  ApplyDisplayOffset(LogKind::Gps, park);
  EXPECT_EQ(park.startDate + park.startTime, "20120229223000");
  EXPECT_EQ(park.endDate + park.endTime, "20120301013000");
  // Both ends move by the same amount, so the stored duration stays right without being worked out
  // again.
  EXPECT_EQ(park.duration, "03:00:00");
  PointEvent point;
  point.date = "20140101";
  point.time = "010000";
  ApplyDisplayOffset(LogKind::Gps, point);
  EXPECT_EQ(point.date + point.time, "20131231210000");
  ApplyDisplayOffset(LogKind::Csv, point);
  EXPECT_EQ(point.date + point.time, "20131231210000");
}

TEST(ScoreSheet, Texts) {
  AnalysisSettings s;
  AnalysisResult r;
  r.headings.period = "Date and time : 2014-03-01(Sat) ~ 2014-03-31(Mon)";
  r.counters = Bands({3, 1, 0, 0}, {2, 0, 0, 1}, 2000);
  // The sheet shows this count, while the penalty beside it comes from the parking seconds: 4
  // stops, but 6 units.
  r.counters.parkingCount = 4;
  ReportStatistics st = Distance(250);
  // These totals agree with the bands above: 3 + 1 = 4 accelerations and 2 + 1 = 3 brakings.
  st.totalAccelerations = 4;
  st.totalBrakings = 3;
  const ScoreResult sc = ComputeScore(s, st, r.counters);
  const auto texts = ScoreSheetTexts(s, r, st, sc, "12:00:00");
  // The order of the lines is fixed: each event heading, at 3 and 8, is followed by its four
  // bands, and the distance closes the sheet.
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(texts[0], "- Period : Date and time : 2014-03-01(Sat) ~ 2014-03-31(Mon)");
  EXPECT_EQ(texts[1], "- Driving time : 12:00:00");
  EXPECT_EQ(texts[2], "- Parking/Stopping : 4 th,   Penalty: 6.0 Points");
  EXPECT_EQ(texts[3], "- Sudden acceleration : 4 th,   Penalty: 5.0 Points");
  EXPECT_EQ(texts[4], "- Below default acceleration speed + 2.5 Km/h : 3 th");
  EXPECT_EQ(texts[8], "- Sudden braking : 3 th,   Penalty: 6.0 Points");
  EXPECT_EQ(texts[12], "- Default braking speed + 15 Km/h and above : 1 th");
  EXPECT_EQ(texts[13], "- Driving distance : 250.00 Km");
  // The score passed in still holds a parking penalty of 6, so it is the setting that decides
  // whether the sheet shows it.
  s.StopingFlag = 0;
  EXPECT_EQ(ScoreSheetTexts(s, r, st, sc, "")[2], "- Parking/Stopping : 4 th");
}
