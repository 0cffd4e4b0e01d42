// The whole run over a folder of log files: file search, bad files, the
// 31-day limit, messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "analyser/analysis/AnalysisRun.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"

using namespace analysis;
using testlogs::CsvRow;

namespace {

// Builds one day's log: a header line, then n rows one second apart from 36000 s, which is
// 10:00:00. Each row moves one step on at speed 40, so the default 30 rows end at 10:00:29.
std::string Day(const std::string& isoDay, int n = 30) {
  std::string out = "Car ID,Valid,Time,Latitude,Longitude,Speed,a,b,c,d,e,f,g,h,Over\r\n";
  for (int i = 0; i < n; ++i) out += CsvRow(isoDay, 36000 + i, "40", 0, i) + "\r\n";
  return out;
}

struct Folder {
  vxtest::TempDir dir;
  QString logs() const { return dir.file(QStringLiteral("logs")); }
  // The logs folder must exist before Put writes into it. The work folder is not made here; its
  // path is just passed to the run.
  Folder() { QDir().mkpath(logs()); }
  // ASSERT returns from this helper and not from the test, so after a failed write the test goes
  // on with the file missing.
  void Put(const QString& name, const std::string& bytes) {
    ASSERT_TRUE(vxtest::WriteFileBytes(logs() + u'/' + name, bytes));
  }
  AnalysisResult Run(int kind, QDate from, QDate to) {
    AnalysisSettings s;
    s.DataPath = logs();
    s.CSV_File = kind;
    NativeMapBridge bridge;
    return RunAnalysis(s, from, to, bridge, dir.file(QStringLiteral("work")));
  }
};

// Keeps the order of the search result, so comparing the lists also checks the sorting.
QStringList Names(const std::vector<LogFileName>& v) {
  QStringList out;
  for (const auto& n : v) out << n.name;
  return out;
}

}  // namespace

TEST(FindLogFiles, PeriodByTextComparisonAndKind) {
  Folder f;
  // Both end days count. "20140331_1" is longer than the upper bound it starts with, so it sorts
  // after it and is left out. The upper-case .CSV is accepted, while .csv.bak and the 15-digit
  // name are not.
  for (const char* n :
       {"20140301.csv", "20140331.csv", "20140331_1.csv", "20140401.csv", "20140228.csv",
        "20140310.gps", "20140315.CSV", "201403151234567.csv", "20140320.csv.bak"})
    f.Put(QString::fromLatin1(n), "x");
  EXPECT_EQ(Names(FindLogFiles(1, f.logs(), "20140301", "20140331")),
            (QStringList{"20140301", "20140315", "20140331"}));
  EXPECT_EQ(Names(FindLogFiles(0, f.logs(), "20140301", "20140331")), QStringList{"20140310"});
  // A kind other than 0 or 1 matches no file, and a folder that does not exist gives an empty
  // list.
  EXPECT_TRUE(FindLogFiles(2, f.logs(), "20140301", "20140331").empty());
  EXPECT_TRUE(FindLogFiles(1, f.dir.file("nowhere"), "20140301", "20140331").empty());
}

TEST(FindLogFiles, AtMost100Names) {
  Folder f;
  // The names run from 20141000 to 20141119. They are not real dates, which does not matter
  // because the period is compared as text.
  for (int i = 0; i < 120; ++i) f.Put(QStringLiteral("2014%1.csv").arg(1000 + i), "x");
  const auto names = FindLogFiles(1, f.logs(), "20140000", "20149999");
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names.front().name, QStringLiteral("20141000"));
  EXPECT_EQ(names.back().name, QStringLiteral("20141099"));
  // Receives the count of matches before the cut to 100, which is how a caller learns that files
  // were left out: 120 in the first search. From 20141100 on there are 20, below the limit, so
  // both numbers agree.
  int inPeriod = -1;
  EXPECT_EQ(FindLogFiles(1, f.logs(), "20140000", "20149999", &inPeriod).size(), 100u);
  EXPECT_EQ(inPeriod, 120);
  EXPECT_EQ(FindLogFiles(1, f.logs(), "20141100", "20149999", &inPeriod).size(), 20u);
  EXPECT_EQ(inPeriod, 20);
}

