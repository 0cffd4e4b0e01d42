// The analyser's window offscreen: its controls, the run on simulated logs
// filling every tab as the CSV exports say, row clicks on recording pages,
// the display offset, the settings and version dialogs, bad input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "analyser/analysis/ExportTab.h"
#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/ui/LineChart.h"
#include "analyser/ui/ProgramInfoDlg.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "analyser/ui/VerdoVavudConditionDlg.h"
#include "tests/analyser/ui/WindowFixture.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysisui;
using uitest::Window;

namespace {

// Built before this source's tests are registered, because it is written above them. The unnamed
// namespace keeps it apart from objects of the same name elsewhere in the test program.
uitest::WebEngineForTests webEngine;

// Finds a control by its number, which is its object name, at any depth below the window. The
// result is null if no widget has both that name and the type W; the tests use it at once, so a
// wrong type fails as surely as a wrong number.
template <class W>
W* Child(QWidget* w, int id) {
  return w->findChild<W*>(QString::number(id));
}

QString Cell(CTabListPage* page, int r, int c) {
  if (r < 0 || r >= page->RowCount()) return QStringLiteral("<none>");
  return page->CellText(r, c);
}

// A month of simulated logs, made once.
struct Month {
  // Has to stay above logs, whose path is taken from it when the members are initialised in order.
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  Month() {
    drivelogsim::Options o;
    o.from = QDate(2014, 3, 1);
    o.days = 31;
    QString error;
    EXPECT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
  }
};
// Made at the first call and then kept until the program ends, so tests that do not need a month
// do not pay for one. Every caller gets the same folder, so tests must only read from it.
Month& SharedMonth() {
  static Month m;
  return m;
}

// Fields of a CSV export line (empty fields kept).
QStringList CsvFields(const std::string& line) {
  // Latin-1 maps each byte to one character, so no byte of the 8-bit export is lost or joined to
  // another. The empty fields have to stay, since the tests pick fields by position.
  return QString::fromLatin1(line.data(), qsizetype(line.size())).split(u',');
}

// Splits at CR LF and keeps empty lines. The loop runs while start <= size, so text that ends in a
// line break gives one empty line at the end: "a\r\nb\r\n" becomes "a", "b" and "". Empty input
// gives a single empty line. A last line without a break ends at the end of the text and puts
// start beyond it, which stops the loop.
std::vector<std::string> CsvLines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Only the dash is put in after the second character: "0301 10:00:00" becomes "03-01 10:00:00".
QString Dashed(const QString& mmddTime) {  // "MMDD HH:MM:SS" -> "MM-DD HH:MM:SS"
  return mmddTime.left(2) + u'-' + mmddTime.mid(2);
}

}  // namespace

// Covers the window before any run: size, texts, positions, default settings, column headings and
// the empty score sheet. The control numbers are the object names that Child looks up.
TEST(Window, ControlsTextsAndMovedRectangles) {
  Window w(false);
  auto* d = w.dlg.get();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Verdo Driving Analysis"));
  // The designed size, or what the screen has room for (the page then
  // scrolls: it keeps the designed size).
  const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(16, 40);
  // On a very small screen the window still does not go below 400 x 300.
  const QSize room2 = room.expandedTo(QSize(400, 300));
  const int bar = d->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, d);
  // A side that lacks room brings a scroll bar, and that bar takes its width from the other side,
  // hence the crossed conditions. With 1008 x 728 of room and a bar of 16, the height is short, so
  // the wish is 1008 x 802, cut to 1008 x 728. With enough room for both sides it stays at 992 x
  // 802.
  const QSize want =
      QSize(992 + (room2.height() < 802 ? bar : 0), 802 + (room2.width() < 992 ? bar : 0))
          .boundedTo(room2);
  EXPECT_EQ(d->size(), want);
  EXPECT_EQ(d->findChild<QWidget*>(QStringLiteral("windowPage"))->minimumSize(), QSize(992, 802));
  EXPECT_FALSE(d->windowIcon().isNull());
  struct Text {
    int id;
    const char* text;
  };
  for (const Text& t : {Text{1052, "Select driving record :"},
                        Text{1053, "Select driving period :"}, Text{1087, "~"}})
    EXPECT_EQ(Child<QLabel>(d, t.id)->text(), QString::fromLatin1(t.text)) << t.id;
  for (const Text& t :
       {Text{1005, "Browse"}, Text{1007, "Verdo"}, Text{1003, "Analysis setting"},
        Text{1001, "Convert to Excel"}, Text{1000, "Print"}, Text{1002, "Software Version"}})
    EXPECT_EQ(Child<QPushButton>(d, t.id)->text(), QString::fromLatin1(t.text)) << t.id;
  EXPECT_EQ(Child<QRadioButton>(d, 1021)->text(), QStringLiteral("  GPS"));
  EXPECT_EQ(Child<QRadioButton>(d, 1022)->text(), QStringLiteral("CSV"));
  EXPECT_EQ(Child<QLabel>(d, 1053)->geometry(), QRect(481, 73, 300, 25));
  EXPECT_EQ(Child<QDateEdit>(d, 1008)->geometry(), QRect(619, 69, 120, 25));
  EXPECT_EQ(Child<QLabel>(d, 1087)->geometry(), QRect(744, 74, 8, 10));
  EXPECT_EQ(Child<QDateEdit>(d, 1009)->geometry(), QRect(759, 69, 120, 25));
  // Before a run the pickers stand on today's date.
  EXPECT_EQ(Child<QDateEdit>(d, 1008)->date(), QDate::currentDate());
  EXPECT_TRUE(Child<QLineEdit>(d, 1004)->isReadOnly());
  // Default settings: CSV logs.
  EXPECT_TRUE(Child<QRadioButton>(d, 1022)->isChecked());

  QTabWidget* tabs = Child<QTabWidget>(d, 1006);
  ASSERT_EQ(tabs->count(), 7);
  const char* names[] = {"Travel Log",          "Parking / Stopping", "Over Speed",
                         "Sudden Acceleration", "Sudden Braking",     "Driving Report",
                         "Verdo-driving Index"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(names[i]));
  EXPECT_EQ(tabs->currentIndex(), 0);

  // The list pages' columns, in order, and labels (the widths are checked
  // against the font in ListColumns.*).
  struct Columns {
    int tab;
    std::vector<const char*> cols;
  };
  const Columns columns[] = {{0, {"Date", "Time", "Distance[Km]"}},
                             {1, {"Start", "End", "Time"}},
                             {2, {"Date", "Time", "Speed"}},
                             {3, {"Date", "Time", "Speed difference"}},
                             {4, {"Date", "Time", "Speed difference"}},
                             {5,
                              {"Start", "End", "Distance[Km]", "Average speed[Km/h]",
                               "Number of sudden accelerations", "Number of sudden braking"}}};
  for (const Columns& c : columns) {
    SCOPED_TRACE(c.tab);
    CTabListPage* page = d->ListPage(c.tab);
    ASSERT_EQ(page->Model()->columnCount(), int(c.cols.size()));
    for (int i = 0; i < int(c.cols.size()); ++i)
      EXPECT_EQ(page->Model()->Heading(i), QString::fromLatin1(c.cols[size_t(i)]));
    EXPECT_EQ(page->Period()->text(), QStringLiteral("Date and time :"));
    if (c.tab != 5) {
      EXPECT_EQ(page->Address()->text(), QStringLiteral("Address :"));
    }
  }
  // isVisibleTo asks whether the label would show if its page did. That keeps the answer apart
  // from whether the window itself is on screen.
  EXPECT_FALSE(d->ListPage(0)->Criteria()->isVisibleTo(d->ListPage(0)));
  EXPECT_EQ(d->ListPage(1)->Criteria()->text(), QStringLiteral("Criteria :"));

  // The score sheet before a run.
  CTabVerdoVavudIndexDlg* sheet = d->ScoreSheet();
  EXPECT_EQ(sheet->Label(1076)->text(), QStringLiteral("[Driving Info.]"));
  EXPECT_EQ(sheet->Label(1078)->text(), QStringLiteral("Average Speed by Date"));
  EXPECT_EQ(sheet->Label(1047)->text(),
            QStringLiteral("- Sudden acceleration :          ,   Penalty :"));
  EXPECT_EQ(sheet->Label(1080)->geometry(), QRect(820, 550, 60, 16));
  EXPECT_EQ(sheet->Progress()->value(), 0);
  // A dash stands in for the grade until a score exists.
  EXPECT_EQ(sheet->ShownGrade(), '-');
  vxtest::SaveScreenshot(d, vxtest::ScreenshotDir() + QStringLiteral("/analyser-window-empty.png"));
}

