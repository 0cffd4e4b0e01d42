// The player's map page in a real window (Xvfb): a drive shown over tiles
// from a local tile server, and the same with no network. The screenshots
// land in build/tests/screenshots/ for a look; the checks read the pixels
// where the mark and the trail must be.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <cmath>

#include "player/controls/web/VxWebBrowser.h"
#include "tests/player/controls/web/WebTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace controls {
namespace {

const bool kEngineAllowed = (webtest::AllowEngineAsRoot(), webtest::CacheInBuildTree(), true);

// A short drive north-east through the blocks south of the river.
void Drive(VxWebBrowser& web, int steps) {
  for (int i = 0; i < steps; ++i) {
    const double lon = 127.0200 + 0.00012 * i;
    const double lat = 37.5060 + 0.00008 * i + 0.00015 * std::sin(i / 4.0);
    ASSERT_EQ(
        web.RunScript("DrawCurrent", {QString::number(lon, 'f', 6), QString::number(lat, 'f', 6)}),
        ScriptResult::kRan);
  }
}

bool IsMarkRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 110; }
bool IsTrailBlue(QRgb c) { return qBlue(c) > qRed(c) + 50 && qBlue(c) > 120; }

QImage Shot(VxWebBrowser& web, const QString& name) {
  EXPECT_TRUE(webtest::WaitForTilesSettled(web));
  vxtest::WaitFor([] { return false; }, 300);  // the last frame reaches the window
  const QString path = vxtest::ScreenshotDir() + "/" + name;
  EXPECT_TRUE(vxtest::SaveScreenshot(&web, path));
  return QImage(path);
}

class MapWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    web_.setWindowTitle(QStringLiteral("map"));
    web_.resize(640, 480);
    web_.show();
  }
  VxWebBrowser web_;
};

TEST_F(MapWindow, DriveOverTiles) {
  webtest::TileServer tiles;
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(tiles.Template())));
  Drive(web_, 30);
  const QImage img = Shot(web_, QStringLiteral("map-page-tiles.png"));
  ASSERT_FALSE(img.isNull());
  EXPECT_FALSE(tiles.Requests().empty());
  // The mark in the middle; the tile paper around it.
  const QPoint mid(img.width() / 2, img.height() / 2);
  EXPECT_TRUE(IsMarkRed(img.pixel(mid))) << std::hex << img.pixel(mid);
  // The tile paper (0xf2efe6), not the page's own blank grey (0xe4e2dc).
  const QRgb paper = img.pixel(20, img.height() - 40);
  EXPECT_GT(qRed(paper), 0xeb) << std::hex << paper;
  // The trail runs south-west from the mark, and nowhere else.
  auto blueIn = [&](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += IsTrailBlue(img.pixel(x, y));
    return n;
  };
  EXPECT_GT(blueIn(QRect(mid.x() - 200, mid.y() + 10, 190, 150)), 200);
  EXPECT_EQ(blueIn(QRect(mid.x() + 20, 0, 200, mid.y() - 20)), 0);
}

TEST_F(MapWindow, DriveWithNoNetwork) {
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(webtest::UnreachableTemplate())));
  Drive(web_, 30);
  const QImage img = Shot(web_, QStringLiteral("map-page-offline.png"));
  ASSERT_FALSE(img.isNull());
  const QPoint mid(img.width() / 2, img.height() / 2);
  EXPECT_TRUE(IsMarkRed(img.pixel(mid))) << std::hex << img.pixel(mid);
  const QRgb blank = img.pixel(20, img.height() - 40);
  EXPECT_LT(qRed(blank), 0xeb) << std::hex << blank;
}

// Dead tiles with the player's not-connected text: the text's dark box over
// the middle of the map, the mark still drawn.
TEST_F(MapWindow, TheNotConnectedTextOverDeadTiles) {
  web_.SetOfflineText(
      QStringLiteral("インターネットに接続されていません\n"
                     "地図を表示するには、インターネットへの接続が必要です。"));
  ASSERT_TRUE(webtest::LoadAndWait(web_, webtest::MapPage(webtest::UnreachableTemplate())));
  web_.SetPageLoaded(true);
  Drive(web_, 10);
  const QImage img = Shot(web_, QStringLiteral("map-page-not-connected.png"));
  ASSERT_FALSE(img.isNull());
  // The box sits at 14 % of the height, above the mark; the page's grey elsewhere.
  int dark = 0;
  for (int x = img.width() / 2 - 100; x < img.width() / 2 + 100; ++x)
    dark += qGray(img.pixel(x, img.height() * 14 / 100 + 12)) < 60;
  EXPECT_TRUE(IsMarkRed(img.pixel(img.width() / 2, img.height() / 2)));
  EXPECT_GT(dark, 150);
  EXPECT_GT(qGray(img.pixel(20, img.height() - 40)), 150);
}

// The map inside a window that also shows video, as the main window holds
// it: the browser draws in software, so the window stays a plain raster
// window (drawn through the GPU, the browser would have Qt compose the whole
// window with OpenGL at each video frame), and the page still shows in it.
TEST(MapInAWindow, TheWindowStaysRasterAndShowsThePage) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("window with a map"));
  window.resize(500, 400);
  auto* web = new VxWebBrowser(&window);
  web->Move(QRect(100, 80, 320, 240), false);
  window.show();
  ASSERT_TRUE(vxtest::WaitFor([&] { return window.windowHandle()->isExposed(); }, 10000));
  EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
  EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

  vxtest::TempDir tmp;
  ASSERT_TRUE(vxtest::WriteFileBytes(
      tmp.file("green.html"), "<html><body style=\"margin:0;background:#00c040\"></body></html>"));
  ASSERT_TRUE(webtest::LoadAndWait(*web, VxWebBrowser::PageUrl(tmp.file("green.html"))));
  QImage shot;
  // The page's first picture reaches the window a little after the load.
  EXPECT_TRUE(vxtest::WaitFor(
      [&] {
        shot = window.screen()->grabWindow(window.winId()).toImage();
        return (shot.pixel(260, 200) & 0xFFFFFFu) == 0x00c040u;
      },
      10000))
      << std::hex << shot.pixel(260, 200);
  shot.save(vxtest::ScreenshotDir() + QStringLiteral("/map-in-raster-window.png"));
  // Outside the browser: the window's own background, not the page.
  EXPECT_NE(shot.pixel(50, 40) & 0xFFFFFFu, 0x00c040u);
}

}  // namespace
}  // namespace controls
