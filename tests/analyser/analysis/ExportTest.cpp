// The six CSV exports, byte for byte.
#include <gtest/gtest.h>

#include <QDir>

#include "analyser/analysis/ExportTab.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"

using namespace analysis;

namespace {

// One temporary folder serves as both the work folder and the export folder. Temp plants an event
// file, Export runs one tab and hands back the bytes written. The two trips and two rows are
// fixed, so each test only adds the input it is about.
struct Fixture {
  vxtest::TempDir dir;
  testlogs::RecordingBridge bridge;
  AnalysisResult result;
  QDate from{2014, 3, 1}, to{2014, 3, 31};
  Fixture() {
    QDir().mkpath(TempFiles::Folder(dir.path()));
    Trip a;
    a.startDate = "20140305";
    a.startTime = "081002.00";
    a.startPosition = "37.5854,127.0250";
    a.endDate = "20140305";
    a.endTime = "183147.00";
    a.endPosition = "37.6000,127.1000";
    a.SetDistance("12.34");
    // Trip b repeats a's times and positions; only its dates and distance differ, which is why
    // both trips show 08:10:02 and 18:31:47 in the travel log.
    Trip b = a;
    b.startDate = b.endDate = "20140306";
    b.SetDistance("0.67");
    result.trips = {a, b};
    // The second row runs from 07:00 to 08:00 while the second trip keeps a's times, so the
    // expected text shows whether a tab was built from the rows or from the trips.
    result.rows = {{"20140305", "081002.00", "20140305", "183147.00", "12.34", "45", "3", "1"},
                   {"20140306", "070000.00", "20140306", "080000.00", "0.67", "30", "0", "2"}};
  }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on and is marked as
  // failed.
  void Temp(const char* name, const std::string& bytes) {
    ASSERT_TRUE(
        vxtest::WriteFileBytes(TempFiles::Folder(dir.path()) + u'/' + QLatin1String(name), bytes));
  }
  std::string Export(int tab) {
    const QString path = ExportTab(tab, dir.path(), from, to, result, dir.path(), bridge);
    if (path.isEmpty()) return "<none>";
    return vxtest::ReadFileBytes(path);
  }
};

}  // namespace

// A duration of 00:00:00 is written as "Stopping"; any other is copied, as 00:21:45 is here. The
// dates lose their year: 20140305 with 081002.00 becomes "0305 08:10:02".
TEST(ExportTab, ParkingRowOfTheExampleByteForByte) {
  Fixture f;
  f.Temp("Park.txt",
         "20140305,20140305,081002.00,083147.00,00:21:45,37.5854,127.0250\r\n"
         "20140305,20140305,120000.00,120000.00,00:00:00,37.5854,127.0250\r\n");
  EXPECT_EQ(
      f.Export(1),
      ",,,,,[ Parking / Stopping ]\r\n\r\nStart,,End,,Location,,,,,,Time\r\n\r\n"
      "0305 08:10:02,,0305 08:31:47,,Latitude(37.5854), Longitude(127.0250),,,,,,00:21:45\r\n"
      "0305 12:00:00,,0305 12:00:00,,Latitude(37.5854), Longitude(127.0250),,,,,,Stopping\r\n");
  EXPECT_TRUE(QFile::exists(f.dir.file("ParkingStopping_2014-03-01~2014-03-31.csv")));
}

// The comma inside the address is written without quotes. When the page answers with a bare number
// such as 37.5854, the row falls back to the latitude and longitude from the temp file.
TEST(ExportTab, AddressFromThePageUnlessItIsACoordinate) {
  Fixture f;
  f.Temp("Accel.txt", "20140305,081002.00,12,37.5854,127.0250\r\n");
  f.bridge.addressAnswer =
      std::string("Seoul, Jung-gu \xc3\xa9");  // UTF-8 é becomes one Windows-1252 byte
  EXPECT_EQ(f.Export(3),
            ",,,,,[ Sudden Acceleration ]\r\n\r\nDate,,Time,,Location,,,,,,Speed difference\r\n\r\n"
            "2014-03-05,,08:10:02,,Seoul, Jung-gu \xe9,,,,,,12\r\n");
  f.bridge.addressAnswer = std::string("37.5854");
  EXPECT_NE(f.Export(3).find("Latitude(37.5854), Longitude(127.0250),,,,,,12"), std::string::npos);
}