// Each change made through the window goes to VerdoVavud.ini at once, and with no session values
// in play the file equals the bytes of the live settings.
TEST(Window, LogKindButtonsAndFolderWriteTheSettingsFile) {
  Window w(false);
  w.dlg->SetLogKind(0);
  const std::string written = vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini"));
  EXPECT_EQ(written, w.dlg->Settings().FileBytes());
  EXPECT_NE(written.find("CSV_File=0"), std::string::npos);
  EXPECT_TRUE(w.dlg->findChild<QRadioButton*>("1021")->isChecked());
  EXPECT_TRUE(w.dlg->SetDataPath(w.dir.file("logs")));
  // The line break is part of the text searched for, so the path must end there and a longer one
  // would not match.
  EXPECT_NE(vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini"))
                .find("DataPath=" + w.dir.file("logs").toStdString() + "\r\n"),
            std::string::npos);
  // A folder the 8-bit file cannot hold is refused and changes nothing.
  EXPECT_FALSE(w.dlg->SetDataPath(w.dir.file(QStringLiteral("\u65e5\u672c"))));
  EXPECT_EQ(w.dlg->Settings().DataPath, w.dir.file("logs"));
  // After the refusal both the setting and the field on screen still hold the earlier folder.
  EXPECT_EQ(w.dlg->findChild<QLineEdit*>("1004")->text(), w.dir.file("logs"));
}

