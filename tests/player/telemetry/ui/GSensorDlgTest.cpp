// The G-sensor window: created on first use, shown only for a recording with
// samples, hidden by its exit button and by a recording without samples, the
// same window each time.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>

#include "player/controls/VxButton.h"
#include "player/controls/VxGSensorGraph.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "player/telemetry/TextData.h"
#include "player/telemetry/ui/GSensorDlg.h"
#include "tests/support/QtTestSupport.h"

namespace {

TEST(GSensorDlgTest, ShownOnlyWithSamplesHiddenByExitSameWindowAgain) {
  skin::SkinPack pack;
  ASSERT_TRUE(pack.LoadFile(QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK")));
  skin::ImageCache::Instance().AddPackImages(&pack);
  skin::ApplicationDescription app;
  ASSERT_TRUE(app.Load(&pack, QStringLiteral(VX_BIN_DIR)));
  QWidget main;
  main.resize(1024, 640);
  main.show();
  telemetry::GSensorWindow window(&main, &app);

  telemetry::CTextData none;
  EXPECT_FALSE(window.Command(none));
  ASSERT_NE(window.Dialog(), nullptr);  // created, not shown
  EXPECT_FALSE(window.Dialog()->isVisible());

  telemetry::CTextData data;
  for (int i = 0; i <= 600; ++i) {
    char line[64];
    // Fields at characters 3-7, 10-14 and 17-21, in g.
    std::snprintf(line, sizeof line, "M: %+.2f, %+.2f, %+.2f", ((i % 40) - 20) / 40.0, 0.2, 1.0);
    data.AddLine(line, uint32_t(i * 100), true);
  }
  ASSERT_GT(data.GSensorCount(), 0u);
  telemetry::CGSensorDlg* dlg = window.Dialog();
  EXPECT_TRUE(window.Command(data));
  EXPECT_TRUE(dlg->isVisible());
  window.Tick(30000);
  EXPECT_EQ(dlg->Graph()->Time(), 30000u);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
  dlg->Graph()->repaint();
  vxtest::SaveScreenshot(dlg, vxtest::ScreenshotDir() + QStringLiteral("/gsensor-window.png"));

  dlg->SkinControlAs<controls::VxButton>(skin::SkinKey("gsensor.button.exit"))->Click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(window.Command(data));
  EXPECT_EQ(window.Dialog(), dlg);
  EXPECT_TRUE(dlg->isVisible());

  // A recording without samples hides it; one with samples does not show it
  // again until the command.
  window.RecordingOpened(none);
  EXPECT_FALSE(dlg->isVisible());
  window.RecordingOpened(data);
  EXPECT_FALSE(dlg->isVisible());
}

}  // namespace
