// The printed report (PDF through Print and its text), the score's
// explanation against the core's figures, and the log-day lookup behind the
// window's opening period and its "Cannot find" detail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "analyser/analysis/Report.h"
#include "analyser/ui/LogDays.h"
#include "analyser/ui/ReportPdf.h"
#include "analyser/ui/ScoreExplanation.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "platform/Volumes.h"
#include "tests/analyser/ui/WindowFixture.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysisui;

namespace {

// A name of its own in an unnamed namespace, so other test sources in the program can define a
// webEngine too. It stands above the tests because objects at this level are built in the order
// they are written, which puts it ahead of this source's own test registrations.
uitest::WebEngineForTests webEngine;

// A folder of log files of which only the names matter. The member dir has to stay above logs:
// members are initialised in the order they are declared, and logs takes its path from dir.
struct Days {
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  QString Make(const QStringList& names) {
    QDir().mkpath(logs);
    for (const QString& n : names) vxtest::WriteFileBytes(logs + u'/' + n, "x\r\n");
    return logs;
  }
};

// Runs the external pdftotext tool, where "-" sends the text to standard output. simplified() then
// turns each run of spaces and line breaks into one space, so a table row spread over wide columns
// reads as its cells joined by single spaces, which is the form the tests search for. A tool that
// cannot start or takes over a minute gives an empty string.
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

}  // namespace

// Kind 1 stands for .csv and kind 0 for .gps. Of the seven names, three are csv days: the
// extension counts in either case and a suffix such as _1 after the date is allowed. Left out are
// a name with no date, month 13, and an extension that merely contains .csv. The days come back in
// ascending order although the names are given unsorted.
TEST(LogDays, DaysComeFromTheNamesOfTheKindOnly) {
  Days d;
  const QString logs = d.Make({"20140310.csv", "20140301.CSV", "20140305.gps", "notes.csv",
                               "20141340.csv", "20140301.csv.bak", "20140520_1.csv"});
  const std::vector<QDate> csv = LogDays(logs, 1);
  const std::vector<QDate> want = {QDate(2014, 3, 1), QDate(2014, 3, 10), QDate(2014, 5, 20)};
  EXPECT_EQ(csv, want);
  EXPECT_EQ(LogDays(logs, 0), std::vector<QDate>{QDate(2014, 3, 5)});
  // A folder that does not exist is an empty list of days, not an error.
  EXPECT_TRUE(LogDays(d.dir.file("gone"), 1).empty());
  // The latest csv day is 20 May 2014, and the month reaches from the 1st to the 31st: whole
  // calendar months, not the first and last day that has a log.
  const LogMonth latest = LatestLogMonth(logs, 1);
  ASSERT_TRUE(latest.valid);
  EXPECT_EQ(latest.first, QDate(2014, 5, 1));
  EXPECT_EQ(latest.last, QDate(2014, 5, 31));
  EXPECT_FALSE(LatestLogMonth(d.dir.file("gone"), 0).valid);
}

// The logs lie on 1, 10 and 20 March. The cases ask for a period between two of them, one before
// the first and one after the last, so the detail line has to name both neighbours or just the one
// that exists.
TEST(LogDays, TheMissingLogsLineNamesTheNearestDays) {
  Days d;
  const QString logs = d.Make({"20140301.csv", "20140310.csv", "20140320.csv"});
  const QString where = QDir::toNativeSeparators(logs);
  struct Case {
    QDate from, to;
    QString tail;
  } cases[] = {
      {QDate(2014, 3, 4), QDate(2014, 3, 6),
       QStringLiteral("2014-03-01 (before), 2014-03-10 (after).")},
      {QDate(2014, 2, 1), QDate(2014, 2, 28), QStringLiteral("2014-03-01 (after).")},
      {QDate(2014, 4, 1), QDate(2014, 4, 30), QStringLiteral("2014-03-20 (before).")},
  };
  for (const Case& c : cases) {
    const QString line = MissingLogsDetail(logs, 1, c.from, c.to);
    SCOPED_TRACE(line.toStdString());
    // The folder is compared in the platform's own separators, as the message shows it, and the
    // dates in ISO form.
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("No .csv log in \"%1\" for %2 ~ %3;")
                            .arg(where, c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate))));
    EXPECT_TRUE(line.endsWith(c.tail));
  }
  // The folder holds csv files, yet for kind 0 it has no neighbouring day to name. The sentence
  // therefore speaks of the kind asked for, not of an empty folder.
  EXPECT_TRUE(MissingLogsDetail(logs, 0, QDate(2014, 3, 1), QDate(2014, 3, 31))
                  .endsWith(QStringLiteral("the folder has no .gps log at all.")));
}