// Takes the CSV exports as the expected content of the lists. Both sides start from the same
// result, so each cell can be compared with the export field it corresponds to, tab by tab,
// without fixed figures from the simulator.
TEST(Window, AMonthFillsEveryTabWithTheRowsOfTheExports) {
  Month& m = SharedMonth();
  Window w;
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  const analysis::AnalysisResult* shown = w.dlg->Shown();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->rows.size(), 31u);
  analysis::NativeMapBridge native;
  for (int tab = 0; tab < 6; ++tab) {
    SCOPED_TRACE(tab);
    // The export is given the window's own work folder along with the result of the run. The
    // comparisons below leave out the address fields, so it does not matter that a native bridge
    // stands in for the page here.
    const std::vector<std::string> lines =
        CsvLines(analysis::ExportBytes(tab, *shown, w.work, native));
    std::vector<QStringList> rows;
    // The first four lines of an export are not data rows. Empty lines, such as the one after the
    // last line break, are dropped as well.
    for (size_t i = 4; i < lines.size(); ++i)
      if (!lines[i].empty()) rows.push_back(CsvFields(lines[i]));
    CTabListPage* list = w.dlg->ListPage(tab);
    // For 31 days the travel export has 62 trip lines and a total, 63 in all. The list puts an
    // empty row in between and has 64, with the empty row at 62 and the total at 63.
    if (tab == 0 || tab == 5) {
      // The final total line is its own row, after an empty row.
      ASSERT_EQ(list->RowCount(), int(rows.size()) + 1);
      EXPECT_EQ(Cell(list, list->RowCount() - 2, 0), QString());
    } else {
      ASSERT_EQ(list->RowCount(), int(rows.size()));
      ASSERT_GT(list->RowCount(), 0);
    }
    for (int r = 0; r < int(rows.size()); ++r) {
      const QStringList& f = rows[size_t(r)];
      SCOPED_TRACE(r);
      switch (tab) {
        case 0:
          // The last export line is the total, and the empty row moves it one place down in the
          // list, hence r + 1.
          if (r + 1 == int(rows.size())) {  // ",,,,,,,,,Total : ,x"
            EXPECT_EQ(Cell(list, r + 1, 1), QStringLiteral("Total"));
            EXPECT_EQ(Cell(list, r + 1, 2), f.last());
            break;
          }
          // Each trip takes two rows, so even rows carry the opening mark and odd rows the closing
          // one. The export has another character in that place, which mid(1) removes before the
          // comparison.
          EXPECT_EQ(
              Cell(list, r, 0),
              (r % 2 == 0 ? QStringLiteral("\u250F") : QStringLiteral("\u2517")) + f[0].mid(1));
          EXPECT_EQ(Cell(list, r, 1), f[2]);
          EXPECT_EQ(Cell(list, r, 2), f.last());
          break;
        case 1:
          // The export writes month and day without a dash, while the list shows one.
          EXPECT_EQ(Cell(list, r, 0), Dashed(f[0]));
          EXPECT_EQ(Cell(list, r, 1), Dashed(f[2]));
          EXPECT_EQ(Cell(list, r, 2), f.last());
          break;
        case 2:
          // Here the mark is only in the list, so it is cut from the cell and not from the export
          // field. Either mark will do, as this check does not follow which row opens a stretch.
          EXPECT_EQ(Cell(list, r, 0).mid(1), f[0]);
          EXPECT_TRUE(Cell(list, r, 0).startsWith(u'\u250F') ||
                      Cell(list, r, 0).startsWith(u'\u2517'));
          EXPECT_EQ(Cell(list, r, 1), f[2]);
          EXPECT_EQ(Cell(list, r, 2), f.last());
          break;
        case 3:
        case 4:
          EXPECT_EQ(Cell(list, r, 0), f[0]);
          EXPECT_EQ(Cell(list, r, 1), f[2]);
          EXPECT_EQ(Cell(list, r, 2), f.last());
          break;
        case 5:
          // The total line has its values one pair of fields further right than a trip line:
          // column c comes from field 2c + 2, so column 2 reads field 6 and column 5 reads field
          // 12.
          if (f[0] == QStringLiteral("Statistics")) {
            const int t = list->RowCount() - 1;
            EXPECT_EQ(Cell(list, t, 0), QStringLiteral("Total"));
            EXPECT_EQ(Cell(list, t, 2), f[6]);
            EXPECT_EQ(Cell(list, t, 3), f[8]);
            EXPECT_EQ(Cell(list, t, 4), f[10]);
            EXPECT_EQ(Cell(list, t, 5), f[12]);
            break;
          }
          // In a trip line the values stand in every second field, so column c is field 2c.
          for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(list, r, c), f[c * 2]) << c;
          break;
      }
    }
  }
  // The labels carry the run's criteria and period.
  EXPECT_EQ(w.dlg->ListPage(1)->Period()->text(),
            QStringLiteral("Date and time : 2014-03-01(Sat) ~ 2014-03-31(Mon)"));
  // The 5 is the default limit for acceleration, since this run uses settings nobody has changed.
  EXPECT_EQ(w.dlg->ListPage(3)->Criteria()->text(),
            QStringLiteral("Criteria : Difference in speed due to sudden acceleration 5Km"));
  EXPECT_EQ(w.dlg->ListPage(2)->Criteria()->text(), QString());

  // The score sheet shows the core's texts and score.
  CTabVerdoVavudIndexDlg* sheet = w.dlg->ScoreSheet();
  // The statistics and score are computed afresh from the rows shown. Labels, bar and grade on the
  // sheet then have to agree with that one calculation.
  const auto stats = analysis::ComputeReportStatistics(shown->rows);
  const auto score = analysis::ComputeScore(w.dlg->Settings(), stats, shown->counters);
  const auto texts = analysis::ScoreSheetTexts(w.dlg->Settings(), *shown, stats, score,
                                               analysis::DrivingTime(shown->rows));
  EXPECT_EQ(sheet->Label(1045)->text(), QString::fromStdString(texts[0]));
  EXPECT_EQ(sheet->Label(1049)->text(), QString::fromStdString(texts[13]));
  EXPECT_EQ(sheet->Progress()->value(), score.score);
  EXPECT_EQ(sheet->Label(1044)->text(), QString::number(score.score));
  EXPECT_EQ(sheet->ShownGrade(), score.grade);
  // One point for each of the 31 days.
  EXPECT_EQ(sheet->Chart()->Points().size(), 31u);

  for (int tab = 0; tab < 7; ++tab) {
    w.dlg->Tabs()->setCurrentIndex(tab);
    vxtest::SaveScreenshot(w.dlg.get(), vxtest::ScreenshotDir() +
                                            QStringLiteral("/analyser-window-tab%1.png").arg(tab));
  }
}

// The event lists are made while the run reads, from the lines it hands
// over; filled again from the run's files they come out the same, cell for
// cell, with the same moments, positions and column widths.
TEST(Window, EventListsMadeDuringTheRunAreThoseOfTheFiles) {
  Month& m = SharedMonth();
  // Both kinds of log are tried, gps and csv, since either can feed the event lists.
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    Window w;
    ASSERT_TRUE(w.Run(m.logs, kind, QDate(2014, 3, 1), QDate(2014, 3, 31)));
    const analysis::AnalysisResult* shown = w.dlg->Shown();
    ASSERT_NE(shown, nullptr);
    for (int tab = 1; tab <= 4; ++tab) {
      SCOPED_TRACE(tab);
      // Tabs 1 to 4 are the event pages; the cast is valid for these alone, which is why the loop
      // leaves out the travel log and the driving report.
      auto* page = static_cast<CTabEventPage*>(w.dlg->ListPage(tab));
      // A copy of everything the page shows and knows of its rows. It has to be a copy, because
      // the second fill replaces the content of the page itself.
      struct Seen {
        std::vector<QStringList> cells;
        std::vector<QDateTime> moments;
        std::vector<std::pair<std::string, std::string>> positions;
        std::vector<int> widths;
      };
      auto look = [page] {
        Seen s;
        for (int r = 0; r < page->RowCount(); ++r) {
          QStringList row;
          for (int c = 0; c < 3; ++c) row << page->CellText(r, c);
          s.cells.push_back(row);
          s.moments.push_back(page->RowMoment(r));
          s.positions.push_back(page->RowPosition(r));
        }
        for (int c = 0; c < 3; ++c) s.widths.push_back(page->List()->columnWidth(c));
        return s;
      };
      const Seen made = look();
      // Without rows, the comparisons below would hold for two empty lists and prove nothing.
      ASSERT_GT(made.cells.size(), 0u);
      EXPECT_TRUE(made.moments.front().isValid());
      EXPECT_FALSE(made.positions.front().first.empty());
      page->Fill(*shown);  // nothing handed over now: from the run's event file
      // Can be read straight after Fill: the rows are in place when it returns, and only the
      // address waits for the page.
      const Seen read = look();
      EXPECT_EQ(made.cells, read.cells);
      EXPECT_EQ(made.moments, read.moments);
      EXPECT_EQ(made.positions, read.positions);
      EXPECT_EQ(made.widths, read.widths);
    }
  }
}

