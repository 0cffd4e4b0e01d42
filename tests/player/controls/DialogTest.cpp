// The skinned dialog base: placement, attachment, composition and background
// transfer, dragging.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "player/controls/DialogTemplates.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxMemDC.h"
#include "player/controls/VxText.h"
#include "tests/player/controls/ControlsTestUtil.h"

using namespace controls;
using ctltest::Px;
using ctltest::Rgb;
using ctltest::TestDialog;

namespace {

const QColor kMode0(20, 40, 90), kMode1(120, 20, 30), kLayerA(0, 200, 0), kLayerB(200, 200, 0);

const char* kSkin = R"(<skin>
  <property>
    <title>Test dialog</title>
    <geometry x="%X%" y="%Y%" w="400" h="300"/>
    <bgimgs>
      <bgimg mode="0"><image>bg0.png</image></bgimg>
      <bgimg mode="1"><image>bg1.png</image></bgimg>
      <bgimg mode="3"><image x="0" y="0" w="200" h="300">layerA.png</image>
                      <image x="100" y="0" w="200" h="300">layerB.png</image></bgimg>
    </bgimgs>
  </property>
  <controls>
    <control type="text" id="t.text.title"><mode x="10" y="5" w="200" h="30">0</mode>
      <mode x="10" y="5" w="200" h="30">1</mode><text color="255,255,255">Caption</text></control>
    <control type="button" id="t.button.ok"><mode x="150" y="200" w="80" h="30">0</mode>
      <skins><skin type="normal">btn.png</skin></skins></control>
    <control type="button" id="t.button.a"><mode x="10" y="250" w="20" h="20">0</mode></control>
  </controls>
</skin>)";

std::string Skin(int x, int y) {
  std::string s = kSkin;
  s.replace(s.find("%X%"), 3, std::to_string(x));
  s.replace(s.find("%Y%"), 3, std::to_string(y));
  return s;
}

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ctltest::AddSolids({{"bg0.png", {QSize(400, 300), kMode0}},
                        {"bg1.png", {QSize(400, 300), kMode1}},
                        {"layerA.png", {QSize(10, 10), kLayerA}},
                        {"layerB.png", {QSize(10, 10), kLayerB}},
                        {"btn.png", {QSize(8, 8), QColor(90, 90, 90)}}});
  }
  // Registered: the title (1100), the OK button (1) and a key the skin lacks
  // (1101) whose template control must be hidden.
  std::vector<TestDialog::Reg> Regs() {
    return {{"t.text.title", skin::kKindText, 1100},
            {"t.button.ok", skin::kKindButton, 1},
            {"t.button.a", skin::kKindButton, 1104},
            {"t.text.missing", skin::kKindText, 1101}};
  }
};

TEST_F(DialogTest, NegativePlacementCentresOnTheParentOrTheScreen) {
  // A window rectangle of 800 x 600 at (100, 50), frame included.
  QWidget parent(nullptr, Qt::FramelessWindowHint);
  parent.setGeometry(100, 50, 800, 600);
  parent.show();
  const std::string text = Skin(-1, -1);
  TestDialog child(Regs(), 133, &parent);
  ASSERT_TRUE(child.LoadSkin(text.c_str()));
  ASSERT_TRUE(child.Create());
  EXPECT_EQ(child.geometry(), QRect(300, 200, 400, 300));

  TestDialog alone(Regs(), 133);
  ASSERT_TRUE(alone.LoadSkin(text.c_str()));
  ASSERT_TRUE(alone.Create());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(alone.geometry(), QRect(screen.left() + (screen.width() - 400) / 2,
                                    screen.top() + (screen.height() - 300) / 2, 400, 300));

  // Positive values are offsets from the parent's top-left.
  const std::string placed = Skin(30, 40);
  TestDialog offset(Regs(), 133, &parent);
  offset.LoadSkin(placed.c_str());
  offset.Create();
  EXPECT_EQ(offset.geometry().topLeft(), QPoint(130, 90));
  EXPECT_EQ(offset.windowTitle(), QStringLiteral("Test dialog"));
}

TEST_F(DialogTest, AttachesInKeyOrderAndHidesRegisteredKeysWithoutRecord) {
  const std::string text = Skin(0, 0);
  TestDialog dlg(Regs(), 133);
  EXPECT_FALSE(dlg.LoadSkin(nullptr));
  ASSERT_TRUE(dlg.LoadSkin(text.c_str()));
  // Before initialisation the template's plain controls are there.
  ASSERT_NE(qobject_cast<QLabel*>(dlg.Control(1101)), nullptr);
  dlg.Create();
  ASSERT_EQ(dlg.SkinControls().size(), 3u);
  // Key order, whatever the registration order.
  EXPECT_EQ(dlg.SkinControls()[0]->ControlNumber(), 1104);  // t.button.a
  EXPECT_EQ(dlg.SkinControls()[1]->ControlNumber(), 1);     // t.button.ok
  EXPECT_EQ(dlg.SkinControls()[2]->ControlNumber(), 1100);  // t.text.title
  EXPECT_TRUE(dlg.Control(1101)->isHidden());
  // The skinned control replaced the template control of its number.
  EXPECT_EQ(dlg.Control(1100), dlg.SkinControl(skin::SkinKey("t.text.title")));
  // Layout mode 0 was applied with no flags set: everything hidden until the
  // dialog shows what its form needs.
  for (VxControl* c : dlg.SkinControls()) EXPECT_TRUE(c->isHidden());
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("t.text.title"))->WindowText(), u"Caption");
  EXPECT_TRUE(dlg.ShowSkinControl(skin::SkinKey("t.button.ok"), true));
  EXPECT_FALSE(dlg.SkinControl(skin::SkinKey("t.button.ok"))->isHidden());
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("t.button.ok"))->geometry(), QRect(150, 200, 80, 30));
}

