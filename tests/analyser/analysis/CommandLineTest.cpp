// The --analyse command line, called in-process.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "analyser/analysis/CommandLine.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"

using namespace analysis;

namespace {

// Calls RunCommandLine in-process on a small generated log and checks the exit code, the two
// output strings and the files left behind. The constructor writes one CSV file of 480 samples a
// second apart, 10:00:00 to 10:07:59 on 5 March 2014; the expected numbers in the tests follow
// from that drive, so changing it moves them. Run puts the fixed data and work folders before the
// test's own arguments and leaves the captured text in out and err.
struct Cli {
  vxtest::TempDir dir;
  std::string out, err;
  Cli() {
    QDir().mkpath(dir.file("logs"));
    std::string day;
    // a stop of 6 minutes and one acceleration of +12 km/h
    int step = 0;
    for (int t = 36000; t < 36060; ++t)
      day += testlogs::CsvRow("2014-03-05", t, "40", 0, step++) + "\r\n";
    for (int t = 36060; t < 36420; ++t)
      day += testlogs::CsvRow("2014-03-05", t, "0", 0, step++) + "\r\n";
    // Going from 0 to 8 km/h would exceed the acceleration limit, but the pair lies between
    // seconds 59 and 00. The units digits 9 and 0 do not differ by one, so it is not compared and
    // the count stays at 1.
    day += testlogs::CsvRow("2014-03-05", 36420, "8", 0, step++) + "\r\n";
    // Seconds 00 and 01 are compared: 8 to 20 km/h is +12, which falls in the second band (10 to
    // 14).
    day += testlogs::CsvRow("2014-03-05", 36421, "20", 0, step++) + "\r\n";
    // Code 2 on the first three samples makes one over-speed run; its start and its end give the
    // overspeed_lines value of 2.
    for (int t = 36422; t < 36480; ++t)
      day += testlogs::CsvRow("2014-03-05", t, "20", t < 36425 ? 2 : 0, step++) + "\r\n";
    vxtest::WriteFileBytes(dir.file("logs/20140305.csv"), day);
  }
  int Run(QStringList extra) {
    out.clear();
    err.clear();
    // These arguments are valid on their own, so a failure in a test comes from what it adds.
    QStringList args{"--analyse", "--data", dir.file("logs"), "--workdir", dir.file("work")};
    args += extra;
    return RunCommandLine(args, out, err);
  }
};

const QStringList kPeriod{"--kind", "csv", "--from", "2014-03-01", "--to", "2014-03-31"};

}  // namespace

TEST(CommandLine, BadArgumentsGiveAClearMessageAndExitCode2) {
  // In order: unknown kind, a date that does not exist, --to missing, unknown option, settings
  // file not found, --to without a value.
  const QStringList cases[] = {
      {"--kind", "xls", "--from", "2014-03-01", "--to", "2014-03-31"},
      {"--kind", "csv", "--from", "2014-02-30", "--to", "2014-03-31"},
      {"--kind", "csv", "--from", "2014-03-01"},
      {"--kind", "csv", "--from", "2014-03-01", "--to", "2014-03-31", "--bogus"},
      {"--kind", "csv", "--from", "2014-03-01", "--to", "2014-03-31", "--settings",
       "/no/such/file"},
      {"--kind", "csv", "--from", "2014-03-01", "--to"},
  };
  for (const QStringList& c : cases) {
    SCOPED_TRACE(c.join(' ').toStdString());
    Cli cli;
    EXPECT_EQ(cli.Run(c), kExitBadArguments);
    EXPECT_NE(cli.err.find("Usage:"), std::string::npos);
    EXPECT_TRUE(cli.out.empty());
  }
  // Run always names the existing logs folder, so a missing data folder needs a direct call.
  Cli cli;
  std::string out, err;
  EXPECT_EQ(RunCommandLine({"--analyse", "--data", cli.dir.file("nothere"), "--kind", "csv",
                            "--from", "2014-03-01", "--to", "2014-03-31"},
                           out, err),
            kExitBadArguments);
  EXPECT_NE(err.find("does not exist"), std::string::npos);
}

