// The lists read whole: every column at least as wide as its widest cell and
// heading in the list's font, no sideways scrolling when the cells fit, and
// heading clicks that sort numbers as numbers with a trip's rows together.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "analyser/ui/TabPages.h"
#include "tests/analyser/ui/WindowFixture.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysisui;

namespace {

uitest::WebEngineForTests webEngine;

struct Month {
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

Month& SharedMonth() {
  static Month m;
  return m;
}

void ExpectWhole(CTabListPage* page, bool fitsBeside = true) {
  QTableView* list = page->List();
  const QFontMetrics cells(list->font()), heads(list->horizontalHeader()->font());
  for (int c = 0; c < page->Model()->columnCount(); ++c) {
    SCOPED_TRACE(page->Model()->Heading(c).toStdString());
    int widest = 0;
    QString widestText;
    for (int r = 0; r < page->RowCount(); ++r) {
      const int w = cells.horizontalAdvance(page->CellText(r, c));
      if (w > widest) {
        widest = w;
        widestText = page->CellText(r, c);
      }
    }
    EXPECT_GT(list->columnWidth(c), widest) << widestText.toStdString();
    // The heading as shown, line by line (a long one takes two lines).
    const QString shown = page->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QStringList lines = shown.split(u'\n');
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines)
      EXPECT_GT(list->columnWidth(c), heads.horizontalAdvance(line));
    EXPECT_GE(list->horizontalHeader()->height(), heads.height() * int(lines.size()));
  }
  // Everything fits: no sideways scrolling.
  if (fitsBeside) {
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  }
}

}  // namespace

TEST(ListColumns, EveryCellAndHeadingIsWholeInTheListsFont) {
  Month& m = SharedMonth();
  uitest::Window w(false);
  ASSERT_TRUE(w.Run(m.logs, 0, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  for (int tab = 0; tab < 6; ++tab) {
    SCOPED_TRACE(tab);
    w.dlg->Tabs()->setCurrentIndex(tab);
    CTabListPage* page = w.dlg->ListPage(tab);
    ASSERT_GT(page->RowCount(), 0);
    ExpectWhole(page);
  }
  // The driving report's long headings and dates, in a larger font too.
  CTabListPage* report = w.dlg->ListPage(5);
  QFont big = report->List()->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  report->List()->setFont(big);
  report->List()->horizontalHeader()->setFont(big);
  const int mapWidth = report->Map()->width();
  report->FitColumns();
  // Wider cells take room from the map first; whatever is still missing
  // scrolls, but no cell is cut.
  EXPECT_LT(report->Map()->width(), mapWidth);
  ExpectWhole(report, false);
}

TEST(ListColumns, TheLayoutsRelativeWidthsShareTheRoomWhenTheCellsAreNarrow) {
  uitest::Window w(false);
  // Before a run: the headings only, so each column takes its share.
  CTabListPage* travel = w.dlg->ListPage(0);
  const int a = travel->List()->columnWidth(0), b = travel->List()->columnWidth(1),
            c = travel->List()->columnWidth(2);
  EXPECT_LE(std::abs(a - b), 1);  // 128 : 128 : 127
  EXPECT_LE(std::abs(b - c), 2);
  EXPECT_GT(a + b + c, travel->List()->viewport()->width() - 8);  // no room left unused
  // A window with more room gives the lists the extra width.
  w.dlg->resize(1300, 900);
  QCoreApplication::processEvents();
  EXPECT_GT(travel->List()->width(), 400);
  EXPECT_GT(travel->List()->columnWidth(0), a);
}

TEST(ListSort, NumbersAsNumbersAndTripsStayPaired) {
  Month& m = SharedMonth();
  uitest::Window w(false);
  ASSERT_TRUE(w.Run(m.logs, 0, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  CTabListPage* travel = w.dlg->ListPage(0);
  const int rows = travel->RowCount();
  ASSERT_EQ(rows, 31 * 2 + 2);
  for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    SCOPED_TRACE(int(order));
    travel->Model()->sort(2, order);  // distance, on the end rows
    double before = order == Qt::AscendingOrder ? -1 : 1e9;
    for (int r = 0; r + 2 < rows; r += 2) {
      // Start row, then its own end row.
      EXPECT_TRUE(travel->CellText(r, 0).startsWith(QStringLiteral("\u250F"))) << r;
      EXPECT_TRUE(travel->CellText(r + 1, 0).startsWith(QStringLiteral("\u2517"))) << r;
      EXPECT_EQ(travel->Model()->FilledIndex(r) + 1, travel->Model()->FilledIndex(r + 1));
      const double d = travel->CellText(r + 1, 2).toDouble();
      if (order == Qt::AscendingOrder)
        EXPECT_GE(d, before);
      else
        EXPECT_LE(d, before);
      before = d;
    }
    EXPECT_EQ(travel->CellText(rows - 1, 1), QStringLiteral("Total"));  // the total stays last
  }
  // By date: the trips' days in order, whatever the marker.
  travel->Model()->sort(0, Qt::DescendingOrder);
  EXPECT_TRUE(travel->CellText(0, 0).endsWith(QStringLiteral("2014-03-31")));
  EXPECT_TRUE(travel->CellText(1, 0).endsWith(QStringLiteral("2014-03-31")));
  travel->Model()->sort(-1, Qt::AscendingOrder);
  EXPECT_EQ(travel->Model()->FilledIndex(0), 0);

  // A list of plain numbers: 7 before 30 before 100, texts after numbers.
  ListModel model(nullptr, {QStringLiteral("n")});
  std::vector<ListModel::Row> fill;
  int i = 0;
  for (const char* v : {"30", "7", "Stopping", "100", "7.5", "00:06:00"})
    fill.push_back({i++, {QString::fromLatin1(v)}});
  model.SetRows(std::move(fill));
  model.sort(0, Qt::AscendingOrder);
  QStringList got;
  for (int r = 0; r < model.rowCount(); ++r) got << model.Text(r, 0);
  EXPECT_EQ(got, (QStringList{"7", "7.5", "30", "100", "00:06:00", "Stopping"}));
}