// A tab's fill hands its page calls over and returns; the address label is
// set when the page answers, and only then does the tab say it is filled.
// Row clicks do not wait either.
TEST(Window, TheFillAndRowClicksDoNotWaitForThePage) {
  // Uses an old text in the address label as a marker. As long as the marker is still there after
  // a call, the call did not wait for the page; once the label changes, the answer has come in.
  Month& m = SharedMonth();
  Window w;
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  ASSERT_NE(w.dlg->Shown(), nullptr);
  for (int tab : {0, 1, 3}) {
    SCOPED_TRACE(tab);
    CTabListPage* page = w.dlg->ListPage(tab);
    ASSERT_GT(page->RowCount(), 0);
    const QString before = page->Address()->text();
    // The test page answers an address query with "Addr" and the position it was given, so the
    // label shows which position was asked for.
    ASSERT_TRUE(before.startsWith(QStringLiteral("Address : Addr ")));
    page->Address()->setText(QStringLiteral("Address : (old)"));
    uitest::TakeCalls(page->Map());  // the run's own
    int filled = 0;
    QObject::connect(page, &CTabListPage::filled, page, [&] { ++filled; });
    page->Fill(*w.dlg->Shown());
    // Nothing has run the event loop since Fill was called, so neither the signal nor the new
    // address may be there yet.
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(page->Address()->text(), QStringLiteral("Address : (old)"));
    // Waiting runs the event loop, which lets the page's answer arrive.
    ASSERT_TRUE(vxtest::WaitFor([&] { return filled > 0; }, 20000));
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(page->Address()->text(), before);
    // The page saw the position first, then the look-up of its address.
    auto calls = uitest::TakeCalls(page->Map());
    ASSERT_GE(calls.size(), 2u);
    ASSERT_EQ(calls[0].size(), 3);
    EXPECT_EQ(calls[0][0], QStringLiteral("updateMap"));
    EXPECT_EQ(calls[1][0], QStringLiteral("getAddress"));
    // Both calls must carry the same latitude and longitude, or the address would belong to
    // another point than the one the map shows.
    EXPECT_EQ(calls[1].mid(1), calls[0].mid(1));
  }
  // A row click likewise: the label follows the page's answer, the last
  // click's answer last.
  auto* over = static_cast<CTabEventPage*>(w.dlg->ListPage(2));
  ASSERT_GE(over->RowCount(), 2);
  over->Address()->setText(QStringLiteral("Address : (old)"));
  over->RowClicked(0);
  // The second click follows with no turn of the event loop in between, so two queries are under
  // way at once. The label must end on row 1, the row clicked last.
  over->RowClicked(1);
  EXPECT_EQ(over->Address()->text(), QStringLiteral("Address : (old)"));
  const auto [lat, lon] = over->RowPosition(1);
  const QString want = QStringLiteral("Address : Addr %1 %2")
                           .arg(QString::fromStdString(lat), QString::fromStdString(lon));
  EXPECT_TRUE(vxtest::WaitFor([&] { return over->Address()->text() == want; }, 20000))
      << over->Address()->text().toStdString();
  uitest::TakeCalls(over->Map());  // both answers are in once this one is
  EXPECT_EQ(over->Address()->text(), want);

  // A run ends only once every tab is filled: Verdo comes back with the
  // addresses in place.
  bool labelsSetAtEnd = false;
  // The labels are read inside the signal handler, since this is about their state at the moment
  // the run reports its end, not some time later.
  QObject::connect(w.dlg.get(), &CVerdo_VavudDlg::runFinished, w.dlg.get(), [&] {
    labelsSetAtEnd = true;
    for (int tab = 0; tab < 5; ++tab)
      if (!w.dlg->ListPage(tab)->Address()->text().startsWith(QStringLiteral("Address : Addr ")))
        labelsSetAtEnd = false;
  });
  // Cleared beforehand, because the addresses left by the first run would satisfy the check by
  // themselves.
  for (int tab = 0; tab < 5; ++tab) w.dlg->ListPage(tab)->Address()->setText(QString());
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  EXPECT_TRUE(labelsSetAtEnd);
  EXPECT_TRUE(w.dlg->findChild<QPushButton*>("1007")->isEnabled());
}

// The same week is run in two windows, one whose page has the batch function and one whose page
// lacks it. The distances have to agree as text, trip by trip, and also agree with the native
// bridge that needs no page.
TEST(Window, DistancesAreTheSameWithAndWithoutTheBatchFunction) {
  Month& m = SharedMonth();
  Window batch(true, true), single(true, false);
  ASSERT_TRUE(batch.Run(m.logs, 0, QDate(2014, 3, 1), QDate(2014, 3, 7)));
  ASSERT_TRUE(single.Run(m.logs, 0, QDate(2014, 3, 1), QDate(2014, 3, 7)));
  ASSERT_NE(batch.dlg->Shown(), nullptr);
  ASSERT_NE(single.dlg->Shown(), nullptr);
  const auto& a = batch.dlg->Shown()->trips;
  const auto& b = single.dlg->Shown()->trips;
  ASSERT_EQ(a.size(), 7u);
  ASSERT_EQ(b.size(), 7u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].distance, b[i].distance) << i;
    // "0.00" is what comes out when a page cannot answer. Ruling it out keeps two windows that
    // both failed from counting as equal.
    EXPECT_NE(a[i].distance, "0.00") << i;
  }
  // One getDistances call per log file; the other page got every pair alone.
  CExplorer* pa = batch.dlg->ListPage(0)->Map();
  CExplorer* pb = single.dlg->ListPage(0)->Map();
  EXPECT_EQ(uitest::PageNumber(pa, "batchCount"), 7);
  EXPECT_EQ(uitest::PageNumber(pb, "batchCount"), 0);
  // Seven files with well over a hundred pairs each, all asked for one by one.
  EXPECT_GT(uitest::PageNumber(pb, "singleCount"), 7 * 100);
  // The distances are those of the command line's native formula.
  vxtest::TempDir work;
  analysis::AnalysisSettings s = batch.dlg->Settings();
  analysis::NativeMapBridge native;
  const auto cli =
      analysis::RunAnalysis(s, QDate(2014, 3, 1), QDate(2014, 3, 7), native, work.path());
  ASSERT_EQ(cli.trips.size(), 7u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].distance, cli.trips[i].distance) << i;
}

