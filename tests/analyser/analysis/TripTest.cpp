// Trips, route points, segments and the distance the page bridge measures.
#include <gtest/gtest.h>

#include "analyser/analysis/AnalysisRun.h"
#include "platform/TextFile8.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"

using namespace analysis;
using testlogs::CsvRow;

namespace {

// Holds one analysis run over CSV logs in a temporary folder. The engine is declared last because
// its initialiser uses the three members above it, and members are built in declaration order.
struct TripRun {
  vxtest::TempDir dir;
  testlogs::RecordingBridge bridge;
  AnalysisSettings settings;
  AnalysisEngine engine{settings, LogKind::Csv, dir.path(), bridge};
  TripRun() { engine.StartRun(); }
  // Feeds the lines through one full BeginFile to EndFile cycle. Calling it again continues the
  // same run, so trips add up across files.
  void File(const std::vector<std::string>& lines) {
    engine.BeginFile();
    for (const auto& l : lines) engine.ParseLogLine(l);
    engine.EndFile();
  }
  // Returns the route file of a day index, counted from 0. Each line is
  // "latitude,longitude,segment", the segment going up after a gap.
  std::vector<std::string> Route(int day) const {
    std::vector<std::string> out;
    platform::ReadLines8(TempFiles::RouteFile(dir.path(), day), out);
    return out;
  }
};

// n samples at 40 km/h from 10:00:00; sample k (1-based) is at step k - 1.
std::vector<std::string> Samples(int n, int from = 36000, int firstStep = 0) {
  std::vector<std::string> out;
  // Clock and position move separately, so a test can open a gap in time while the steps run on.
  for (int i = 0; i < n; ++i) out.push_back(CsvRow("2014-03-05", from + i, "40", 0, firstStep + i));
  return out;
}

std::string Lat(int step) {  // the latitude text of a step
  char b[32];
  // The step counts in the fourth decimal: step 24 gives 37.5874. This holds below step 4150,
  // where the fraction would need a fifth digit.
  std::snprintf(b, sizeof b, "37.%04d", 5850 + step);
  return b;
}

}  // namespace

TEST(Trips, RoutePointsOfA25SampleFileAreSamples1_11_21_25) {
  TripRun r;
  r.File(Samples(25));
  ASSERT_EQ(r.bridge.distanceCalls.size(), 3u);
  // Zero-based steps of samples 1, 11, 21 and 25: every tenth sample, then the closing one. Four
  // points make three measured steps.
  const int points[] = {0, 10, 20, 24};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.bridge.distanceCalls[size_t(i)][0], Lat(points[i]));
    // The arguments are start latitude and longitude, then end latitude and longitude, so indexes
    // 0 and 2 are the two latitudes. Each call starts where the one before ended.
    EXPECT_EQ(r.bridge.distanceCalls[size_t(i)][2], Lat(points[i + 1]));
  }
  // 1234.5 m per step: 1.23 km each, added after rounding.
  ASSERT_EQ(r.engine.Trips().size(), 1u);
  // Adding first and rounding afterwards would give 3.7035 km and so "3.70".
  EXPECT_EQ(r.engine.Trips()[0].distance, "3.69");
  EXPECT_DOUBLE_EQ(r.engine.Trips()[0].distanceKm, 3.69);
  EXPECT_EQ(r.engine.Rows().at(0).distance, "3.69");
  EXPECT_EQ(r.Route(0).size(), 4u);
  EXPECT_EQ(r.Route(0)[0], "37.5850,127.0250,0");
  EXPECT_EQ(r.engine.Trips()[0].startTime, "100000.00");
  EXPECT_EQ(r.engine.Trips()[0].endTime, "100024.00");
  EXPECT_EQ(r.engine.Trips()[0].endPosition, "37.5874,127.0274");
}

TEST(Trips, FlushAt100PointsLeavesTheStepToTheNextBatchUnmeasured) {
  TripRun r;
  r.File(Samples(1500));
  // 99 steps for samples 1, 11, …, 991; then 1001, …, 1491 and 1500: 50 steps.
  EXPECT_EQ(r.bridge.distanceCalls.size(), 149u);
  EXPECT_EQ(r.bridge.batchCalls, 1);  // one batch for the whole file
  // Every tenth sample gives 150 points and the closing sample one more. The file keeps the points
  // on both sides of the unmeasured step from 991 to 1001.
  EXPECT_EQ(r.Route(0).size(), 151u);
  EXPECT_EQ(r.engine.Trips()[0].distance, "183.27");  // 149 × 1.23
}