TEST(RunAnalysis, MessagesWhenNoFileIsFound) {
  Folder f;
  // The only log is a .csv inside March, so kind 0 fails on the extension and the 2015 period
  // fails on the dates.
  f.Put("20140305.csv", Day("2014-03-05"));
  const QDate a(2014, 3, 1), b(2014, 3, 31);
  EXPECT_EQ(f.Run(0, a, b).message, "Cannot find \".gps\" file.");
  EXPECT_EQ(f.Run(1, QDate(2015, 1, 1), QDate(2015, 1, 2)).message, "Cannot find \".csv\" file.");
  EXPECT_EQ(f.Run(7, a, b).message, "Not support file ext");
  const AnalysisResult ok = f.Run(1, a, b);
  EXPECT_TRUE(ok.message.empty());
  EXPECT_TRUE(ok.hadData);
  EXPECT_EQ(ok.headings.period, "Date and time : 2014-03-01(Sat) ~ 2014-03-31(Mon)");
  EXPECT_EQ(ok.headings.travelLog,
            "Criteria : Where ignition has been turned off for 5 minutes 0 seconds or more");
  EXPECT_EQ(ok.headings.acceleration,
            "Criteria : Difference in speed due to sudden acceleration 5Km");
  AnalysisSettings none;
  NativeMapBridge bridge;
  // Settings without a data path do not start a run at all, which ran reports.
  EXPECT_FALSE(RunAnalysis(none, a, b, bridge, f.dir.path()).ran);
}

TEST(RunAnalysis, FortyDaysAnalyseOnlyTheFirst31WithData) {
  Folder f;
  QDate d(2014, 1, 1);
  // The days go from 1 January to 9 February, so the 31st day with data is 31 January.
  for (int i = 0; i < 40; ++i, d = d.addDays(1))
    f.Put(d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv"),
          Day(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()));
  f.Put("20131231.csv", "");  // in no period below
  const AnalysisResult r = f.Run(1, QDate(2014, 1, 1), QDate(2014, 2, 9));
  // Counts the files that matched the period, not those analysed.
  EXPECT_EQ(r.filesFound, 40);
  ASSERT_EQ(r.rows.size(), 31u);
  ASSERT_EQ(r.trips.size(), 31u);
  EXPECT_EQ(r.rows.back().startDate, "20140131");
  EXPECT_TRUE(QFile::exists(TempFiles::RouteFileIn(r.TempFolder(), 30)));
  // Route files are numbered from 0, so 30 belongs to the 31st day and a file 31 would mean that
  // one day too many was analysed.
  EXPECT_FALSE(QFile::exists(TempFiles::RouteFileIn(r.TempFolder(), 31)));
}