TEST(Window, DisplayOffsetMovesGpsTimesFourHoursEarlier) {
  vxtest::TempDir logs;
  // Builds a position sentence in which only time and date vary; place, speed and course stay
  // fixed.
  auto rmc = [](const char* hhmmss, const char* ddmmyy) {
    return std::string("$GPRMC,") + hhmmss + ".000,A,3735.1000,N,12701.5000,E,10.0,90.0," + ddmmyy +
           ",0.0,0*00\r\n";
  };
  ASSERT_TRUE(vxtest::WriteFileBytes(logs.file("20120301.gps"),
                                     rmc("023000", "010312") + rmc("023001", "010312")));
  ASSERT_TRUE(vxtest::WriteFileBytes(logs.file("20150101.gps"),
                                     rmc("035959", "010115") + rmc("040000", "010115")));
  Window w;
  // The period spans almost three years but only two days in it have a log, giving two trips: rows
  // 0 and 1, then rows 2 and 3.
  ASSERT_TRUE(w.Run(logs.path(), 0, QDate(2012, 3, 1), QDate(2015, 1, 1)));
  CTabListPage* travel = w.dlg->ListPage(0);
  // 02:30:00 on 1 March less four hours is 22:30:00 on the day before, which in 2012 is 29
  // February.
  EXPECT_EQ(Cell(travel, 0, 0), QStringLiteral("\u250F2012-02-29"));
  EXPECT_EQ(Cell(travel, 0, 1), QStringLiteral("22:30:00"));
  EXPECT_EQ(Cell(travel, 2, 0), QStringLiteral("\u250F2014-12-31"));
  // The second trip crosses midnight once it is shifted: 03:59:59 becomes 23:59:59 on 31 December,
  // and one second later 04:00:00 becomes 00:00:00 on 1 January.
  EXPECT_EQ(Cell(travel, 2, 1), QStringLiteral("23:59:59"));
  EXPECT_EQ(Cell(travel, 3, 1), QStringLiteral("00:00:00"));
  CTabListPage* report = w.dlg->ListPage(5);
  EXPECT_EQ(Cell(report, 0, 0), QStringLiteral("02-29 22:30:00"));
  EXPECT_EQ(Cell(report, 1, 0), QStringLiteral("12-31 23:59:59"));
  EXPECT_EQ(Cell(report, 1, 1), QStringLiteral("01-01 00:00:00"));
}

// Runs a small log with known positions and checks the exact page calls behind each click, in
// order, on three kinds of list. TakeCalls hands over what the page has recorded and empties the
// record, so each step starts from nothing.
TEST(Window, RowClicksCallThePageFunctions) {
  vxtest::TempDir logs;
  // 21 samples: route points 1, 11, 21, and the trip's end repeats sample 21
  // in the route file (one segment, no gap). Samples 9-12 are over speed.
  std::string day = "Car ID,Valid,Time,Latitude,Longitude,Speed,a,b,c,d,e,f,g,h,Over\r\n";
  char b[256];
  for (int i = 0; i < 21; ++i) {
    // Positions are degrees and minutes: N3735.1000 is 37 + 35.1 / 60 = 37.5850. Each sample adds
    // 0.006 minutes, which is 0.0001 degrees, so sample i lies at 37.5850 + i * 0.0001 and the
    // last, i = 20, at 37.5870. The longitude grows the same way from 127.0250.
    std::snprintf(b, sizeof b,
                  "CAR1,1,2014-03-05 10:00:%02d,N3735.%04d,E12701.%04d,%d,0,0,0,0,0,0,0,0,%d\r\n",
                  i, 1000 + i * 60, 5000 + i * 60, i < 5 ? 40 : 60, i >= 8 && i < 12 ? 2 : 0);
    day += b;
  }
  ASSERT_TRUE(vxtest::WriteFileBytes(logs.file("20140305.csv"), day));
  Window w;
  ASSERT_TRUE(w.Run(logs.path(), 1, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  ASSERT_NE(w.dlg->Shown(), nullptr);

  // Travel log: the fill centred the map on trip 0's start; row 1 is the end.
  CTabListPage* travel = w.dlg->ListPage(0);
  auto calls = uitest::TakeCalls(travel->Map());
  // The fill may have made further calls, so only the first two are looked at.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], (QStringList{"updateMap", "37.5850", "127.0250"}));
  EXPECT_EQ(calls[1], (QStringList{"getAddress", "37.5850", "127.0250"}));
  travel->RowClicked(1);
  calls = uitest::TakeCalls(travel->Map());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (QStringList{"updateMap", "37.5870", "127.0270"}));
  EXPECT_EQ(travel->Address()->text(), QStringLiteral("Address : Addr 37.5870 127.0270"));
  // The empty row and the total row do nothing.
  travel->RowClicked(2);
  travel->RowClicked(3);
  EXPECT_TRUE(uitest::TakeCalls(travel->Map()).empty());
  // Sorted by a header click, a click still means the row it shows.
  QTableView* list = travel->List();
  list->sortByColumn(0, Qt::DescendingOrder);  // the trip's rows stay together
  // Sorting may have moved the row, so it is looked up again by its closing mark.
  int endRow = -1;
  for (int r = 0; r < travel->RowCount(); ++r)
    if (travel->CellText(r, 0).startsWith(u'\u2517')) endRow = r;
  ASSERT_GE(endRow, 0);
  // Sends the view's own signal, as a mouse click would, so the connection and the mapping from
  // the sorted row are tested too and not just RowClicked.
  emit list->clicked(travel->Model()->index(endRow, 0));
  calls = uitest::TakeCalls(travel->Map());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (QStringList{"updateMap", "37.5870", "127.0270"}));
  // The rows copy as tab-separated text.
  const QString text = travel->RowsAsText(false);
  // The first cell of the total row is empty, hence the tab in front of the word.
  EXPECT_TRUE(text.contains(QStringLiteral("\tTotal\t"))) << text.toStdString();
  EXPECT_EQ(text.count(u'\n'), 4);

  // Over speed: row 1 is the run's end line.
  CTabListPage* over = w.dlg->ListPage(2);
  ASSERT_EQ(over->RowCount(), 2);
  uitest::TakeCalls(over->Map());
  over->RowClicked(1);
  calls = uitest::TakeCalls(over->Map());
  ASSERT_EQ(calls.size(), 2u);
  // The last sample over speed has i = 11, so its latitude is 37.5850 + 0.0011 = 37.5861.
  EXPECT_EQ(calls[0], (QStringList{"updateMap", "37.5861", "127.0261"}));
  EXPECT_EQ(calls[1][0], QStringLiteral("getAddress"));

  // Driving report: the route with the repeated last point drawn once.
  CTabListPage* report = w.dlg->ListPage(5);
  uitest::TakeCalls(report->Map());
  report->RowClicked(0);
  calls = uitest::TakeCalls(report->Map());
  // The old line is cleared before the new one is begun, and the points follow in travel order.
  // Route points 1, 11 and 21 are samples i = 0, 10 and 20. The whole list is compared, so a
  // repeated last point or an address query would fail here.
  std::vector<QStringList> want = {{"updateMap", "37.5850", "127.0250"},
                                   {"Polylineclear"},
                                   {"drawPolyline"},
                                   {"addPolyLatLng", "37.5850", "127.0250", "0"},
                                   {"addPolyLatLng", "37.5860", "127.0260", "0"},
                                   {"addPolyLatLng", "37.5870", "127.0270", "0"}};
  EXPECT_EQ(calls, want);
  report->RowClicked(1);  // the empty row
  report->RowClicked(2);  // the total row
  EXPECT_TRUE(uitest::TakeCalls(report->Map()).empty());
}