TEST(Trips, GapStartsANewSegmentAndIsNotMeasured) {
  TripRun r;
  auto lines = Samples(5);
  // The first five samples end at second 36004, so this part starts 600 s later, at step 5, where
  // the position carries on.
  auto after = Samples(25, 36004 + 600, 5);
  lines.insert(lines.end(), after.begin(), after.end());
  r.File(lines);
  const auto route = r.Route(0);
  ASSERT_EQ(route.size(), 4u);  // sample 1 | samples 16, 26, 30
  EXPECT_EQ(route[0], "37.5850,127.0250,0");
  // Sample 6 opens the new segment but is no route point itself; the first one comes ten samples
  // later, at step 15.
  EXPECT_EQ(route[1], Lat(15) + ",127.0265,1");
  EXPECT_EQ(route[3], Lat(29) + ",127.0279,1");
  // Only 16 to 26 and 26 to 30 are measured. The step from sample 1 to sample 16 would cross the
  // segments.
  EXPECT_EQ(r.bridge.distanceCalls.size(), 2u);
  EXPECT_EQ(r.engine.Trips()[0].distance, "2.46");
}

TEST(Trips, FailedDistanceCountsAsZeroAndTextIsTakenAsGiven) {
  TripRun r;
  r.bridge.distanceAnswer = std::monostate{};
  r.File(Samples(25));
  EXPECT_EQ(r.engine.Trips()[0].distance, "0.00");
  EXPECT_EQ(r.engine.Trips()[0].distanceKm, 0.0);
  TripRun s;
  // A text answer is already in kilometres: three steps of 1.5 make 4.50, with no division by
  // 1000.
  s.bridge.distanceAnswer = std::string("1.5");
  s.File(Samples(25));
  EXPECT_EQ(s.engine.Trips()[0].distance, "4.50");
  EXPECT_DOUBLE_EQ(s.engine.Trips()[0].distanceKm, 4.5);
}

// The number beside the text is the one the text shows, whether the
// distances were measured at each trip's close or collected at the run's end,
// and the day's row and distance follow it.
TEST(Trips, DistanceNumberMatchesItsTextWithAndWithoutDeferral) {
  for (const bool defer : {false, true}) {
    SCOPED_TRACE(defer);
    TripRun r;
    // Set before the first file, so that both trips close under the same setting.
    r.engine.SetDeferDistances(defer);
    r.File(Samples(25));
    r.File(Samples(1500, 40000));
    // Deferred figures are only there once the run collects them.
    if (defer) {
      EXPECT_EQ(r.engine.Trips()[0].distance, "");
    }
    // Also called with deferral off, where the trips already have their distances: it must not add
    // them a second time.
    r.engine.FinishDistances();
    ASSERT_EQ(r.engine.Trips().size(), 2u);
    EXPECT_EQ(r.engine.Trips()[0].distance, "3.69");
    EXPECT_DOUBLE_EQ(r.engine.Trips()[0].distanceKm, 3.69);
    EXPECT_EQ(r.engine.Trips()[1].distance, "183.27");
    EXPECT_DOUBLE_EQ(r.engine.Trips()[1].distanceKm, 183.27);
    // Both files carry the same date, yet the second has a row of its own at index 1.
    EXPECT_EQ(r.engine.Rows().at(1).distance, "183.27");
  }
}

TEST(Trips, SetDistanceKeepsBothForms) {
  Trip t;
  EXPECT_EQ(t.distanceKm, 0.0);
  t.SetDistance("12.34");
  EXPECT_EQ(t.distance, "12.34");
  EXPECT_DOUBLE_EQ(t.distanceKm, 12.34);
  // Empty text must bring the number back to 0, not leave the earlier 12.34 beside it.
  t.SetDistance("");
  EXPECT_EQ(t.distanceKm, 0.0);
}

