/*
 * Checks how the analysis settings pass between memory and VerdoVavud.ini in a folder the caller
 * names. Save writes the complete file, Load reads it back by a lenient line search that falls
 * back to defaults, and RewriteDataPath changes only the data folder in a file that already
 * exists. The tests compare raw bytes wherever line ends matter, because Save and RewriteDataPath
 * end the last line differently. Each test works in its own temporary directory, so no settings
 * carry over from one to the next.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "analyser/analysis/AnalysisSettings.h"
#include "tests/support/TestSupport.h"

using analysis::AnalysisSettings;

namespace {

// Writes the given bytes as the settings file and loads them. The write is checked with EXPECT
// because ASSERT cannot be used in a function that returns a value.
AnalysisSettings LoadFrom(const vxtest::TempDir& dir, const std::string& bytes) {
  EXPECT_TRUE(vxtest::WriteFileBytes(dir.file("VerdoVavud.ini"), bytes));
  AnalysisSettings s;
  s.UpSpeed = 77;  // must be overwritten by the load
  s.Load(dir.path());
  return s;
}

}  // namespace

// The values are the defaults apart from the path. The keys have a fixed order with DataPath last,
// and no line end follows it.
TEST(AnalysisSettings, SaveWritesTheTenLinesByteForByte) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.DataPath = QStringLiteral("D:\\Logs");
  ASSERT_TRUE(s.Save(dir.path()));
  EXPECT_EQ(
      vxtest::ReadFileBytes(dir.file("VerdoVavud.ini")),
      "ParkingSpeed=10\r\nParkingMinute=5\r\nParkingSecond=0\r\nUpSpeed=5\r\nDownSpeed=10\r\n"
      "UnitOfDistance=100\r\nStopingFlag=1\r\nUnitOfSpeed=0\r\nCSV_File=1\r\nDataPath=D:\\Logs");
}

// Each value differs from its default, so a key that was not saved or not read shows up in the
// comparison. The é in the path fits in one byte, which the file format requires.
TEST(AnalysisSettings, SavedFileReadsBackToTheSameValues) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.ParkingSpeed = -3;
  s.ParkingMinute = 0;
  s.ParkingSecond = 45;
  s.UpSpeed = 7;
  s.DownSpeed = 12;
  s.UnitOfDistance = 0;
  s.StopingFlag = 0;
  s.UnitOfSpeed = 2;
  s.CSV_File = 0;
  s.DataPath = QStringLiteral("/media/card/Log \xe9t\xe9");
  ASSERT_TRUE(s.Save(dir.path()));
  AnalysisSettings back;
  back.Load(dir.path());
  EXPECT_EQ(back, s);
}

// A line sets one key at most, and the keys are tried in a fixed order. In "UpSpeed=3
// ParkingSpeed=8" ParkingSpeed is tried first and becomes 8, so UpSpeed keeps its default of 5. A
// line without a key, even an empty one, discards what earlier lines had set. A DataPath line ends
// the reading, so the rubbish after it does no harm.
TEST(AnalysisSettings, LinesAreReadByTheSearchAnywhereRule) {
  struct Case {
    const char* name;
    std::string bytes;
    int upSpeed, parkingSpeed, unit, csv;
    QString dataPath;
  };
  // The binary case passes its length of 7 explicitly, since its first byte is zero and would
  // otherwise end the string at once.
  const Case cases[] = {
      {"key text after other characters", "xx UpSpeed=7\r\n", 7, 10, 100, 1, {}},
      {"extra equals signs are stripped", "UpSpeed===9\r\n", 9, 10, 100, 1, {}},
      {"number ends at the first other character",
       "UpSpeed=12km\r\nParkingSpeed=-4\r\n",
       12,
       -4,
       100,
       1,
       {}},
      {"no digits give 0", "UpSpeed=abc\r\n", 0, 10, 100, 1, {}},
      {"first key in the fixed order wins", "UpSpeed=3 ParkingSpeed=8\r\n", 5, 8, 100, 1, {}},
      {"third line empty gives all defaults",
       "UpSpeed=7\r\nParkingSpeed=3\r\n\r\nDownSpeed=1\r\n",
       5,
       10,
       100,
       1,
       {}},
      {"a line without any key gives all defaults", "UpSpeed=7\r\nhello\r\n", 5, 10, 100, 1, {}},
      {"lines after DataPath are not read", "DataPath=/logs\r\nUpSpeed=8\r\nrubbish\r\n", 5, 10,
       100, 1, QStringLiteral("/logs")},
      {"empty file gives all defaults", "", 5, 10, 100, 1, {}},
      {"LF alone also ends a line", "UnitOfDistance=0\nCSV_File=0", 5, 10, 0, 0, {}},
      {"binary bytes give all defaults", std::string("\x00\xff\x01UpSp", 7), 5, 10, 100, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempDir dir;
    const AnalysisSettings s = LoadFrom(dir, c.bytes);
    EXPECT_EQ(s.UpSpeed, c.upSpeed);
    EXPECT_EQ(s.ParkingSpeed, c.parkingSpeed);
    EXPECT_EQ(s.UnitOfDistance, c.unit);
    EXPECT_EQ(s.CSV_File, c.csv);
    EXPECT_EQ(s.DataPath, c.dataPath);
  }
}

TEST(AnalysisSettings, MissingFileGivesDefaults) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  // A value that is not the default shows that Load resets the object even when there is no file
  // to read.
  s.DownSpeed = 99;
  s.Load(dir.path());
  EXPECT_EQ(s, AnalysisSettings());
}

TEST(AnalysisSettings, LongDataPathIsCutTo259Characters) {
  vxtest::TempDir dir;
  const std::string longPath(1000, 'p');
  const AnalysisSettings s = LoadFrom(dir, "DataPath=" + longPath);
  EXPECT_EQ(s.DataPath, QString(259, u'p'));
}

// Numbers outside the range of int stop at its limits instead of wrapping round.
TEST(AnalysisSettings, HugeNumbersSaturate) {
  vxtest::TempDir dir;
  const AnalysisSettings s =
      LoadFrom(dir, "UpSpeed=99999999999999999999\r\nDownSpeed=-99999999999\r\n");
  EXPECT_EQ(s.UpSpeed, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(s.DownSpeed, -2147483647 - 1);
}

// Unlike Save, the rewrite puts CRLF after the last line as well. The path must still load without
// the line end becoming part of it.
TEST(AnalysisSettings, RewriteDataPathEndsEveryLineWithCrLf) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.DataPath = QStringLiteral("D:\\Logs");
  ASSERT_TRUE(s.Save(dir.path()));
  s.DataPath = QStringLiteral("/media/QRV-SD/LOG");
  ASSERT_TRUE(s.RewriteDataPath(dir.path()));
  EXPECT_EQ(vxtest::ReadFileBytes(dir.file("VerdoVavud.ini")),
            "ParkingSpeed=10\r\nParkingMinute=5\r\nParkingSecond=0\r\nUpSpeed=5\r\nDownSpeed=10\r\n"
            "UnitOfDistance=100\r\nStopingFlag=1\r\nUnitOfSpeed=0\r\nCSV_File=1\r\nDataPath=/media/"
            "QRV-SD/LOG\r\n");
  // The temporary file must not be left beside the settings after a successful rewrite.
  EXPECT_FALSE(QFile::exists(dir.file("VerdoVavud.tmp")));
  AnalysisSettings back;
  back.Load(dir.path());
  EXPECT_EQ(back.DataPath, QStringLiteral("/media/QRV-SD/LOG"));
}

// The text DataPath is enough to mark a line for replacement, even without an equals sign:
// "DataPathX" becomes "DataPath=/new". Unknown lines stay, and a bare LF turns into CRLF.
TEST(AnalysisSettings, RewriteKeepsOtherLinesAndAddsNoDataPathLine) {
  vxtest::TempDir dir;
  ASSERT_TRUE(
      vxtest::WriteFileBytes(dir.file("VerdoVavud.ini"), "UpSpeed=7\r\nfoo\nDataPathX\r\nbar"));
  AnalysisSettings s;
  s.DataPath = QStringLiteral("/new");
  ASSERT_TRUE(s.RewriteDataPath(dir.path()));
  EXPECT_EQ(vxtest::ReadFileBytes(dir.file("VerdoVavud.ini")),
            "UpSpeed=7\r\nfoo\r\nDataPath=/new\r\nbar\r\n");

  // With no DataPath line the call still succeeds, but the new folder is not stored; only the
  // missing last line end is added.
  ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("VerdoVavud.ini"), "UpSpeed=7\r\nDownSpeed=3"));
  ASSERT_TRUE(s.RewriteDataPath(dir.path()));
  EXPECT_EQ(vxtest::ReadFileBytes(dir.file("VerdoVavud.ini")), "UpSpeed=7\r\nDownSpeed=3\r\n");
}

TEST(AnalysisSettings, RewriteWithoutAFileCreatesNothing) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.DataPath = QStringLiteral("/new");
  EXPECT_FALSE(s.RewriteDataPath(dir.path()));
  EXPECT_FALSE(QFile::exists(dir.file("VerdoVavud.ini")));
  EXPECT_FALSE(QFile::exists(dir.file("VerdoVavud.tmp")));
}

// These characters have no one-byte form. Both ways of writing must refuse before they touch the
// file, so the old path stays readable.
TEST(AnalysisSettings, FolderBeyondOneByteIsRefusedAndTheFileKept) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.DataPath = QStringLiteral("/old");
  ASSERT_TRUE(s.Save(dir.path()));
  const std::string before = vxtest::ReadFileBytes(dir.file("VerdoVavud.ini"));
  s.DataPath = QString::fromUtf8("/media/\xe3\x83\xad\xe3\x82\xb0");
  EXPECT_FALSE(s.Save(dir.path()));
  EXPECT_FALSE(s.RewriteDataPath(dir.path()));
  EXPECT_EQ(vxtest::ReadFileBytes(dir.file("VerdoVavud.ini")), before);
}