// Two removable volumes are listed, with the stick ahead of the card. The card keeps a gps log
// under /logs, the stick a csv log in its root. Kind 0 must pass over the stick and return the
// card's logs folder; kind 1 must return the stick's root, so both places are searched and the
// kind decides.
TEST(LogDays, AMountedCardWithLogsIsFound) {
  vxtest::TempDir dir;
  const QString card = dir.file(QStringLiteral("card")), stick = dir.file(QStringLiteral("stick"));
  QDir().mkpath(card + QStringLiteral("/logs"));
  QDir().mkpath(stick);
  vxtest::WriteFileBytes(card + QStringLiteral("/logs/20140503.gps"), "x\r\n");
  vxtest::WriteFileBytes(stick + QStringLiteral("/20140503.csv"), "x\r\n");
  const QString list = dir.file(QStringLiteral("volumes.txt"));
  // One volume on each line: path, kind and label, parted by tabs.
  vxtest::WriteFileBytes(
      list, QStringLiteral("%1\tfixed\tdisk\n%2/\tremovable\tSTICK\n%3/\tremovable\tCARD\n")
                .arg(dir.path(), stick, card)
                .toStdString());
  platform::SimulatedVolumeSource volumes(list);
  EXPECT_EQ(FindCardLogFolder(volumes, 0), QDir(card + QStringLiteral("/logs")).absolutePath());
  EXPECT_EQ(FindCardLogFolder(volumes, 1), QDir(stick).absolutePath());
  // The list is rewritten under the same volumes object, so this check also needs the source to
  // read the list again when asked. The card still holds its log; its kind is all that differs.
  vxtest::WriteFileBytes(list, QStringLiteral("%1/\tfixed\tdisk\n").arg(card).toStdString());
  EXPECT_TRUE(FindCardLogFolder(volumes, 0).isEmpty());  // only removable volumes are cards
}