TEST(CommandLine, NoLogFileFound) {
  Cli cli;
  // The folder holds a .csv file only, so asking for gps finds nothing although the period
  // matches.
  EXPECT_EQ(cli.Run({"--kind", "gps", "--from", "2014-03-01", "--to", "2014-03-31"}), kExitNoLogs);
  EXPECT_EQ(cli.err, "Cannot find \".gps\" file.\n");
  EXPECT_TRUE(cli.out.empty());
}

TEST(CommandLine, JsonHasExactlyTheKeys) {
  Cli cli;
  ASSERT_EQ(cli.Run(kPeriod + QStringList{"--json"}), kExitOk) << cli.err;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out)).object();
  QStringList keys = o.keys();
  keys.sort();
  QStringList expected{
      "score",         "grade",         "accel_penalty",   "brake_penalty",     "parking_penalty",
      "parking_units", "parking_count", "parking_seconds", "accel_count",       "brake_count",
      "accel_bands",   "brake_bands",   "overspeed_lines", "total_distance_km", "average_speed",
      "driving_time",  "rows",          "analysed"};
  expected.sort();
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(o["parking_count"].toInt(), 1);
  EXPECT_EQ(o["parking_seconds"].toInt(), 361);  // 10:00:59 → 10:07:00 (8 km/h is still slow)
  EXPECT_EQ(o["parking_units"].toInt(), 1);
  EXPECT_EQ(o["accel_count"].toInt(), 1);
  EXPECT_EQ(o["accel_bands"].toArray(), (QJsonArray{0, 1, 0, 0}));
  EXPECT_EQ(o["overspeed_lines"].toInt(), 2);
  EXPECT_EQ(o["driving_time"].toString(), QStringLiteral("00:07:59"));
  EXPECT_EQ(o["score"].toInt(), 92);  // 100 − 5 − 2.5
  EXPECT_EQ(o["grade"].toString(), QStringLiteral("A"));
  const QJsonArray rows = o["rows"].toArray();
  ASSERT_EQ(rows.size(), 1);
  const QJsonObject row = rows[0].toObject();
  EXPECT_EQ(row.keys(), (QStringList{"accelerations", "average_speed", "brakings", "distance",
                                     "end_date", "end_time", "start_date", "start_time"}));
  EXPECT_EQ(row["start_time"].toString(), QStringLiteral("100000.00"));
  EXPECT_EQ(row["accelerations"].toString(), QStringLiteral("1"));
  EXPECT_FALSE(QDir(cli.dir.file("work/Temp")).exists());
}

TEST(CommandLine, TextReportAndExports) {
  Cli cli;
  ASSERT_EQ(cli.Run(kPeriod + QStringList{"--export", cli.dir.file("out")}), kExitOk) << cli.err;
  // rfind with position 0 tests for a prefix: the report must open with the requested period, not
  // the dates found in the log.
  EXPECT_EQ(cli.out.rfind("Date and time : 2014-03-01(Sat) ~ 2014-03-31(Mon)\n", 0), 0u);
  EXPECT_NE(cli.out.find("\n03-05 10:00:00\t03-05 10:07:59\t"), std::string::npos);
  EXPECT_NE(cli.out.find("- Parking/Stopping : 1 th,   Penalty: 2.5 Points\n"), std::string::npos);
  EXPECT_NE(cli.out.find("- Score : 92\n- Grade : A\n"), std::string::npos);
  // The exact list shows that SuddenBraking is exported too, although this drive has no braking
  // event.
  const QStringList files = QDir(cli.dir.file("out")).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files,
            (QStringList{
                "DrivingReport_2014-03-01~2014-03-31.csv", "OverSpeed_2014-03-01~2014-03-31.csv",
                "ParkingStopping_2014-03-01~2014-03-31.csv",
                "SuddenAcceleration_2014-03-01~2014-03-31.csv",
                "SuddenBraking_2014-03-01~2014-03-31.csv", "TravelLog_2014-03-01~2014-03-31.csv"}));
  // The position is that of the sample where the stop starts: step 59 gives latitude 37.5850 +
  // 0.0059 = 37.5909.
  EXPECT_NE(vxtest::ReadFileBytes(cli.dir.file("out/ParkingStopping_2014-03-01~2014-03-31.csv"))
                .find("0305 10:00:59,,0305 10:07:00,,Latitude(37.5909), "
                      "Longitude(127.0309),,,,,,00:06:01\r\n"),
            std::string::npos);
}