// Goes through three ways of finding nothing: no log in the period, a log with no usable line, and
// a missing folder. Run still succeeds each time, and the row count from the first run must stay
// as it was.
TEST(Window, RunsThatFindNothingKeepTheShownResult) {
  Month& m = SharedMonth();
  Window w;
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  const int rows = w.dlg->ListPage(0)->RowCount();
  ASSERT_EQ(rows, 3 * 2 + 2);
  // No log in the period: the message, the tabs stay.
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2015, 3, 1), QDate(2015, 3, 3)));
  // The message's own text, then where it looked and the nearest logs.
  const QStringList message = w.dlg->LastMessage().split(u'\n');
  ASSERT_EQ(message.size(), 2);
  EXPECT_EQ(message[0], QStringLiteral("Cannot find \".csv\" file."));
  // The logs end on 31 March 2014, a year before the period, so there is a neighbour before it and
  // none after.
  EXPECT_EQ(message[1], QStringLiteral("No .csv log in \"%1\" for 2015-03-01 ~ 2015-03-03; the "
                                       "nearest days with logs: 2014-03-31 (before).")
                            .arg(QDir::toNativeSeparators(m.logs)));
  EXPECT_EQ(w.dlg->ListPage(0)->RowCount(), rows);
  // Files without a usable line: no message, the tabs stay, export does nothing.
  vxtest::TempDir junk;
  // The file name is that of a day in the period, so the file is found; its content is what yields
  // nothing.
  ASSERT_TRUE(vxtest::WriteFileBytes(junk.file("20140301.csv"), "not a log line at all\r\n"));
  ASSERT_TRUE(w.Run(junk.path(), 1, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  EXPECT_EQ(w.dlg->ListPage(0)->RowCount(), rows);
  vxtest::TempDir out;
  // The tabs still show the earlier rows, yet there is nothing to export after such a run.
  w.dlg->ExportCurrentTab(out.path());
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  // A folder that is gone: the no-file message.
  ASSERT_TRUE(w.Run(junk.file("gone"), 0, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  EXPECT_TRUE(w.dlg->LastMessage().startsWith(QStringLiteral("Cannot find \".gps\" file.\n")));
  EXPECT_TRUE(w.dlg->LastMessage().endsWith(QStringLiteral("the folder has no .gps log at all.")));
  EXPECT_EQ(w.dlg->ListPage(0)->RowCount(), rows);
}

TEST(Window, ExportWritesTheCurrentTab) {
  Month& m = SharedMonth();
  Window w;
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 2)));
  vxtest::TempDir out;
  w.dlg->Tabs()->setCurrentIndex(6);
  w.dlg->ExportCurrentTab(out.path());
  // The index tab has no export, so the folder stays empty.
  EXPECT_TRUE(QDir(out.path()).isEmpty());
  w.dlg->Tabs()->setCurrentIndex(1);
  // The file name carries the pickers' dates at export time.
  w.dlg->ToPicker()->setDate(QDate(2014, 3, 9));
  w.dlg->ExportCurrentTab(out.path());
  const std::string bytes =
      vxtest::ReadFileBytes(out.file(QStringLiteral("ParkingStopping_2014-03-01~2014-03-09.csv")));
  ASSERT_FALSE(bytes.empty());
  // Addresses come from the parking tab's page.
  EXPECT_NE(bytes.find(",,Addr 37."), std::string::npos) << bytes.substr(0, 300);
}

// Starts the run directly instead of through the fixture's Run, because control has to come back
// while the run is still going on.
TEST(Window, ClosingDuringARunCancelsItAndLeavesNoFiles) {
  Month& m = SharedMonth();
  Window w;
  w.dlg->SetDataPath(m.logs);
  w.dlg->FromPicker()->setDate(QDate(2014, 3, 1));
  w.dlg->ToPicker()->setDate(QDate(2014, 3, 31));
  w.dlg->RunAnalysis();
  ASSERT_TRUE(w.dlg->IsRunning());
  EXPECT_FALSE(w.dlg->findChild<QPushButton*>("1007")->isEnabled());
  w.dlg->close();
  // Closing only asks the run to stop. The window goes once the run has ended, so the two are
  // awaited in that order.
  EXPECT_TRUE(vxtest::WaitFor([&] { return !w.dlg->IsRunning(); }, 60000));
  EXPECT_TRUE(vxtest::WaitFor([&] { return !w.dlg->isVisible(); }, 5000));
  // A cancelled run leaves no result behind, and its Temp folder is removed.
  EXPECT_EQ(w.dlg->Shown(), nullptr);
  EXPECT_FALSE(QDir(w.work + QStringLiteral("/Temp")).exists());
}

TEST(Window, ClosingAsTheRunEndsLetsTheFillFinish) {
  Month& m = SharedMonth();
  Window w;
  // Closed as the worker ends: the tabs still fill over later turns of the
  // event loop, from the rows in memory, and the run ends once.
  int finished = 0;
  // runEnded comes before the lists are filled and runFinished after it. Closing on the first puts
  // the close exactly between the two.
  QObject::connect(w.dlg.get(), &CVerdo_VavudDlg::runEnded, w.dlg.get(), [&] { w.dlg->close(); });
  QObject::connect(w.dlg.get(), &CVerdo_VavudDlg::runFinished, w.dlg.get(), [&] { ++finished; });
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 5)));
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(w.dlg->isVisible());
  // The list was filled even though the window had been closed by then.
  EXPECT_GT(w.dlg->ListPage(2)->RowCount(), 0);
  EXPECT_TRUE(w.dlg->findChild<QPushButton*>("1007")->isEnabled());
}

