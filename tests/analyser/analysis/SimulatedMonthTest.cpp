// End to end: on a simulated month, the detectors find exactly the events the
// simulator planted where the rules can see them, and nothing else.
#include <gtest/gtest.h>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/Report.h"
#include "tests/support/TestSupport.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysis;

namespace {

// The parameter is the value for CSV_File: 0 for the .gps logs, 1 for the .csv logs.
class SimulatedMonth : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SimulatedMonth, DetectorsFindExactlyThePlantedEvents) {
  const int kind = GetParam();
  vxtest::TempDir dir;
  const QString logs = dir.file(QStringLiteral("logs"));
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  o.days = 31;
  // A fixed seed repeats the same month each time. The logs and the expected files come from one
  // Generate call, so they belong together.
  o.seed = 7;
  QString error;
  drivelogsim::Summary sum;
  ASSERT_TRUE(drivelogsim::Generate(o, logs, &sum, &error)) << error.toStdString();

  AnalysisSettings s;
  s.DataPath = logs;
  s.CSV_File = kind;
  NativeMapBridge bridge;
  const QString work = dir.file(QStringLiteral("work"));
  const AnalysisResult r = RunAnalysis(s, QDate(2014, 3, 1), QDate(2014, 3, 31), bridge, work);
  ASSERT_TRUE(r.hadData);
  EXPECT_EQ(r.rows.size(), 31u);
  // Each kind has its own expected files, so the results are compared within a kind and never
  // across the two.
  const QString expected =
      logs + (kind == 0 ? QStringLiteral("/expected/gps/") : QStringLiteral("/expected/csv/"));
  for (const char* name :
       {TempFiles::kPark, TempFiles::kAccel, TempFiles::kDecel, TempFiles::kOverspeed}) {
    SCOPED_TRACE(name);
    const std::string want = vxtest::ReadFileBytes(expected + QLatin1String(name));
    const std::string got = vxtest::ReadFileBytes(r.TempFolder() + u'/' + QLatin1String(name));
    // Two empty contents would compare equal, so the expected file must hold something.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want);
  }
  // Every band of both kinds of event was planted once a day.
  for (int b = 0; b < 4; ++b) {
    // One planted event a day over 31 days gives the lower bound of 31 for each of the four bands.
    EXPECT_GE(r.counters.accelerationBands[size_t(b)], 31);
    EXPECT_GE(r.counters.brakingBands[size_t(b)], 31);
  }
}

// The window takes the events from memory as the run hands them over: file by
// file, the same bytes the event files end up with.
TEST_P(SimulatedMonth, HandedOverEventLinesAreTheEventFiles) {
  const int kind = GetParam();
  vxtest::TempDir dir;
  const QString logs = dir.file(QStringLiteral("logs"));
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  o.days = 5;
  o.seed = 11;
  QString error;
  ASSERT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
  // Keeps each hand-over as a separate entry in order of arrival, so that both their number and
  // their joined text can be checked.
  struct Collect : RunObserver {
    std::vector<EventText> files;
    void EventsWritten(EventText text) override { files.push_back(std::move(text)); }
  };
  AnalysisSettings s;
  s.DataPath = logs;
  s.CSV_File = kind;
  NativeMapBridge bridge;
  // The same run is done with the option on and off; when it is off, the observer must receive no
  // event text.
  for (const bool handOver : {true, false}) {
    SCOPED_TRACE(handOver);
    Collect seen;
    RunOptions options;
    options.handOverEvents = handOver;
    const AnalysisResult r = RunAnalysis(s, QDate(2014, 3, 1), QDate(2014, 3, 5), bridge,
                                         dir.file(QStringLiteral("work")), &seen, options);
    ASSERT_TRUE(r.hadData);
    if (!handOver) {
      EXPECT_TRUE(seen.files.empty());
      continue;
    }
    ASSERT_EQ(seen.files.size(), 5u);  // one hand-over per log file
    // The pieces are joined in arrival order. Since the result must equal the files byte for byte,
    // a lost, repeated or reordered hand-over would show.
    EventText all;
    for (const EventText& t : seen.files) {
      all.park += t.park;
      all.overspeed += t.overspeed;
      all.accel += t.accel;
      all.decel += t.decel;
    }
    const std::pair<const char*, const std::string*> files[] = {
        {TempFiles::kPark, &all.park},
        {TempFiles::kOverspeed, &all.overspeed},
        {TempFiles::kAccel, &all.accel},
        {TempFiles::kDecel, &all.decel}};
    for (const auto& [name, kept] : files) {
      SCOPED_TRACE(name);
      // Guards against a match between two empty texts.
      EXPECT_FALSE(kept->empty());
      EXPECT_EQ(*kept, vxtest::ReadFileBytes(r.TempFolder() + u'/' + QLatin1String(name)));
    }
  }
}

// Runs both tests above once per kind. The lambda ends the test names in Gps or Csv instead of an
// index, so a failure shows which kind of log it concerns.
INSTANTIATE_TEST_SUITE_P(BothLogKinds, SimulatedMonth, ::testing::Values(0, 1),
                         [](const auto& info) {
                           return info.param == 0 ? std::string("Gps") : std::string("Csv");
                         });