// The cap is stated: the result says which part of the period was analysed
// and how many of its log files were left out, and the sentence for the
// command line and the window says the same.
TEST(RunAnalysis, TheResultSaysWhichPartOfThePeriodWasAnalysed) {
  // One row per way the limits can act. In the second, data starts on 6 January, so the 31st day
  // with data is 5 February, the 36th file, and 40 - 36 = 4 are left. In the last, the 100 files
  // looked at end on 10 April and 50 are left.
  struct Case {
    const char* what;
    int days;       // daily logs from 2014-01-01 on
    int emptyDays;  // of which the first ones have no usable line
    QDate periodTo;
    bool capped;
    // When nothing was capped this is the end of the period asked for, even if the logs stop
    // earlier.
    QDate to;  // the last day analysed
    int left;
  };
  const QDate jan1(2014, 1, 1);
  const Case cases[] = {
      {"a year of daily logs", 365, 0, QDate(2014, 12, 31), true, QDate(2014, 1, 31), 334},
      {"days without data do not count", 40, 5, QDate(2014, 2, 9), true, QDate(2014, 2, 5), 4},
      {"exactly 31 days", 31, 0, QDate(2014, 1, 31), false, QDate(2014, 1, 31), 0},
      {"31 days in a longer period", 31, 0, QDate(2014, 12, 31), false, QDate(2014, 12, 31), 0},
      // More logs than are looked for at once, too few of them with data to
      // reach the day cap: the file limit is stated too.
      {"the 100-file limit", 150, 90, QDate(2014, 12, 31), true, QDate(2014, 4, 10), 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    QDate d = jan1;
    for (int i = 0; i < c.days; ++i, d = d.addDays(1))
      f.Put(d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv"),
            i < c.emptyDays ? std::string("no log line\r\n")
                            : Day(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(), 3));
    const AnalysisResult r = f.Run(1, jan1, c.periodTo);
    ASSERT_TRUE(r.hadData);
    EXPECT_EQ(r.analysed.from, jan1);
    EXPECT_EQ(r.analysed.to, c.to);
    EXPECT_EQ(r.analysed.capped, c.capped);
    EXPECT_EQ(r.analysed.filesLeft, c.left);
    // Of at most 100 files the empty ones give no row, and the rest stop at 31: 40 days with 5
    // empty give min(31, 35) = 31, and 150 with 90 empty give min(31, 10) = 10.
    EXPECT_EQ(int(r.rows.size()), std::min(31, std::min(c.days, 100) - c.emptyDays));
    const std::string text = AnalysedSpanText(r, jan1, c.periodTo);
    // Without a cap there is nothing to state, so the sentence must be empty.
    if (!c.capped) {
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_EQ(text, "Analysed 2014-01-01 ~ " + c.to.toString(Qt::ISODate).toStdString() +
                        " of the period 2014-01-01 ~ " +
                        c.periodTo.toString(Qt::ISODate).toStdString() +
                        " (at most 31 days of logs at a time; " + std::to_string(c.left) +
                        " log files left out)");
  }
}

TEST(RunAnalysis, BadFilesAreSkippedSilently) {
  Folder f;
  f.Put("20140301.csv", "");  // empty: no day
  std::string binary(200000, '\0');
  // The bytes come from a fixed formula and not from a random source, so every test run sees the
  // same content.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 2654435761u) >> 13);
  f.Put("20140302.csv", binary);  // binary: no day
  // The link points to a name that does not exist: the search still counts the entry, but opening
  // it fails.
  QFile::link(f.logs() + QStringLiteral("/gone"),
              f.logs() + QStringLiteral("/20140303.csv"));  // cannot be opened
  // The good rows sit between a line of 1 MiB and a tail of 1 MiB of commas; neither may cost the
  // day its data.
  f.Put("20140304.csv",
        std::string(1 << 20, 'A') + "\r\n" + Day("2014-03-04") + std::string(1 << 20, ','));
  f.Put("20140305.csv", "Car ID,x\r\nshort\r\n");  // header and a short line only
  f.Put("20140306.csv", Day("2014-03-06"));
  const AnalysisResult r = f.Run(1, QDate(2014, 3, 1), QDate(2014, 3, 31));
  EXPECT_EQ(r.filesFound, 6);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].startDate, "20140304");
  EXPECT_EQ(r.rows[1].startDate, "20140306");
  // The 30 rows start at 10:00:00, so the last one is at 10:00:29.
  EXPECT_EQ(r.rows[1].endTime, "100029.00");
}

TEST(RunAnalysis, FilesWithoutDataGiveNoResult) {
  Folder f;
  f.Put("20140301.csv", "nothing useful here\r\n");
  const AnalysisResult r = f.Run(1, QDate(2014, 3, 1), QDate(2014, 3, 31));
  // A file was found, so there is no "Cannot find" message; hadData is what tells the caller that
  // nothing usable was in it.
  EXPECT_TRUE(r.message.empty());
  EXPECT_FALSE(r.hadData);
  EXPECT_TRUE(r.trips.empty());
}

TEST(TempFiles, ClearRemovesOnlyTheRunsFiles) {
  vxtest::TempDir dir;
  QDir().mkpath(TempFiles::Folder(dir.path()));
  ASSERT_TRUE(
      vxtest::WriteFileBytes(TempFiles::Folder(dir.path()) + QStringLiteral("/Park.txt"), "x"));
  ASSERT_TRUE(vxtest::WriteFileBytes(TempFiles::RouteFile(dir.path(), 3), "x"));
  TempFiles::Clear(dir.path());
  // Only the program's own files were inside, so the emptied folder is removed as well.
  EXPECT_FALSE(QDir(TempFiles::Folder(dir.path())).exists());
  QDir().mkpath(TempFiles::Folder(dir.path()));
  // A file that the run does not know must survive, and it keeps the folder in place while the
  // known Accel.txt beside it is still deleted.
  ASSERT_TRUE(
      vxtest::WriteFileBytes(TempFiles::Folder(dir.path()) + QStringLiteral("/mine.doc"), "keep"));
  ASSERT_TRUE(
      vxtest::WriteFileBytes(TempFiles::Folder(dir.path()) + QStringLiteral("/Accel.txt"), "x"));
  TempFiles::Clear(dir.path());
  EXPECT_TRUE(QFile::exists(TempFiles::Folder(dir.path()) + QStringLiteral("/mine.doc")));
  EXPECT_FALSE(QFile::exists(TempFiles::Folder(dir.path()) + QStringLiteral("/Accel.txt")));
}