TEST(Window, TheTravelLogsMapGetsTheTripsBySpeedOnceTheListsAreFilled) {
  Month& m = SharedMonth();
  Window w(false);
  vxtest::TempDir pages;
  // The added script wraps vxDrawTrips: it counts the calls and keeps the number of lines and the
  // top speed, then passes everything on to the original function. vxNumber gives the test a way
  // to read those values back.
  ASSERT_TRUE(uitest::WriteRecordingPages(
      pages.path(), true,
      QStringLiteral("window.vxNumber=function(n){return window[n];};"
                     "var dt=window.vxDrawTrips;window.vxDrawTrips=function(l,top){"
                     "window.tripsDrawn=(window.tripsDrawn||0)+1;window.tripLines=l.length;"
                     "window.tripTop=top;return dt.apply(window,arguments);};")));
  // The fixture's window is replaced because the pages folder is given when a window is
  // constructed.
  w.dlg = std::make_unique<CVerdo_VavudDlg>(w.work, pages.path());
  w.dlg->SetShowMessages(false);
  w.dlg->show();
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 3)));
  ASSERT_NE(w.dlg->Shown(), nullptr);
  const QString script = TripsBySpeedScript(*w.dlg->Shown());
  CExplorer* travel = w.dlg->ListPage(0)->Map();
  EXPECT_EQ(uitest::PageNumber(travel, "tripsDrawn"), 1);
  // Each line in the script opens with a points key, so counting the keys gives the number of
  // lines the page should have received.
  EXPECT_EQ(uitest::PageNumber(travel, "tripLines"), script.count(QStringLiteral("{\"points\"")));
  EXPECT_TRUE(
      script.endsWith(QStringLiteral(",%1)").arg(int(uitest::PageNumber(travel, "tripTop")))));
  // Only the travel log draws them.
  EXPECT_EQ(uitest::PageNumber(w.dlg->ListPage(1)->Map(), "tripsDrawn"), -1);
}

TEST(Window, APageWithoutItsFunctionsGivesZeroDistancesAndEmptyAddresses) {
  Month& m = SharedMonth();
  Window w(false);
  // Pages that load but define nothing.
  vxtest::TempDir pages;
  // Both pages are written, the wide one and the normal one, so no map in the window has any
  // functions to call.
  for (const char* name : {"GoogleMapWide.html", "GoogleMap.html"})
    ASSERT_TRUE(vxtest::WriteFileBytes(pages.file(name), "<html><body>no script</body></html>"));
  w.dlg = std::make_unique<CVerdo_VavudDlg>(w.work, pages.path());
  w.dlg->SetShowMessages(false);
  ASSERT_TRUE(w.Run(m.logs, 1, QDate(2014, 3, 1), QDate(2014, 3, 2)));
  ASSERT_NE(w.dlg->Shown(), nullptr);
  for (const auto& t : w.dlg->Shown()->trips) EXPECT_EQ(t.distance, "0.00");
  // The label gets its prefix and nothing more. The fill still comes to an end although no
  // function answers the query.
  EXPECT_EQ(w.dlg->ListPage(0)->Address()->text(), QStringLiteral("Address : "));
}

TEST(CallScript, ResultRules) {
  vxtest::TempDir dir;
  ASSERT_TRUE(vxtest::WriteFileBytes(
      dir.file("page.html"),
      "<html><body><script>"
      "function metres(){return 1500;} function text(){return '1.5';}"
      "function whole(){return 1234;} function nothing(){} function object(){return {a:1};}"
      "function echo(a,b,c){return a+'|'+b+'|'+c;}"
      "</script></body></html>"));
  CExplorer page(nullptr, 1017, dir.file("page.html"));
  ASSERT_TRUE(page.WaitLoaded());
  // Joins the real page to the base class under test: Invoke fetches the raw value from the page,
  // and CallScript, inherited, turns it into text. The host is ignored because there is just one
  // page here.
  struct HostBridge : analysis::MapScriptBridge {
    CExplorer* e;
    explicit HostBridge(CExplorer* p) : e(p) {}
    analysis::ScriptValue Invoke(analysis::MapHost, const std::string& f,
                                 const std::vector<std::string>& a) override {
      return e->Invoke(f, a);
    }
  } bridge(&page);
  struct Case {
    const char* function;
    int n;
    const char* args;
    const char* want;
  };
  // A number is divided by 1000 and written with two decimals, so 1500 gives 1.50 and 1234 gives
  // 1.23. Text passes unchanged; no value, an object or an unknown function gives empty text. The
  // arguments are split into at most n parts and the last one keeps the rest, so "a,b,c,d" with n
  // = 3 ends in "c,d".
  for (const Case& c :
       {Case{"metres", 0, "", "1.50"}, Case{"text", 0, "", "1.5"}, Case{"whole", 0, "", "1.23"},
        Case{"nothing", 0, "", ""}, Case{"object", 0, "", ""}, Case{"missing", 2, "1,2", ""},
        Case{"echo", 3, "a,b,c,d", "a|b|c,d"},
        // Quotes and script in an argument stay text.
        Case{"echo", 3, "');alert(1);('\\,x,y", "');alert(1);('\\|x|y"}}) {
    // Starts with some text, so the cases that expect an empty result show that it was really
    // cleared.
    std::string result = "before";
    bridge.CallScript(analysis::MapHost::TravelLog, c.function, c.n, c.args, result);
    EXPECT_EQ(result, c.want) << c.function;
  }
  std::string kept = "kept";
  // With an empty function name nothing is called and the result is left alone, unlike a function
  // that is missing from the page, which clears it.
  bridge.CallScript(analysis::MapHost::TravelLog, "", 0, "", kept);
  EXPECT_EQ(kept, "kept");
  // A host whose page is missing answers nothing.
  CExplorer missing(nullptr, 1023, dir.file("nowhere.html"));
  EXPECT_EQ(missing.Invoke("metres", {}), analysis::ScriptValue{});
}