// Works one score through by hand and expects the explanation to print the same steps. The points
// come from the four bands, weighted 2.5, 5, 7.5 and 10, while the plain counts appear only as
// "times".
TEST(ScoreExplanation, EachPenaltyWithItsCountRuleAndPoints) {
  analysis::AnalysisSettings s;  // 100 Km units, stops counted every 5 minutes
  analysis::ReportStatistics st;
  analysis::EventCounters c;
  st.totalDistance = 250.0;  // divided by 2.5
  c.accelerationCount = 4;
  c.accelerationBands = {1, 2, 0, 1};  // 2.5 + 10 + 0 + 10 = 22.5 → 9.0
  c.brakingCount = 60;
  c.brakingBands = {0, 0, 0, 60};  // 600 / 2.5 = 240 → 100 (capped)
  c.parkingCount = 3;
  // 1859 seconds hold six full units of 300 (1800), and the 59 left over add nothing. The odd
  // seconds are there to show that a unit begun is not counted.
  c.parkingSeconds = 3 * 600 + 59;  // 6 units → 15 / 2.5 = 6.0
  const analysis::ScoreResult r = analysis::ComputeScore(s, st, c);
  // The sum would be -15, so this case also covers the lower limit of the score.
  ASSERT_EQ(r.score, 0);  // 100 − 9 − 100 − 6 is below 0
  const QStringList lines = ExplainScore(s, st, c, r);
  const QString all = lines.join(u'\n');
  SCOPED_TRACE(all.toStdString());
  // The order is fixed: the divisor, the three penalties, the score, then the advice for a better
  // grade. The checks below go by index, hence the size is asserted first.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], QStringLiteral("Penalties are divided by the distance in units of 100 Km: "
                                     "250.00 Km / 100 = 2.50."));
  EXPECT_EQ(lines[1], QStringLiteral("Sudden acceleration: 4 times; 1 \u00D7 2.5 + 2 \u00D7 5 + 0 "
                                     "\u00D7 7.5 + 1 \u00D7 10 = 22.5 \u00F7 2.50 = 9.0 points"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Sudden braking: 60 times;")));
  EXPECT_TRUE(
      lines[2].endsWith(QStringLiteral("= 600.0 \u00F7 2.50 = 100.0 points (capped at 100)")));
  EXPECT_EQ(lines[3], QStringLiteral("Parking/Stopping: 3 times, 1859 s in all; every 300 s "
                                     "counts: 6 \u00D7 2.5 = 15.0 \u00F7 2.50 = 6.0 points"));
  EXPECT_EQ(lines[4],
            QStringLiteral("Score: 100 - 9.0 - 100.0 - 6.0 = 0 (never below 0), grade F."));
  // Grade D starts at 61, which leaves 100 - 61 = 39 points of penalty. The three penalties are 9
  // + 100 + 6 = 115, and the largest of them is the one named.
  EXPECT_EQ(lines[5], QStringLiteral("For grade D (61 or more) the penalties together must be at "
                                     "most 39.0 points; they are 115.0, most of it from sudden "
                                     "braking."));

  // Stops not counted, a short month (not divided), and the best grade.
  s.StopingFlag = 0;
  // 40 Km is less than one unit of 100 Km, so the 2.5 points stand as they are. Dividing by 0.4
  // would have raised them to 6.25.
  st.totalDistance = 40.0;
  c.accelerationBands = {1, 0, 0, 0};
  c.brakingBands = {};
  c.brakingCount = 0;
  const analysis::ScoreResult best = analysis::ComputeScore(s, st, c);
  ASSERT_EQ(best.grade, 'A');
  const QStringList bestLines = ExplainScore(s, st, c, best);
  EXPECT_EQ(bestLines[0], QStringLiteral("Penalties are not divided: 40.00 Km is no more than one "
                                         "unit of distance."));
  // The parking counters still hold three stops from the first part; the flag alone takes them out
  // of the score.
  EXPECT_TRUE(bestLines[3].contains(QStringLiteral("not counted in the score")));
  // 100 - 2.5 is 97.5 and the score is 97: the fraction is dropped, not rounded up.
  EXPECT_EQ(bestLines[4], QStringLiteral("Score: 100 - 2.5 - 0.0 - 0.0 = 97, grade A."));
  EXPECT_EQ(bestLines[5], QStringLiteral("Grade A is the best grade."));
}

namespace {
// Five days of generated logs from 1 March 2014. The check in the constructor is an EXPECT because
// an ASSERT returns from its function, which GoogleTest does not allow in a constructor; after a
// failed generation the test goes on and fails at its own run.
struct Simulated {
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  Simulated() {
    drivelogsim::Options o;
    o.from = QDate(2014, 3, 1);
    o.days = 5;
    QString error;
    EXPECT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
  }
};
}  // namespace

// Checks one run in three places: the explanation on the index tab, the text of a printed PDF and
// the paper size of a second PDF. The expected figures are computed again from the rows and
// counters the window shows, so they do not depend on what the simulator happens to generate.
TEST(Report, TheIndexTabExplainsTheCoresScoreAndPrintToFileCarriesEveryRow) {
  Simulated month;
  uitest::Window w(false);
  ASSERT_TRUE(w.Run(month.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  const analysis::AnalysisResult* shown = w.dlg->Shown();
  ASSERT_NE(shown, nullptr);
  // The sheet's explanation shows the core's own counts and points.
  const analysis::ReportStatistics st = analysis::ComputeReportStatistics(shown->rows);
  const analysis::ScoreResult r = analysis::ComputeScore(w.dlg->Settings(), st, shown->counters);
  const QString shownText = w.dlg->ScoreSheet()->ExplanationLabel()->text();
  EXPECT_TRUE(shownText.contains(
      QStringLiteral("Sudden acceleration: %1 times;").arg(shown->counters.accelerationCount)));
  EXPECT_TRUE(shownText.contains(
      QStringLiteral("Sudden braking: %1 times;").arg(shown->counters.brakingCount)));
  EXPECT_TRUE(shownText.contains(
      QStringLiteral("Parking/Stopping: %1 times").arg(shown->counters.parkingCount)));
  // The part about 0 is optional in the pattern, since a generated month may or may not reach the
  // lower limit.
  EXPECT_TRUE(shownText.contains(QRegularExpression(
      QStringLiteral("= %1( \\(never below 0\\))?, grade %2\\.").arg(r.score).arg(QChar(r.grade)))))
      << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(QStringLiteral("<a href=")));  // the criteria, one click away

  // Print to file: the report's text holds every travel-log row and the total.
  const QString pdf = w.dir.file(QStringLiteral("print.pdf"));
  // Output format and file name are set beforehand, so the report prints to the file with no
  // dialog.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(w.dlg->PrintReport(CollectReport(*w.dlg, true), printer));
  EXPECT_EQ(w.dlg->Tabs()->currentIndex(), 0);  // the tab the user was on
  const QString text = PdfText(pdf);
  ASSERT_FALSE(text.isEmpty());
  CTabListPage* travel = w.dlg->ListPage(0);
  // Each of the five days gives a start row and an end row, followed by an empty row and the
  // total: 12 rows, which makes row 11 the total used below.
  ASSERT_EQ(travel->RowCount(), 5 * 2 + 2);
  // Empty cells are skipped because they leave no trace in the simplified text. The total row thus
  // becomes "Total" and its distance; the empty row becomes an empty string, which any text
  // contains.
  for (int row = 0; row < travel->RowCount(); ++row) {
    QStringList cells;
    for (int c = 0; c < 3; ++c)
      if (!travel->CellText(row, c).isEmpty()) cells << travel->CellText(row, c);
    SCOPED_TRACE(cells.join(u' ').toStdString());
    EXPECT_TRUE(text.contains(cells.join(u' ')));
  }
  EXPECT_TRUE(text.contains(QStringLiteral("Total %1").arg(travel->CellText(11, 2))));
  EXPECT_TRUE(text.contains(QStringLiteral("Score %1 / %2").arg(r.score).arg(QChar(r.grade))));

  // The paper chosen in the dialog is the paper printed on.
  const QString a5 = w.dir.file(QStringLiteral("a5.pdf"));
  QPrinter small(QPrinter::HighResolution);
  small.setOutputFormat(QPrinter::PdfFormat);
  small.setOutputFileName(a5);
  small.setPageSize(QPageSize(QPageSize::A5));
  small.setPageOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(w.dlg->PrintReport(CollectReport(*w.dlg, false), small));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {a5});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  const auto size =
      QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
  ASSERT_TRUE(size.hasMatch()) << out.toStdString();
  // pdfinfo gives points of 1/72 inch: 210 / 25.4 * 72 = 595.3 and 148 / 25.4 * 72 = 419.5. The
  // longer side comes first because the page is landscape.
  EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 1.0);  // A5 across: 210 mm
  EXPECT_NEAR(size.captured(2).toDouble(), 419.5, 1.0);  // 148 mm
  EXPECT_TRUE(PdfText(a5).contains(QStringLiteral("Total %1").arg(travel->CellText(11, 2))));
}

