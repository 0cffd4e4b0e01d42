// An installation without the map's engine module (a program of its own, so
// no other test has loaded it): the map asked for and shown makes nothing,
// crashes nothing, and shows the not-connected text in its place; the rest
// of the control goes on answering (calls wait as for a page to come).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <cstring>

#include "platform/NetworkState.h"
#include "player/controls/web/VxWebBrowser.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace controls {
namespace {

TEST(MapEngineMissing, TheMapShowsItsTextAndNothingBreaks) {
  vxtest::TempDir empty;  // a module folder without the module
  VxWebBrowser::SetEngineFolder(empty.path());
  ASSERT_TRUE(vxtest::WriteFileBytes(empty.file("page.html"), "<!DOCTYPE html><body>map</body>"));
  telemetry::CTextData drive;
  char line[telemetry::kTextLineBufferSize] =
      "GPRMC,083000,A,3730.5000,N,12701.5000,E,42.0,90.0,010114";
  drive.AddLine(line, 1000, false);

  QWidget window;
  window.resize(800, 600);
  window.show();
  VxWebBrowser map(&window);
  map.SetData(&drive);
  map.SetOfflineText(QStringLiteral("not connected"));
  map.setGeometry(0, 0, 400, 300);
  map.show();
  platform::FixedInternetConnection net(true);
  EXPECT_EQ(map.UpdateMap(net, true, true, 1000, VxWebBrowser::PageUrl(empty.file("page.html"))),
            MapTick::kLoaded);
  QCoreApplication::processEvents();
  EXPECT_FALSE(map.HasView());
  EXPECT_EQ(map.View(), nullptr);
  EXPECT_FALSE(VxWebBrowser::EngineLoaded());
  EXPECT_TRUE(map.OfflineTextShown());
  EXPECT_EQ(map.RunScript("DrawCurrent", {"1", "2"}), ScriptResult::kQueued);
}

}  // namespace
}  // namespace controls