// Button 1 is Save and button 2 is Cancel. The dialog works on the caller's settings, so s is
// compared after each of the two: the same as before and no file after Cancel, the new values
// after Save.
TEST(SettingsDialog, SaveCopiesTheControlsAndCancelChangesNothing) {
  vxtest::TempDir dir;
  analysis::AnalysisSettings s;
  {
    CVerdoVavudConditionDlg dlg(nullptr, s, dir.path());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Analysis setting"));
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1013")->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1013")->geometry(), QRect(200, 43, 40, 24));
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1013")->alignment() & Qt::AlignRight);
    EXPECT_EQ(dlg.findChild<QCheckBox*>("1091")->text(),
              QStringLiteral("Include idle time points in Verdo Vavud Index"));
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1091")->isChecked());
    EXPECT_FALSE(dlg.findChild<QLabel*>("1071")->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.findChild<QComboBox*>("1015")->count(), 3);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1015")->itemText(2), QStringLiteral("Knot"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("1")->text(), QStringLiteral("Save"));
    dlg.findChild<QLineEdit*>("1011")->setText(QStringLiteral("9"));
    dlg.findChild<QPushButton*>("2")->click();
  }
  EXPECT_EQ(s.UpSpeed, 5);
  EXPECT_FALSE(QFile::exists(dir.file("VerdoVavud.ini")));
  {
    CVerdoVavudConditionDlg dlg(nullptr, s, dir.path());
    dlg.findChild<QLineEdit*>("1011")->setText(QStringLiteral("9"));
    dlg.findChild<QLineEdit*>("1016")->setText(QString());  // empty → 0
    dlg.findChild<QCheckBox*>("1091")->setChecked(false);
    dlg.findChild<QComboBox*>("1015")->setCurrentIndex(2);
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(s.UpSpeed, 9);
  EXPECT_EQ(s.UnitOfDistance, 0);
  EXPECT_EQ(s.StopingFlag, 0);
  EXPECT_EQ(s.UnitOfSpeed, 2);
  analysis::AnalysisSettings back;
  back.Load(dir.path());
  // Read back from the disk, the settings must equal those in memory, so the file holds every
  // value that was changed.
  EXPECT_EQ(back, s);
  // Reading stops at the first character that is not a digit, so "-12x3" gives -12, and text
  // without a leading number gives 0.
  EXPECT_EQ(DecimalValue(QStringLiteral("-12x3")), -12);
  EXPECT_EQ(DecimalValue(QStringLiteral("abc")), 0);
}

TEST(SettingsDialog, OnlineAddressesAreOffUntilSwitchedOnAndReachThePages) {
  Window w;
  CExplorer* page = w.dlg->ListPage(1)->Map();
  // Reads the page's own variable, not the window's setting, so it shows what has reached the
  // page. A question mark stands for any answer that is not text.
  auto flag = [&] {
    const analysis::ScriptValue v = page->Invoke("vxText", {"vxGeocoding"});
    return std::get_if<std::string>(&v) ? *std::get_if<std::string>(&v) : std::string("?");
  };
  EXPECT_EQ(flag(), "false");
  EXPECT_FALSE(CVerdoVavudConditionDlg::OnlineAddresses(w.work));
  // Queued before OpenSettings, which blocks while its dialog is open; the timer then runs inside
  // the dialog's loop, ticks the box and saves.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<CVerdoVavudConditionDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QCheckBox*>("onlineAddresses")->setChecked(true);
    dlg->findChild<QPushButton*>("1")->click();
  });
  w.dlg->OpenSettings();
  EXPECT_TRUE(CVerdoVavudConditionDlg::OnlineAddresses(w.work));
  // The page learns of the change a little later than the setting is saved, hence the wait.
  EXPECT_TRUE(vxtest::WaitFor([&] { return flag() == "true"; }, 5000));
  // The ten-line settings file is not touched by it.
  EXPECT_EQ(vxtest::ReadFileBytes(w.work + QStringLiteral("/VerdoVavud.ini")),
            w.dlg->Settings().FileBytes());
}

TEST(ProgramInfo, CaptionAndVersionLine) {
  CProgramInfoDlg dlg(nullptr);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Software Version"));
  EXPECT_EQ(dlg.findChild<QLabel*>("1088")->text(),
            QStringLiteral("VerdoVavud Analysis Program - v1.7.0"));
  EXPECT_FALSE(dlg.findChild<QLabel*>("1089")->text().isEmpty());
  EXPECT_FALSE(dlg.findChild<QLabel*>("1090")->text().isEmpty());
}

TEST(TripsBySpeed, ThinnedSplitAtGapsAndNumbersOnly) {
  analysis::AnalysisResult r;
  r.daySpeedPoints.resize(2);
  // The speeds run from 0 to 129 over and over, and the segment number changes at point 500 with
  // no change in the step between positions. The split into two lines therefore comes from the
  // segment number alone.
  for (int i = 0; i < 1000; ++i)
    r.daySpeedPoints[0].push_back(
        {37.5f + i * 1e-4f, 127.0f, int16_t(i % 130), int16_t(i < 500 ? 0 : 1)});
  r.daySpeedPoints[1].push_back({35.0f, 129.0f, 10, 0});
  r.daySpeedPoints[1].push_back({35.1f, 129.1f, 20, 0});
  const QString script = TripsBySpeedScript(r, 100);
  ASSERT_FALSE(script.isEmpty());
  EXPECT_TRUE(script.startsWith(QStringLiteral("typeof vxDrawTrips==='function'&&vxDrawTrips([")));
  // Three lines: day 0's two segments and day 1.
  EXPECT_EQ(script.count(QStringLiteral("{\"points\"")), 3);
  // Every point opens one bracket. Taken off are the one around the whole list and one for each of
  // the three lines, which leaves the number of points. The limit of 100 may be passed by one
  // point per line.
  EXPECT_LE(script.count(u'[') - 1 - 3, 100 + 3);          // points, plus each line's last
  EXPECT_TRUE(script.endsWith(QStringLiteral("],140)")));  // the top speed band, 129 → 140
  // Without points there is no script at all, not a call with an empty list.
  EXPECT_FALSE(TripsBySpeedScript(analysis::AnalysisResult()).size());
}

TEST(TripsBySpeed, NumbersAreWrittenAsQtWritesThem) {
  // Values whose fifth decimal is a rounding case once the float is widened.
  const float values[] = {37.123455f, 127.000005f, -0.000004f, 0.0f,      35.999995f,
                          126.5f,     1e-6f,       179.99999f, -33.86785f};
  analysis::AnalysisResult r;
  r.daySpeedPoints.resize(1);
  // Each value is used twice, as it is and negated, so both signs are covered and 0.0 also appears
  // as -0.0.
  for (float v : values) r.daySpeedPoints[0].push_back({v, -v, 42, 0});
  const QString script = TripsBySpeedScript(r);
  QString want;
  // The expected text is made by Qt from the float widened to double, with five decimals. The
  // script has to match it digit for digit, rounding included.
  for (float v : values)
    want += QStringLiteral("[%1,%2,42],").arg(double(v), 0, 'f', 5).arg(double(-v), 0, 'f', 5);
  // Drops the comma after the last point.
  want.chop(1);
  EXPECT_TRUE(script.contains(QStringLiteral("{\"points\":[") + want + QStringLiteral("]}")))
      << script.toStdString();
}