TEST(Report, PrintOffersPrintersAndPrintToFileAndCancelPrintsNothing) {
  Simulated month;
  uitest::Window w(false);
  // Before a run there is nothing to print, and the window says so.
  w.dlg->Print();
  // The first Print call comes before any run. It has to return with a message instead of opening
  // a dialog, as nothing is set up yet to close one.
  EXPECT_TRUE(w.dlg->LastMessage().contains(QStringLiteral("nothing to print")));
  ASSERT_TRUE(w.Run(month.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  // The offered file lies in the real home folder and may already be there. Its state and time are
  // noted first, so the test can show that cancelling changed nothing, whether or not the file
  // existed.
  const QFileInfo home(QDir::home().filePath(QStringLiteral("VerdoReport.pdf")));
  const bool existed = home.exists();
  const QDateTime stamp = home.lastModified();
  bool seen = false;
  QString file;
  // Set up before Print, which does not return while its modal dialog is open; the timer fires
  // inside the dialog's own event loop. The ASSERT in the lambda leaves only the lambda, so the
  // flag seen tells the test whether the dialog was really reached.
  QTimer::singleShot(300, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    file = dialog->printer()->outputFileName();
    // Rejecting ends the dialog's loop and lets Print return. The file name has to be read before
    // this, while the dialog is open.
    dialog->reject();
  });
  w.dlg->Print();
  EXPECT_TRUE(seen);
  EXPECT_EQ(file, home.filePath());  // the file it offers, should the user choose one
  // A new QFileInfo is needed: the earlier one may answer from the values it has cached.
  const QFileInfo after(home.filePath());
  EXPECT_EQ(after.exists(), existed);
  if (existed) {
    EXPECT_EQ(after.lastModified(), stamp);
  }
}

// Widgets are found by their control number, and 1001 is the Convert to Excel button. Tab 6 is the
// index tab; going to a list tab must switch the button on again, and neither needs a run first.
TEST(Report, ConvertToExcelSaysWhyItIsOffOnTheIndexTab) {
  uitest::Window w(false);
  QWidget* excel = w.dlg->findChild<QWidget*>(QStringLiteral("1001"));
  ASSERT_NE(excel, nullptr);
  w.dlg->Tabs()->setCurrentIndex(6);
  EXPECT_FALSE(excel->isEnabled());
  EXPECT_FALSE(excel->toolTip().isEmpty());
  w.dlg->Tabs()->setCurrentIndex(2);
  EXPECT_TRUE(excel->isEnabled());
}

// The logs cover 40 days and the period asked for 61, which is more than a run takes in. Each of
// the six list pages must then show a second line, equal to the text the core gives for the span
// it analysed.
TEST(Report, APeriodLongerThanARunReadsSaysWhatWasAnalysed) {
  vxtest::TempDir logs;
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  o.days = 40;
  // The run below reads kind 1, so the gps files would go unused.
  o.writeGps = false;
  QString error;
  ASSERT_TRUE(drivelogsim::Generate(o, logs.path(), nullptr, &error)) << error.toStdString();
  uitest::Window w(false);
  ASSERT_TRUE(w.Run(logs.path(), 1, QDate(2014, 3, 1), QDate(2014, 4, 30)));
  ASSERT_NE(w.dlg->Shown(), nullptr);
  ASSERT_TRUE(w.dlg->Shown()->analysed.capped);
  const QString span = QString::fromStdString(
      analysis::AnalysedSpanText(*w.dlg->Shown(), QDate(2014, 3, 1), QDate(2014, 4, 30)));
  ASSERT_FALSE(span.isEmpty());
  for (int i = 0; i < 6; ++i) {
    const QStringList lines = w.dlg->ListPage(i)->Period()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << i;
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Date and time : 2014-03-01"))) << i;
    EXPECT_EQ(lines[1], span) << i;
  }
  // A period within the cap keeps its one line.
  ASSERT_TRUE(w.Run(logs.path(), 1, QDate(2014, 3, 1), QDate(2014, 3, 10)));
  EXPECT_FALSE(w.dlg->ListPage(0)->Period()->text().contains(u'\n'));
}

// The starting date differs from the typed one in year, month and day, so a field that ignored its
// keys would show up in the result.
TEST(DatePickers, TypedDigitsTakeInEveryField) {
  uitest::Window w(false);
  for (QDateEdit* picker : {w.dlg->FromPicker(), w.dlg->ToPicker()}) {
    SCOPED_TRACE(picker->accessibleName().toStdString());
    picker->setDate(QDate(2027, 1, 5));
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::YearSection);
    // Each full field moves on to the next by itself, as the user types.
    QTest::keyClicks(picker, QStringLiteral("2014"));
    QTest::keyClicks(picker, QStringLiteral("05"));
    QTest::keyClicks(picker, QStringLiteral("09"));
    EXPECT_EQ(picker->date(), QDate(2014, 5, 9));
    // A single digit in the month then Tab: the month is 3.
    picker->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(picker, QStringLiteral("3"));
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(picker->date().month(), 3);
  }
}