// The leading S or E is dropped from the date. The pair spans midnight, so a date taken from the
// start row alone would show up in the second line.
TEST(ExportTab, OverSpeedStartAndEndRowsCarryTheirDates) {
  Fixture f;
  f.Temp("Overspeed.txt",
         "S20140305,235959.00,112,37.5854,127.0250\r\nE20140306,000010.00,101,37.6,127.1\r\n");
  EXPECT_EQ(f.Export(2),
            ",,,,,[ Over Speed ]\r\n\r\nDate,,Time,,Location,,,,,,Speed\r\n\r\n"
            "2014-03-05,,23:59:59,,Latitude(37.5854), Longitude(127.0250),,,,,,112\r\n"
            "2014-03-06,,00:00:10,,Latitude(37.6), Longitude(127.1),,,,,,101\r\n");
}

// A missing temp file is no failure as long as the result has trips: the file is still made, with
// its headings.
TEST(ExportTab, BrakingWithoutItsTempFileHasTheHeadingsOnly) {
  Fixture f;
  EXPECT_EQ(f.Export(4),
            ",,,,,[ Sudden Braking ]\r\n\r\nDate,,Time,,Location,,,,,,Speed difference\r\n\r\n");
}

// Each trip gives two lines, and the distance stands on the end line only. The total is 12.34 +
// 0.67 = 13.01, and no line break follows it.
TEST(ExportTab, TravelLogMarkersAndTotal) {
  Fixture f;
  EXPECT_EQ(f.Export(0),
            ",,,,,[ Travel Log ]\r\n\r\nDate,,Time,,Address,,,,,,Distance\r\n\r\n"
            "+2014-03-05,,08:10:02,,37.5854,127.0250,,,,,,\r\n"
            "+2014-03-05,,18:31:47,,37.6000,127.1000,,,,,,12.34\r\n"
            "+2014-03-06,,08:10:02,,37.5854,127.0250,,,,,,\r\n"
            "+2014-03-06,,18:31:47,,37.6000,127.1000,,,,,,0.67\r\n"
            "\r\n,,,,,,,,,Total : ,13.01");
}

// The average speed is a whole number: (45 + 30) / 2 = 37.5 is shown as 37.
TEST(ExportTab, DrivingReportRowsAndStatistics) {
  Fixture f;
  EXPECT_EQ(f.Export(5),
            ",,,,,[ Driving Report ]\r\n\r\n"
            "Start,,End,,Distance,,Average speed,,Number of sudden accelerations,,Number of sudden "
            "braking\r\n\r\n"
            "03-05 08:10:02,,03-05 18:31:47,,12.34,,45,,3,,1,,\r\n"
            "03-06 07:00:00,,03-06 08:00:00,,0.67,,30,,0,,2,,\r\n"
            "\r\nStatistics,,,,,,13.01,,37,,3,,3");
}

// Tab 6 yields nothing even with a full result. After the trips are cleared the rows are still
// filled, so it is the empty trip list that stops tabs 0 and 1.
TEST(ExportTab, NothingForTheScoreSheetOrBeforeARun) {
  Fixture f;
  EXPECT_EQ(f.Export(6), "<none>");
  f.result.trips.clear();
  EXPECT_EQ(f.Export(0), "<none>");
  EXPECT_EQ(f.Export(1), "<none>");
  EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.csv")}).isEmpty());
}

TEST(ExportTab, FileNamesCarryTheDates) {
  const QDate a(2014, 3, 1), b(2014, 3, 31);
  EXPECT_EQ(ExportFileName(0, a, b), QStringLiteral("TravelLog_2014-03-01~2014-03-31.csv"));
  EXPECT_EQ(ExportFileName(1, a, b), QStringLiteral("ParkingStopping_2014-03-01~2014-03-31.csv"));
  EXPECT_EQ(ExportFileName(2, a, b), QStringLiteral("OverSpeed_2014-03-01~2014-03-31.csv"));
  EXPECT_EQ(ExportFileName(3, a, b),
            QStringLiteral("SuddenAcceleration_2014-03-01~2014-03-31.csv"));
  EXPECT_EQ(ExportFileName(4, a, b), QStringLiteral("SuddenBraking_2014-03-01~2014-03-31.csv"));
  EXPECT_EQ(ExportFileName(5, a, b), QStringLiteral("DrivingReport_2014-03-01~2014-03-31.csv"));
  EXPECT_TRUE(ExportFileName(6, a, b).isEmpty());
}

TEST(ExportTab, UnwritableFolderWritesNothing) {
  Fixture f;
  EXPECT_TRUE(
      ExportTab(0, f.dir.file("missing/folder"), f.from, f.to, f.result, f.dir.path(), f.bridge)
          .isEmpty());
}
