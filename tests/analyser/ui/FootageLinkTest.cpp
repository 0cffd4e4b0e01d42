/*
 * Checks the way from a log row to the footage that shows it. CameraMoment turns a log's date and
 * time text into a moment on the camera's clock, FindCoveringRecording looks on the card for a
 * recording running at that moment, and FootageStatusText words the outcome. The fixture builds a
 * card of empty files, whose starts are in their names and whose lengths come from a table. Its
 * reader serves that table and counts the reads, so the tests can also tell which files were never
 * opened for their length.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "analyser/ui/FootageLink.h"

namespace {

using analysis::LogKind;

// A moment in May 2014 at the camera's fixed offset of nine hours ahead of UTC.
QDateTime Camera(int h, int m, int s, int day = 3) {
  return QDateTime(QDate(2014, 5, day), QTime(h, m, s), Qt::OffsetFromUTC, 9 * 3600);
}

TEST(FootageMoment, CsvLogsAreOnTheCameraClockAndGpsLogsInUtc) {
  const auto csv = analysisui::CameraMoment(LogKind::Csv, "20140503", "104512.00");
  ASSERT_TRUE(csv);
  EXPECT_EQ(*csv, Camera(10, 45, 12));
  // 20:30 UTC on the 2nd is 05:30 on the 3rd on the camera's clock.
  const auto gps = analysisui::CameraMoment(LogKind::Gps, "20140502", "203000.000");
  ASSERT_TRUE(gps);
  EXPECT_EQ(*gps, Camera(5, 30, 0));
  // QDateTime compares instants, so a moment left in UTC would pass the check above. The offset
  // and the clock reading are therefore checked too.
  EXPECT_EQ(gps->offsetFromUtc(), 9 * 3600);
  EXPECT_EQ(gps->time(), QTime(5, 30, 0)) << "the moment reads on the camera's clock";
  // Refused are a date one digit short, a 32nd of May, hour 24 with minute 60, empty texts, a
  // letter O in place of a zero, and a time with a colon.
  for (const auto& [date, time] :
       std::vector<std::pair<std::string, std::string>>{{"2014053", "104512"},
                                                        {"20140532", "104512"},
                                                        {"20140503", "246000"},
                                                        {"", ""},
                                                        {"2014O503", "104512"},
                                                        {"20140503", "10:45"}})
    EXPECT_FALSE(analysisui::CameraMoment(LogKind::Csv, date, time)) << date << " " << time;
}

// A card of empty files whose lengths the table gives (the lookup reads a
// file's length only through the reader it is handed).
class CoveringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    card_ = dir_.filePath("card");
    Add("NORMAL/NORM140503_103000.mp4", 60000);
    Add("NORMAL/NORM140503_103100.mp4", 60000);
    Add("NORMAL/NORM140503_103200.mp4", 30000);    // cut short: 10:32:30 is not covered
    // Runs from 10:31:30 to 10:31:50, so for those 20 seconds two recordings cover the same
    // moment.
    Add("EVENT/EVNT140503_103130.mp4", 20000);     // an event inside the second minute
    Add("EVENT_N/EVNT140503_235950.mp4", 60000);   // runs past midnight
    Add("NORMAL/NORM140503_104000.mp4", -1);       // unreadable
    Add("NORMAL/notes.txt", 60000);                // no start in its name
    // By length alone it would run from 09:00 to 11:00 and cover 10:29:59 and 10:40:10, for which
    // the lookup is expected to find nothing.
    Add("NORMAL/NORM140503_090000.mp4", 7200000);  // two hours: never read
    ASSERT_TRUE(QDir().mkpath(card_ + "/logs"));
  }
  // Lengths are stored under the full path, so the lookup must hand the reader exactly this
  // spelling for the entry to be found.
  void Add(const QString& rel, int64_t length) {
    const QString path = card_ + "/" + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    lengths_[path] = length;
  }
  // The read is counted before the length is looked up, so asking for an unknown file counts as
  // well. Such a file answers -1, like the unreadable one. The returned function refers to this
  // fixture and must not outlive it.
  analysisui::LengthReader Reader() {
    return [this](const QString& path) {
      ++reads_[QFileInfo(path).fileName()];
      auto it = lengths_.find(path);
      return it == lengths_.end() ? int64_t(-1) : it->second;
    };
  }
  QTemporaryDir dir_;
  QString card_;
  std::map<QString, int64_t> lengths_;
  std::map<QString, int> reads_;
};

TEST_F(CoveringFixture, TheRecordingCoveringEachMomentAndItsOffset) {
  struct Case {
    QDateTime moment;
    const char* file;  // nullptr: none covers it
    int64_t offsetMs;
  };
  // A recording covers its start but not its end: with 30 s from 10:32:00, 10:32:29 is found at
  // 29000 ms and 10:32:30 is not. Where two overlap, the later start wins until it ends, then the
  // longer one covers again.
  const Case cases[] = {
      {Camera(10, 30, 0), "NORM140503_103000.mp4", 0},       // the first second
      {Camera(10, 30, 59), "NORM140503_103000.mp4", 59000},  // the last second
      {Camera(10, 31, 0), "NORM140503_103100.mp4", 0},       // the next one begins
      {Camera(10, 31, 40), "EVNT140503_103130.mp4", 10000},  // the later start wins
      {Camera(10, 31, 50), "NORM140503_103100.mp4", 50000},  // the event has ended
      {Camera(10, 32, 29), "NORM140503_103200.mp4", 29000},
      {Camera(10, 32, 30), nullptr, 0},                       // past the short one's end
      {Camera(10, 29, 59), nullptr, 0},                       // before any
      {Camera(10, 40, 10), nullptr, 0},                       // the unreadable one
      {Camera(0, 0, 30, 4), "EVNT140503_235950.mp4", 40000},  // the next day
      {Camera(11, 30, 0), nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto got = analysisui::FindCoveringRecording(card_, c.moment, Reader());
    const QString label = c.moment.toString(Qt::ISODate);
    if (!c.file) {
      EXPECT_FALSE(got) << qPrintable(label) << " found " << qPrintable(got->path);
      continue;
    }
    ASSERT_TRUE(got) << qPrintable(label);
    EXPECT_EQ(QFileInfo(got->path).fileName(), QLatin1String(c.file)) << qPrintable(label);
    EXPECT_EQ(got->offsetMs, c.offsetMs) << qPrintable(label);
    EXPECT_TRUE(QFileInfo(got->path).isAbsolute());
  }
  // The counts add up over the whole table, so no moment in it may have caused a read of this
  // file.
  EXPECT_EQ(reads_.count("NORM140503_090000.mp4"), 0u) << "a start hours before is not read";
  EXPECT_EQ(reads_.count("notes.txt"), 0u);
}

TEST_F(CoveringFixture, AMomentInUtcFindsTheSameRecording) {
  // The same instant given in UTC (a GPS log's moment before conversion).
  const QDateTime utc = Camera(10, 30, 15).toUTC();
  const auto got = analysisui::FindCoveringRecording(card_, utc, Reader());
  ASSERT_TRUE(got);
  EXPECT_EQ(QFileInfo(got->path).fileName(), QLatin1String("NORM140503_103000.mp4"));
  EXPECT_EQ(got->offsetMs, 15000);
}

TEST_F(CoveringFixture, NoCardOrNoMomentFindsNothing) {
  EXPECT_FALSE(analysisui::FindCoveringRecording(QString(), Camera(10, 30, 5), Reader()));
  // The folder does not exist, and no reader is passed, so the default one is in place.
  EXPECT_FALSE(analysisui::FindCoveringRecording(dir_.filePath("none"), Camera(10, 30, 5)));
  EXPECT_FALSE(analysisui::FindCoveringRecording(card_, QDateTime(), Reader()));
  EXPECT_EQ(analysisui::CardOfLogFolder(card_ + "/logs"), card_);
  // A slash at the end must not count as a folder level, or the result would be the logs folder
  // itself.
  EXPECT_EQ(analysisui::CardOfLogFolder(card_ + "/logs/"), card_);
  EXPECT_EQ(analysisui::CardOfLogFolder(QString()), QString());
}

TEST(FootageStatus, SaysTheFileAndTimeOrThatNoneCovers) {
  const QDateTime moment = Camera(10, 31, 40);
  // Without a recording the text names the moment. The last argument tells whether the player
  // started and adds nothing to this text.
  const QString none = analysisui::FootageStatusText(std::nullopt, moment, false);
  EXPECT_EQ(none, QStringLiteral("No recording covers 2014-05-03 10:31:40"));
  // An offset of 70500 ms is shown as 1:10, with the half second dropped.
  const analysisui::CoveringRecording r{QStringLiteral("/card/EVENT/EVNT140503_103130.mp4"), 70500};
  EXPECT_EQ(analysisui::FootageStatusText(r, moment, true),
            QStringLiteral("EVNT140503_103130.mp4 at 1:10 in the player"));
  EXPECT_TRUE(analysisui::FootageStatusText(r, moment, false).contains("could not be started"));
}

}  // namespace