TEST(CommandLine, SettingsFileIsUsed) {
  Cli cli;
  // Both limits lie above what the drive contains: the stop of 361 seconds is under 10 minutes and
  // the +12 is under 20, so both counts drop to 0.
  vxtest::WriteFileBytes(cli.dir.file("my.ini"), "ParkingMinute=10\r\nUpSpeed=20\r\n");
  ASSERT_EQ(cli.Run(kPeriod + QStringList{"--json", "--settings", cli.dir.file("my.ini")}), kExitOk)
      << cli.err;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(cli.out)).object();
  EXPECT_EQ(o["parking_count"].toInt(), 0);
  EXPECT_EQ(o["accel_count"].toInt(), 0);
}

// One parser for every start: what each start may take, and what is refused
// before anything opens.
TEST(CommandLine, OneParserForTheWindowTheRunAndTheReport) {
  struct Case {
    QStringList args;
    bool ok;
    const char* why;  // part of the reason when refused
  };
  const Case cases[] = {
      {{}, true, ""},
      {{"--data", "/card/logs"}, true, ""},
      {{"--data", "/d", "--kind", "gps", "--from", "2014-05-01", "--to", "2014-05-31"}, true, ""},
      {{"-platform", "offscreen", "--data", "/d", "-reverse"}, true, ""},
      {{"--analyse", "--data", "/d", "--pdf", "out.pdf"}, true, ""},
      {{"--analyze"}, false, "unknown argument \"--analyze\""},
      {{"--data"}, false, "--data needs a value"},
      {{"--data", "--kind"}, false, "--data needs a value"},
      {{"--json"}, false, "--json needs --analyse"},
      {{"--pdf", "x.pdf"}, false, "--pdf needs --analyse"},
      {{"--export", "out"}, false, "--export needs --analyse"},
      {{"--kind", "xls"}, false, "--kind must be gps or csv"},
      {{"--from", "2014-13-01"}, false, "--from must be a date"},
      {{"--to", "0999-01-01"}, false, "four-digit years"},
      {{"analyse"}, false, "unknown argument \"analyse\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    CommandLineOptions o;
    std::string why;
    EXPECT_EQ(ParseCommandLine(c.args, o, why), c.ok);
    if (!c.ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  CommandLineOptions o;
  std::string why;
  ASSERT_TRUE(ParseCommandLine({"--analyse", "--data", "/d", "--kind", "csv", "--pdf", "r.pdf",
                                "--workdir", "/w", "--from", "2014-05-01", "--to", "2014-05-31"},
                               o, why));
  EXPECT_TRUE(o.analyse);
  EXPECT_FALSE(WantsCommandLineRun(o));  // the report is drawn by the windows
  EXPECT_EQ(o.data, "/d");
  EXPECT_EQ(o.kind, "csv");
  EXPECT_EQ(o.pdf, "r.pdf");
  EXPECT_EQ(o.workdir, "/w");
  QDate from, to;
  EXPECT_TRUE(CheckRunOptions(o, from, to, why));
  EXPECT_EQ(from, QDate(2014, 5, 1));
  EXPECT_EQ(to, QDate(2014, 5, 31));
}

TEST(CommandLine, UsageNamesEveryOptionWithItsMeaning) {
  const std::string usage = CommandLineUsage();
  for (const char* option :
       {"--analyse", "--data DIR", "--kind gps|csv", "--from, --to", "--settings FILE",
        "--workdir DIR", "--export DIR", "--json", "--pdf FILE"}) {
    SCOPED_TRACE(option);
    // Each option heads a line of its own with its meaning after it.
    const std::string line = "\n  " + std::string(option);
    const size_t at = usage.find(line);
    ASSERT_NE(at, std::string::npos);
    const size_t end = usage.find('\n', at + 1);
    EXPECT_GT(end - at, line.size() + 10);
  }
}