TEST_F(DialogTest, ModeSwitchRecomposesOnceAndTransfersNewBackgrounds) {
  const std::string text = Skin(0, 0);
  TestDialog dlg(Regs(), 133);
  dlg.LoadSkin(text.c_str());
  dlg.Create();
  auto* title = dlg.SkinControl(skin::SkinKey("t.text.title"));
  dlg.ShowSkinControl(skin::SkinKey("t.text.title"), true);
  dlg.show();

  QImage shot = ctltest::Shot(&dlg);
  EXPECT_EQ(dlg.CompositionCount(), 1);
  EXPECT_EQ(Px(shot, 300, 100), Rgb(kMode0));
  EXPECT_EQ(title->BackgroundTransfers(), 1);
  EXPECT_EQ(Px(title->BackgroundCopy(), 190, 25), Rgb(kMode0));

  // An unchanged dialog repaints from its saved background.
  ctltest::Shot(&dlg);
  ctltest::Shot(&dlg);
  EXPECT_EQ(dlg.CompositionCount(), 1);
  EXPECT_EQ(title->BackgroundTransfers(), 1);

  dlg.SetLayoutMode(1);
  EXPECT_TRUE(dlg.BackgroundStale());
  // The control shows the new background at its own next paint, without the
  // dialog painting under it.
  const int dialogCompositions = dlg.CompositionCount();
  shot = ctltest::Shot(&dlg);
  EXPECT_EQ(dlg.CompositionCount(), dialogCompositions + 1);
  EXPECT_EQ(Px(shot, 300, 100), Rgb(kMode1));
  EXPECT_EQ(title->BackgroundTransfers(), 2);
  EXPECT_EQ(Px(ctltest::Shot(title), 190, 25), Rgb(kMode1));

  // The current mode again: nothing recomposes, nothing is marked.
  dlg.SetLayoutMode(1);
  EXPECT_FALSE(dlg.BackgroundStale());
  ctltest::Shot(&dlg);
  EXPECT_EQ(dlg.CompositionCount(), dialogCompositions + 1);
  EXPECT_EQ(title->BackgroundTransfers(), 2);
}

TEST_F(DialogTest, CompositionOverBlackWithNoneOneOrSeveralLayers) {
  const std::string text = Skin(0, 0);
  TestDialog dlg(Regs(), 133);
  dlg.LoadSkin(text.c_str());
  dlg.Create();
  dlg.show();
  dlg.SetLayoutMode(2);  // no layers
  QImage shot = ctltest::Shot(&dlg);
  EXPECT_EQ(Px(shot, 200, 150), 0u);
  dlg.SetLayoutMode(3);  // two layers, the later covering the earlier
  shot = ctltest::Shot(&dlg);
  EXPECT_EQ(Px(shot, 50, 150), Rgb(kLayerA));
  EXPECT_EQ(Px(shot, 150, 150), Rgb(kLayerB));
  EXPECT_EQ(Px(shot, 350, 150), 0u);
}

TEST_F(DialogTest, PressOnEmptyAreaDragsButAButtonPressDoesNot) {
  const std::string text = Skin(0, 0);
  TestDialog dlg(Regs(), 133);
  dlg.LoadSkin(text.c_str());
  dlg.Create();
  dlg.ShowSkinControl(skin::SkinKey("t.button.ok"), true);
  dlg.ShowSkinControl(skin::SkinKey("t.text.title"), true);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QPoint start = dlg.pos();

  // A press on the button: the button takes it, the window stays.
  auto* ok = dlg.SkinControl(skin::SkinKey("t.button.ok"));
  ctltest::Press(ok, QPoint(10, 10));
  ctltest::Move(&dlg, QPoint(200, 230));
  ctltest::Release(ok, QPoint(10, 10));
  EXPECT_EQ(dlg.pos(), start);
  EXPECT_EQ(dlg.commands, std::vector<int>{1});

  // A press on the caption text goes on to the dialog, which moves.
  auto* title = dlg.SkinControl(skin::SkinKey("t.text.title"));
  ctltest::Press(title, QPoint(20, 10));
  ctltest::Move(&dlg, QPoint(30 + 25, 15 + 35));
  ctltest::Release(&dlg, QPoint(55, 50));
  EXPECT_EQ(dlg.pos(), start + QPoint(25, 35));

  // Not while dragging is off.
  dlg.SetDraggable(false);
  const QPoint before = dlg.pos();
  ctltest::Press(&dlg, QPoint(300, 100));
  ctltest::Move(&dlg, QPoint(340, 140));
  ctltest::Release(&dlg, QPoint(340, 140));
  EXPECT_EQ(dlg.pos(), before);
}