// Follows the settings file through a folder that holds for the session alone. Once
// UseDataPathForRun has been called, the live settings and the file differ on purpose, so a later
// save must write the new kind beside the old folder rather than all the live values.
TEST(Folders, AFolderForTheSessionIsNeverSaved) {
  uitest::Window w(false);
  vxtest::TempDir saved, card;
  w.dlg->SetLogKind(1);                           // the settings file is written
  ASSERT_TRUE(w.dlg->SetDataPath(saved.path()));  // Browse: kept in the file
  const std::string before = vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini"));
  // Shows that the folder is found in the file in this form; without it, the search for the card's
  // folder further down could come up empty for the wrong reason.
  ASSERT_NE(before.find(saved.path().toStdString()), std::string::npos);
  ASSERT_TRUE(w.dlg->UseDataPathForRun(card.path()));  // handed over by the player
  EXPECT_EQ(w.dlg->Settings().DataPath, card.path());
  w.dlg->SetLogKind(0);  // a click on GPS saves the kind, not the session's folder
  const std::string after = vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini"));
  EXPECT_NE(after.find("CSV_File=0"), std::string::npos);
  EXPECT_NE(after.find(saved.path().toStdString()), std::string::npos);
  EXPECT_EQ(after.find(card.path().toStdString()), std::string::npos);
  w.dlg->SetLogKindForRun(1);  // for the session only
  // Byte for byte the same, although the kind in use has changed to csv.
  EXPECT_EQ(vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini")), after);
}

// ExplainScore looks its sentences up when it is called, so the translator has to be installed
// before the call. It is removed as soon as the lines are made, and the last check then gets
// English from the very same figures.
TEST(ScoreExplanation, InTheWindowsLanguage) {
  QTranslator ja;
  ASSERT_TRUE(ja.load(vxtest::BinDir() + QStringLiteral("/translations/Verdo_Vavud_ja.qm")));
  QCoreApplication::installTranslator(&ja);
  analysis::AnalysisSettings s;
  analysis::ReportStatistics st;
  analysis::EventCounters c;
  st.totalDistance = 250.0;
  c.accelerationCount = 4;
  c.accelerationBands = {1, 2, 0, 1};
  c.parkingCount = 23;
  c.parkingSeconds = 23 * 900;  // 69 units: 172.5 / 2.5 = 69
  const analysis::ScoreResult r = analysis::ComputeScore(s, st, c);
  const QStringList lines = ExplainScore(s, st, c, r);
  QCoreApplication::removeTranslator(&ja);
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[1], QStringLiteral("急加速: 4 回; 1 \u00D7 2.5 + 2 \u00D7 5 + 0 \u00D7 7.5 + 1 "
                                     "\u00D7 10 = 22.5 \u00F7 2.50 = 9.0 点"));
  EXPECT_EQ(lines[3], QStringLiteral("駐停車: 23 回、合計 20700 秒; 300 秒ごとに数えます: 69 "
                                     "\u00D7 2.5 = 172.5 \u00F7 2.50 = 69.0 点"));
  // 100 - 9 - 0 - 69 = 22, with no braking at all in this case.
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("点数: 100 - 9.0 - 0.0 - 69.0 = 22")));
  // Parking has 69 of the 78 points, so the advice has to name it, in the catalog's word.
  EXPECT_TRUE(lines[5].endsWith(QStringLiteral("最も多いのは駐停車です。")))
      << lines[5].toStdString();
  // Without the catalog: the English sentences.
  EXPECT_TRUE(
      ExplainScore(s, st, c, r)[1].startsWith(QStringLiteral("Sudden acceleration: 4 times")));
}
