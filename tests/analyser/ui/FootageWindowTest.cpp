// The event lists' double-click in the real window: each row's moment on the
// camera's clock, and the player asked with the covering recording.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTableView>

#include "analyser/ui/TabPages.h"
#include "tests/analyser/ui/WindowFixture.h"
#include "tools/drive-log-sim/DriveLogSim.h"

namespace {

using analysisui::CTabEventPage;

uitest::WebEngineForTests footageWebEngine;

// Two days of logs in "<card>/logs", as the player hands the card over.
struct Card {
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  Card() {
    drivelogsim::Options o;
    o.from = QDate(2014, 3, 1);
    o.days = 2;
    QString error;
    EXPECT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
  }
};

// The moment a row shows: its date and time cells (a parking row's start
// "MM-DD HH:MM:SS" in the year of the logs).
QDateTime Shown(CTabEventPage* page, int row, bool park) {
  if (park)
    return QDateTime::fromString(QStringLiteral("2014-") + page->CellText(row, 0),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QString date = page->CellText(row, 0);
  if (!date.isEmpty() && !date.at(0).isDigit()) date = date.mid(1);  // an over-speed run's marker
  return QDateTime::fromString(date + u' ' + page->CellText(row, 1),
                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(EventFootage, EveryEventRowKnowsItsMomentOnTheCamerasClock) {
  Card card;
  // GPS logs keep UTC and the lists show it four hours back; the camera's
  // clock is nine hours ahead of UTC: thirteen hours after what the row
  // shows. CSV logs are on the camera's clock and shown as they are.
  for (const auto& [kind, hoursAhead] : {std::pair{0, 13}, std::pair{1, 0}}) {
    SCOPED_TRACE(kind == 0 ? "GPS" : "CSV");
    uitest::Window w;
    ASSERT_TRUE(w.Run(card.logs, kind, QDate(2014, 3, 1), QDate(2014, 3, 2)));
    for (int index = 1; index <= 4; ++index) {
      auto* page = qobject_cast<CTabEventPage*>(w.dlg->ListPage(index));
      ASSERT_NE(page, nullptr);
      ASSERT_GT(page->RowCount(), 0) << "tab " << index;
      for (int row : {0, page->RowCount() - 1}) {
        const QDateTime shown = Shown(page, row, index == 1);
        ASSERT_TRUE(shown.isValid()) << qPrintable(page->CellText(row, 0));
        const QDateTime moment = page->RowMoment(page->Model()->FilledIndex(row));
        ASSERT_TRUE(moment.isValid());
        EXPECT_EQ(moment.offsetFromUtc(), 9 * 3600);
        EXPECT_EQ(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  shown.addSecs(hoursAhead * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            << "tab " << index << " row " << row;
      }
    }
  }
}

TEST(EventFootage, ADoubleClickAsksThePlayerForTheCoveringRecording) {
  Card card;
  uitest::Window w;
  ASSERT_TRUE(w.Run(card.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 2)));
  auto* page = qobject_cast<CTabEventPage*>(w.dlg->ListPage(4));  // sudden braking
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->RowCount(), 2);
  const QDateTime moment = page->RowMoment(page->Model()->FilledIndex(0));
  // A real recording of 20 s starting 7 s before the first braking.
  const QString name = moment.addSecs(-7).toString(QStringLiteral("'NORM'yyMMdd_HHmmss'.mp4'"));
  const QString recording = card.dir.file(QStringLiteral("NORMAL/") + name);
  QDir().mkpath(card.dir.file(QStringLiteral("NORMAL")));
  ASSERT_EQ(QProcess::execute(vxtest::BinDir() + QStringLiteral("/make-recording"),
                              {"-o", recording, "--pattern", "160x90", "--duration", "20"}),
            0);
  // The "player": writes the arguments it was started with.
  const QString asked = card.dir.file(QStringLiteral("asked.txt"));
  const QString player = card.dir.file(QStringLiteral("player.sh"));
  {
    QFile f(player);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(asked)
                .toUtf8());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  w.dlg->SetPlayerProgram(player);

  QTableView* list = page->List();
  emit list->doubleClicked(list->model()->index(0, 1));
  ASSERT_TRUE(vxtest::WaitFor([&] { return QFile::exists(asked); }, 10000));
  QFile f(asked);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts),
            QStringList({"--open-at", "7.000", QFileInfo(recording).absoluteFilePath()}));
  EXPECT_EQ(w.dlg->StatusText(), name + QStringLiteral(" at 0:07 in the player"));

  // A braking 20 s or more later is past the recording's end.
  int later = -1;
  for (int r = 1; r < page->RowCount() && later < 0; ++r)
    if (moment.secsTo(page->RowMoment(page->Model()->FilledIndex(r))) >= 13) later = r;
  ASSERT_GE(later, 0);
  QFile::remove(asked);
  emit list->doubleClicked(list->model()->index(later, 0));
  const QDateTime none = page->RowMoment(page->Model()->FilledIndex(later));
  EXPECT_EQ(w.dlg->StatusText(), QStringLiteral("No recording covers ") +
                                     none.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  EXPECT_FALSE(QFile::exists(asked)) << "no player is started for a moment without footage";
}

}  // namespace