TEST_F(DialogTest, CommandsOneAndTwoEndTheDialog) {
  const std::string text = Skin(0, 0);
  TestDialog dlg(Regs(), 133);
  dlg.LoadSkin(text.c_str());
  dlg.Create();
  dlg.ShowSkinControl(skin::SkinKey("t.button.ok"), true);
  QTimer::singleShot(0, &dlg, [&] {
    auto* ok = dlg.SkinControl(skin::SkinKey("t.button.ok"));
    ctltest::Press(ok, QPoint(5, 5));
    ctltest::Release(ok, QPoint(5, 5));
  });
  EXPECT_EQ(dlg.exec(), 1);
  QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
  EXPECT_EQ(dlg.exec(), 2);
}

TEST(VxMemDCTest, ComposesOffScreenAndCopiesOnce) {
  QImage target(40, 30, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter p(&target);
    VxMemDC dc(&p, QRect(10, 10, 20, 10), &target, Qt::black);
    ASSERT_TRUE(dc.OffScreen());
    // Drawing in the target's coordinates; nothing reaches the target yet.
    dc.Painter().fillRect(QRect(10, 10, 5, 5), Qt::red);
    p.end();
    EXPECT_EQ(target.pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dc.Surface().pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dc.Surface().pixel(10, 5) & 0xFFFFFF, 0xFFFFFFu);  // copied from the target
    p.begin(&target);
  }
  EXPECT_EQ(target.pixel(12, 12) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(target.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(DialogTemplateTest, TemplatesCarryTheirNumberedControls) {
  for (int number : {104, 131, 132, 133, 136, 155}) {
    QWidget w;
    ASSERT_TRUE(BuildDialogTemplate(number, &w)) << number;
    const DialogTemplate* t = FindDialogTemplate(number);
    for (const TemplateControl& c : t->controls) {
      QWidget* child = FindTemplateControl(&w, c.number);
      ASSERT_NE(child, nullptr) << number << "/" << c.number;
      EXPECT_EQ(child->objectName(), QStringLiteral("ctl%1").arg(c.number));
    }
  }
  QWidget w;
  EXPECT_FALSE(BuildDialogTemplate(999, &w));
  EXPECT_EQ(FindDialogTemplate(104)->controls.size(), 50u);
}

}  // namespace

namespace {

// Missing pictures, zero and negative sizes, unknown kinds and inconsistent
// values: the dialog shows what can be drawn.
TEST_F(DialogTest, BadSkinShowsWhatCanBeDrawn) {
  const char* bad = R"(<skin><property><geometry x="0" y="0" w="-10" h="300"/>
    <bgimgs><bgimg mode="0"><image>nosuch.png</image><image>bg0.png</image></bgimg></bgimgs>
    </property><controls>
    <control type="dial" id="t.text.title"><mode x="0" y="0" w="50" h="50">0</mode></control>
    <control type="button" id="t.button.ok"><mode x="10" y="10" w="0" h="-5">0</mode>
      <skins><skin type="normal">nosuch.png</skin></skins></control>
    <control type="slider" id="t.button.a"><mode x="10" y="60" w="100" h="20">0</mode>
      <track min="5" max="5">9</track><skins><skin type="thumb">nosuch.png</skin></skins></control>
    <control type="list" id="t.text.missing"><mode x="-50" y="-50" w="20" h="20">0</mode>
      <columns height="-3"><column index="-1" width="-40"/></columns></control>
  </controls></skin>)";
  TestDialog dlg(Regs(), 133);
  ASSERT_TRUE(dlg.LoadSkin(bad));
  ASSERT_TRUE(dlg.Create());
  // No usable width in the skin: the template's size stays.
  EXPECT_EQ(dlg.size(), QSize(420, 200));
  skin::SkinDescription* s = dlg.Skin();
  for (int i = 0; i < s->ControlCount(); ++i) s->SetModeState(s->ControlAt(i)->key, 0, true, true);
  s->ApplyMode(0);
  dlg.show();
  // The unknown kind gave no record: its template control is hidden.
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("t.text.title")), nullptr);
  EXPECT_TRUE(dlg.Control(1100)->isHidden());
  const QImage shot = ctltest::Shot(&dlg);
  // The picture that exists is drawn; the one that does not is left out.
  EXPECT_EQ(Px(shot, 300, 150), Rgb(kMode0));
  auto* slider = dlg.SkinControl(skin::SkinKey("t.button.a"));
  ASSERT_NE(slider, nullptr);
  for (VxControl* c : dlg.SkinControls()) {
    ctltest::Press(c, QPoint(3, 3));
    ctltest::Move(c, QPoint(40, 3));
    ctltest::Release(c, QPoint(40, 3));
  }
  QCoreApplication::processEvents();
  ctltest::Shot(&dlg);
  EXPECT_EQ(dlg.SkinControl(skin::SkinKey("t.button.ok"))->size(), QSize(0, 0));
}

}  // namespace
