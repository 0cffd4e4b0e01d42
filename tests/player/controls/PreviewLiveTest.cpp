// The skin preview (`vxpack preview`) and the live controls draw through the
// same painting functions: for every dialog skin of the default pack, the
// pixels of each control's rectangle are the same in both (the video views
// and the map, which the preview only marks, aside).
#include <QTest>

#include "player/controls/SkinPreviewDialog.h"
#include "player/controls/VxControl.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "tests/player/controls/ControlsTestUtil.h"
#include "tests/support/QtTestSupport.h"
#include "tools/vxpack/Preview.h"

namespace {

TEST(PreviewLiveTest, PreviewAndLiveControlsDrawTheSamePixels) {
  const QString packPath = QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK");
  skin::SkinPack pack;
  ASSERT_TRUE(pack.LoadFile(packPath));
  skin::ApplicationDescription app;
  ASSERT_TRUE(app.Load(&pack, QStringLiteral(VX_BIN_DIR)));
  skin::ImageCache::Instance().AddPackImages(&pack);

  for (const char* name :
       {"MAIN", "NOTIFY", "SELDRIVE", "ABOUT", "GSENSOR", "INITSET", "PASSCHANGE"}) {
    SCOPED_TRACE(name);
    PreviewOptions o;
    o.skinName = QString::fromLatin1(name);
    QString error;
    const QImage preview = RenderPreview(pack, QStringLiteral(VX_BIN_DIR), o, &error);
    ASSERT_FALSE(preview.isNull()) << error.toStdString();

    const char* text = app.FindSkinText(skin::SkinKey(name));
    ASSERT_NE(text, nullptr);
    controls::SkinPreviewDialog dlg(text);
    ASSERT_TRUE(dlg.Realise({app.DefaultFontFace(), app.DefaultFontSize()}, 0));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ctltest::Shot(&dlg);  // the graph draws its page on the first paint, its cursor after
    const QImage live = ctltest::Shot(&dlg);
    ASSERT_EQ(live.size(), preview.size());
    vxtest::SaveScreenshot(&dlg,
                           vxtest::ScreenshotDir() + QStringLiteral("/live-%1.png").arg(name));

    int compared = 0;
    for (controls::VxControl* c : dlg.SkinControls()) {
      const int type = c->Record()->Type();
      if (c->isHidden() || type == skin::kKindVideo || type == skin::kKindMap) continue;
      const QRect r = c->geometry().intersected(live.rect());
      int differ = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          if ((live.pixel(x, y) & 0xFFFFFF) != (preview.pixel(x, y) & 0xFFFFFF)) ++differ;
      EXPECT_EQ(differ, 0) << c->Record()->Key().Text().toStdString();
      ++compared;
    }
    EXPECT_GT(compared, 2);
  }
}

}  // namespace