TEST(Trips, OneSampleFileMakesATripAndARow) {
  TripRun r;
  // Samples 1 and 3 become points, which accounts for the first of the two distance calls checked
  // below.
  r.File(Samples(3));
  r.File({CsvRow("2014-03-06", 40000, "55")});
  ASSERT_EQ(r.engine.Trips().size(), 2u);
  EXPECT_EQ(r.engine.Trips()[1].startDate, "20140306");
  EXPECT_EQ(r.engine.Trips()[1].endDate, "20140306");  // not the day before
  // The closing sample joins the batch a second time: one step from the
  // sample to itself, which a real page measures as 0.
  ASSERT_EQ(r.bridge.distanceCalls.size(), 2u);
  EXPECT_EQ(r.bridge.distanceCalls[1][0], r.bridge.distanceCalls[1][2]);
  EXPECT_EQ(r.engine.Rows().at(1).averageSpeed, "55");
  EXPECT_EQ(r.engine.DayIndex(), 2);
}

namespace {
// Replaces only Invoke, with a preset answer and a record of the last call, so the tests run the
// base class's own argument splitting and result conversion.
class FixedBridge : public MapScriptBridge {
 public:
  ScriptValue answer;
  std::vector<std::string> lastArgs;
  std::string lastFunction;
  ScriptValue Invoke(MapHost, const std::string& f, const std::vector<std::string>& args) override {
    lastFunction = f;
    lastArgs = args;
    return answer;
  }
};
}  // namespace

TEST(CallScript, ResultConversion) {
  struct Case {
    ScriptValue value;
    std::string text;
  };
  // Numbers are metres and become kilometres with two decimals. Text passes through unchanged, so
  // "1.5" does not turn into "1.50", and no value gives an empty result.
  const Case cases[] = {{1500.0, "1.50"},
                        {1234.0, "1.23"},
                        {1234.5, "1.23"},
                        {std::string("1.5"), "1.5"},
                        {std::string("東京"), "東京"},
                        {std::monostate{}, ""}};
  for (const Case& c : cases) {
    FixedBridge b;
    b.answer = c.value;
    // Starts non-empty to show that a call without a value clears the old result.
    std::string result = "old";
    b.CallScript(MapHost::TravelLog, "getDistance", 4, "1,2,3,4", result);
    EXPECT_EQ(result, c.text);
    EXPECT_EQ(b.lastArgs, (std::vector<std::string>{"1", "2", "3", "4"}));
  }
}

TEST(CallScript, EmptyFunctionNameLeavesTheResultAndArgumentsAreSplitIntoN) {
  FixedBridge b;
  b.answer = 5.0;
  std::string result = "kept";
  b.CallScript(MapHost::Report, "", 2, "1,2", result);
  // The preset number would have replaced this text had the call gone through.
  EXPECT_EQ(result, "kept");
  EXPECT_TRUE(b.lastFunction.empty());
  // A count of 0 must give an empty list, not a list with one empty string.
  b.CallScript(MapHost::Report, "Polylineclear", 0, "", result);
  EXPECT_TRUE(b.lastArgs.empty());
  b.CallScript(MapHost::Report, "addPolyLatLng", 3, "37.1,127.2,1", result);
  EXPECT_EQ(b.lastArgs, (std::vector<std::string>{"37.1", "127.2", "1"}));
  // One field for a count of two: the absent argument is passed as an empty string, so the
  // function still gets two.
  b.CallScript(MapHost::Report, "updateMap", 2, "37.1", result);
  EXPECT_EQ(b.lastArgs, (std::vector<std::string>{"37.1", ""}));
}

TEST(NativeMapBridge, HaversineDistanceAndNoAddress) {
  NativeMapBridge b;
  std::string result;
  b.CallScript(MapHost::TravelLog, "getDistance", 4, "0.0000,0.0000,0.0000,1.0000", result);
  EXPECT_EQ(result, "111.19");  // 6 371 000 × π / 180 m
  // Identical points are a measured zero, shown as "0.00", unlike the empty result of a function
  // that has no answer.
  b.CallScript(MapHost::TravelLog, "getDistance", 4, "37.5850,127.0250,37.5850,127.0250", result);
  EXPECT_EQ(result, "0.00");
  result = "x";
  b.CallScript(MapHost::Parking, "getAddress", 2, "37.5850,127.0250", result);
  EXPECT_EQ(result, "");
  b.CallScript(MapHost::Parking, "updateMap", 2, "37.5850,127.0250", result);
  EXPECT_EQ(result, "");
  // HaversineMetres returns metres, while CallScript gives kilometres as text.
  EXPECT_NEAR(HaversineMetres(37.5665, 126.9780, 35.1796, 129.0756), 325000, 1500);  // Seoul–Busan
}
