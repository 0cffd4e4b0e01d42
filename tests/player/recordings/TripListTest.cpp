// The trip rows of the list: three consecutive one-minute recordings, written
// by the project's recording maker or by ffmpeg, are one row from their
// first start to their last end; the texts of a row for the awkward cases.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTranslator>
#include <functional>
#include <memory>

#include "platform/Language.h"
#include "player/recordings/TripList.h"
#include "tests/support/TestSupport.h"

namespace {

using recordings::Trip;
using recordings::TripList;

bool RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString Cell(const TripList& list, int row, int column) {
  return list.Model()->index(row, column).data().toString();
}

TEST(TripList, ThreeConsecutiveMinutesAreOneRowWhicheverToolWroteThem) {
  struct Maker {
    const char* what;
    std::function<bool(const QString&)> write;
  };
  const Maker makers[] = {
      {"make-recording",
       [](const QString& out) {
         return RunTool(vxtest::BinDir() + "/make-recording",
                        {"-o", out, "--pattern", "160x90", "--duration", "60", "--fps", "5"});
       }},
      {"ffmpeg",
       [](const QString& out) {
         return RunTool("ffmpeg",
                        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=5",
                         "-t", "60", "-c:v", "libx264", "-preset", "ultrafast", out});
       }},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.what);
    vxtest::TempDir dir;
    std::vector<QString> paths;
    for (const char* name :
         {"NORM260323_100000.mp4", "NORM260323_100100.mp4", "NORM260323_100200.mp4"}) {
      paths.push_back(dir.file(QLatin1String(name)));
      ASSERT_TRUE(m.write(paths.back()));
    }
    // A file that is no recording is left out of every trip.
    paths.push_back(dir.file("NORM260323_100300.mp4"));
    ASSERT_TRUE(vxtest::WriteFileBytes(paths.back(), "not a recording"));

    TripList list;
    int resets = 0;
    QObject::connect(list.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    list.Build(paths);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(list.RowCount(), 1);
    ASSERT_EQ(list.Model()->rowCount(), 1);
    EXPECT_EQ(Cell(list, 0, 0), QStringLiteral("10:00:00 – 10:03:00"));
    EXPECT_EQ(Cell(list, 0, 1), QStringLiteral("3:00"));
    EXPECT_EQ(Cell(list, 0, 2), QStringLiteral("---"));  // no positions: not known, not 0
    EXPECT_EQ(Cell(list, 0, 3), paths[0]);
    EXPECT_EQ(list.PathAt(0), paths[0]);
    ASSERT_NE(list.TripAt(0), nullptr);
    EXPECT_EQ(list.TripAt(0)->recordings.size(), 3u);
    EXPECT_NEAR(list.TripAt(0)->durationSeconds, 180.0, 0.25);
    EXPECT_TRUE(list.TripAt(0)->recordings[2].path.endsWith(QLatin1String("_100200.mp4")));
    EXPECT_EQ(list.TripAt(1), nullptr);
    EXPECT_EQ(list.PathAt(-1), QString());

    list.Clear();
    EXPECT_EQ(list.Model()->rowCount(), 0);
    EXPECT_EQ(resets, 2);

    // Examined on the list's thread: an examination stopped half-way leaves
    // no rows; one polled to its end the same row as the built one.
    list.Start(paths);
    list.Clear();
    EXPECT_FALSE(list.Examining());
    EXPECT_EQ(list.RowCount(), 0);
    list.Start(paths);
    EXPECT_TRUE(list.Examining());
    for (int i = 0; list.Poll() && i < 2000; ++i) QThread::msleep(5);
    EXPECT_FALSE(list.Examining());
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(Cell(list, 0, 0), QStringLiteral("10:00:00 – 10:03:00"));
    EXPECT_EQ(list.TripAt(0)->recordings.size(), 3u);
  }
}

TEST(TripList, RowTexts) {
  struct Length {
    double seconds;
    const char* shown;
  };
  for (const Length& c : {Length{0, "0:00"}, Length{59.6, "1:00"}, Length{180, "3:00"},
                          Length{3599, "59:59"}, Length{3723, "1:02:03"}, Length{-4, "0:00"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(recordings::TripDurationText(c.seconds), QLatin1String(c.shown));
  }
  EXPECT_EQ(recordings::TripDistanceText(12.345), QStringLiteral("12.3km"));

  Trip night;
  night.start = QDateTime(QDate(2026, 3, 23), QTime(23, 59, 0), Qt::UTC);
  night.end = QDateTime(QDate(2026, 3, 24), QTime(0, 1, 30), Qt::UTC);
  night.durationSeconds = 150;
  night.distanceKm = 2.04;
  night.hasPositions = true;
  night.recordings.resize(3);
  // Past midnight the end names its day.
  EXPECT_EQ(recordings::TripSpanText(night), QStringLiteral("23:59:00 – 2026/03/24 00:01:30"));
  const QString tip = recordings::TripToolTip(night);
  EXPECT_TRUE(tip.startsWith(QStringLiteral("2026/03/23 23:59:00"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("2:30")) && tip.contains(QStringLiteral("2.0km")) &&
              tip.contains(QStringLiteral("3 件")))
      << tip.toStdString();

  // A recording whose start cannot be told is a trip shown by its name.
  Trip unknown;
  unknown.recordings.resize(1);
  unknown.recordings[0].path = QStringLiteral("/card/NORMAL/copy for insurer.mp4");
  unknown.durationSeconds = 30;
  EXPECT_EQ(recordings::TripSpanText(unknown), QStringLiteral("copy for insurer.mp4"));
  EXPECT_TRUE(recordings::TripDescription(unknown).startsWith(QStringLiteral("不明 copy for")));

  // With the player's English catalog a row says it all in English.
  int argc = 1;
  char name[] = "player_recordings_tests";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  ASSERT_TRUE(
      platform::InstallTranslations(platform::Language::kEnglish, "Torvane", vxtest::BinDir()));
  EXPECT_EQ(recordings::TripToolTip(night),
            QStringLiteral("2026/03/23 23:59:00 – 2026/03/24 00:01:30\nLength: 2:30\n"
                           "Distance: 2.0km\nRecordings: 3"));
  EXPECT_EQ(recordings::TripDescription(night),
            QStringLiteral("2026/03/23 23:59:00 – 2026/03/24 00:01:30, length 2:30, "
                           "distance 2.0km, 3 recordings"));
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace
