// The suite's dark look on every analyser window and dialog, the map's word
// when it has no tiles, and a screenshot of every tab in the theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

#include "analyser/ui/Explorer.h"
#include "analyser/ui/ProgramInfoDlg.h"
#include "analyser/ui/SuiteTheme.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/VerdoVavudConditionDlg.h"
#include "tests/analyser/ui/WindowFixture.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysisui;

namespace {

uitest::WebEngineForTests webEngine;

// The theme for one test; the application's own look comes back after it.
struct Themed {
  QPalette palette = QApplication::palette();
  QFont font = QApplication::font();
  QString sheet = qApp->styleSheet();
  QString style = QApplication::style()->name();
  Themed() { ApplySuiteTheme(*qApp); }
  ~Themed() {
    qApp->setStyleSheet(sheet);
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
  }
};

// WCAG's contrast ratio of two colours.
double Contrast(QColor a, QColor b) {
  auto lum = [](QColor c) {
    auto ch = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

void ExpectDark(QWidget* w) {
  SCOPED_TRACE(w->metaObject()->className());
  const QPalette p = w->palette();
  EXPECT_EQ(p.color(QPalette::Window).rgb() & 0xffffff, SuiteColours::kWindow);
  EXPECT_LT(p.color(QPalette::Window).lightness(), 60);
  EXPECT_LT(p.color(QPalette::Base).lightness(), 60);
  EXPECT_GE(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
  EXPECT_GE(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
  EXPECT_GE(Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
}

}  // namespace

TEST(Theme, EveryWindowAndDialogIsDarkInThePlayersFont) {
  Themed theme;
  vxtest::TempDir logs;
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  o.days = 5;
  QString error;
  ASSERT_TRUE(drivelogsim::Generate(o, logs.path(), nullptr, &error)) << error.toStdString();
  uitest::Window w(false);
  ASSERT_TRUE(w.Run(logs.path(), 0, QDate(2014, 3, 1), QDate(2014, 3, 31)));
  ExpectDark(w.dlg.get());
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(QApplication::font().pointSize(), 9);
  for (int i = 0; i < 6; ++i) ExpectDark(w.dlg->ListPage(i)->List());
  {
    CVerdoVavudConditionDlg settings(w.dlg.get(), w.dlg->Settings(), w.work);
    ExpectDark(&settings);
    CProgramInfoDlg info(w.dlg.get());
    ExpectDark(&info);
  }
  // Every tab as the user sees it.
  for (int tab = 0; tab < 7; ++tab) {
    w.dlg->Tabs()->setCurrentIndex(tab);
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 40);
    const QImage shot = w.dlg->grab().toImage();
    // The controls' band above the tabs is the dark face (the map pages,
    // grey without tiles, are not ours to colour).
    int dark = 0, all = 0;
    for (int y = 0; y < 100; y += 3)
      for (int x = 0; x < shot.width(); x += 5, ++all)
        dark += QColor(shot.pixel(x, y)).lightness() < 70;
    EXPECT_GT(dark * 10, all * 8) << "tab " << tab;
    shot.save(vxtest::ScreenshotDir() + QStringLiteral("/analyser-dark-tab%1.png").arg(tab));
  }
}

TEST(Theme, TheMapSaysWhenItHasNoTiles) {
  uitest::Window w(false);
  CExplorer* map = w.dlg->ListPage(0)->Map();
  qputenv("VX_INTERNET", "off");
  map->UpdateNoTilesNotice();
  EXPECT_TRUE(map->NoTilesNotice()->isVisible());
  EXPECT_TRUE(map->NoTilesNotice()->text().contains(QStringLiteral("no map tiles")));
  qputenv("VX_INTERNET", "on");
  map->UpdateNoTilesNotice();
  EXPECT_FALSE(map->NoTilesNotice()->isVisible());
  qunsetenv("VX_INTERNET");
}
