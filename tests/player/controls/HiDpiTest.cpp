// A skinned dialog at a device pixel ratio of 2: the window is twice the
// pixels, pictures scaled whole, text drawn at the full resolution, and the
// mouse hits the same logical places.
#include <QTest>

#include "player/controls/VxSlider.h"
#include "player/controls/VxText.h"
#include "tests/player/controls/ControlsTestUtil.h"
#include "tests/support/QtTestSupport.h"

using namespace controls;
using ctltest::TestDialog;

namespace {

const char* kSkin = R"(<skin><property><geometry x="0" y="0" w="240" h="100"/>
  <bgimgs><bgimg mode="0"><image>hd_bg.png</image></bgimg></bgimgs></property><controls>
  <control type="text" id="h.text.title"><mode x="10" y="10" w="200" h="30">0</mode>
    <text color="255,255,255" size="12" font="Liberation Sans">Crisp</text></control>
  <control type="slider" id="h.slider.a"><mode x="10" y="60" w="220" h="20">0</mode>
    <track min="0" max="100" page="10" mleft="10" mright="10">0</track>
    <skins><skin type="btrack">hd_track.png</skin><skin type="track">hd_fill.png</skin></skins></control>
</controls></skin>)";

TEST(HiDpiTest, RatioTwoScalesPicturesAndKeepsHitAreas) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  ctltest::AddSolids({{"hd_bg.png", {QSize(240, 100), QColor(0, 0, 100)}},
                      {"hd_track.png", {QSize(4, 4), QColor(80, 80, 80)}},
                      {"hd_fill.png", {QSize(4, 4), QColor(0, 180, 250)}}});
  TestDialog dlg({{"h.text.title", skin::kKindText, 1}, {"h.slider.a", skin::kKindSlider, 2}});
  dlg.LoadSkin(kSkin);
  dlg.Create();
  dlg.ShowSkinControl(skin::SkinKey("h.text.title"), true);
  dlg.ShowSkinControl(skin::SkinKey("h.slider.a"), true);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QImage shot = dlg.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(480, 200));
  vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + QStringLiteral("/hidpi-dialog.png"));

  // The text is drawn at device resolution: its glyph edges have pixels that
  // a 2x enlargement of a 1x drawing cannot have (neighbours of different
  // colour inside one 2 x 2 block).
  auto* title = dlg.SkinControl(skin::SkinKey("h.text.title"));
  const QImage t = title->grab().toImage();
  ASSERT_EQ(t.size(), QSize(400, 60));
  int split = 0;
  for (int y = 0; y + 1 < t.height(); y += 2)
    for (int x = 0; x + 1 < t.width(); x += 2)
      if (t.pixel(x, y) != t.pixel(x + 1, y) || t.pixel(x, y) != t.pixel(x, y + 1)) ++split;
  EXPECT_GT(split, 10);

  // A press at logical x = 110 is halfway along the 200-pixel track.
  auto* slider = dlg.SkinControlAs<VxSlider>(skin::SkinKey("h.slider.a"));
  ctltest::Press(slider, QPoint(110, 10));
  ctltest::Release(slider, QPoint(110, 10));
  EXPECT_EQ(slider->Pos(), 50);
  const QImage s = slider->grab().toImage();
  // Filled part up to device x 220 (logical 110).
  EXPECT_EQ(QColor(s.pixel(200, 20)), QColor(0, 180, 250));
  EXPECT_EQ(QColor(s.pixel(240, 20)), QColor(80, 80, 80));
}

}  // namespace
